// Vistrel - picture viewer and organiser.
#pragma once

#include <QTimer>
#include <QWidget>

#include "formats/picture/picture.h"

namespace vistrel {

// The picture control: draws the picture's graphic into its whole rectangle. It either follows
// the picture's own size (unscaled) or has a set size and draws the picture stretched into it.
// Animated graphics advance their frames on a timer here.
class PictureView : public QWidget {
  Q_OBJECT

 public:
  explicit PictureView(QWidget* parent = nullptr);

  Picture& picture() { return picture_; }
  const Picture& picture() const { return picture_; }

  // Call after the picture's graphic was replaced or changed; restarts any animation.
  void pictureChanged();

  // Follow the picture's size, unscaled.
  void followPicture();
  // A set size with the picture stretched into it.
  void setStretchedSize(const QSize& size);
  bool stretched() const { return stretched_; }

 signals:
  void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void nextFrame();

  Picture picture_;
  bool stretched_ = false;
  QTimer animation_;
};

}  // namespace vistrel
