// Vistrel - picture viewer and organiser.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace vistrel {

// The small dialog that sets the slide-show speed in seconds (1 to 30).
class TfrmShowSpeed : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmShowSpeed(QWidget* parent = nullptr);

  // Shows `seconds` on the slider (held within 1..30) and in the label.
  void setSpeed(int seconds);
  int speed() const { return TrackBar1->value(); }

  void TrackBar1Change();

  QLabel* Label1 = nullptr;
  QSlider* TrackBar1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
};

// "Show Speed : 8 Seconds"
QString ShowSpeedCaption(int seconds);

}  // namespace vistrel
