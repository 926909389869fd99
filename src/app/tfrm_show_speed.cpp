// Vistrel - picture viewer and organiser.
#include "app/tfrm_show_speed.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vistrel {

// Both setSpeed and the slider's handler build the label here, so the wording stays the same.
QString ShowSpeedCaption(int seconds) { return QStringLiteral("Show Speed : %1 Seconds").arg(seconds); }

TfrmShowSpeed::TfrmShowSpeed(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Show Speed"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(280, 84);

  Label1 = new QLabel(QStringLiteral("Show Speed : "), this);
  TrackBar1 = new QSlider(Qt::Horizontal, this);
  // The range keeps speed() within 1 to 30 whatever the user or setSpeed asks for.
  TrackBar1->setRange(1, 30);
  TrackBar1->setValue(1);
  TrackBar1->setSingleStep(1);
  TrackBar1->setPageStep(1);
  TrackBar1->setTickInterval(1);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  Button1 = new QPushButton(QStringLiteral("&OK"), this);
  Button2 = new QPushButton(QStringLiteral("&Cancel"), this);
  Button1->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->addWidget(Label1);
  auto* row = new QHBoxLayout;
  row->addWidget(TrackBar1, 1);
  row->addWidget(Button1);
  row->addWidget(Button2);
  layout->addLayout(row);

  // Connected after the slider's first value is set, so a new dialog shows the bare "Show Speed :
  // " until setSpeed or a move of the slider fills in the number.
  connect(TrackBar1, &QSlider::valueChanged, this, &TfrmShowSpeed::TrackBar1Change);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmShowSpeed::setSpeed(int seconds) {
  TrackBar1->setValue(seconds);  // the slider holds the value within its range
  // The slider emits nothing when its value does not change, as with setSpeed(1) on a new dialog,
  // so the label is set here as well.
  Label1->setText(ShowSpeedCaption(seconds));
}

void TfrmShowSpeed::TrackBar1Change() { Label1->setText(ShowSpeedCaption(TrackBar1->value())); }

}  // namespace vistrel
