// Vistrel - picture viewer and organiser.
// The slide show: start, stop, the timer's tick, the speed dialog and the middle button.
#include <QMouseEvent>
#include <exception>

#include "app/tfrm_show_speed.h"
#include "app/tfrm_vistrel.h"

namespace vistrel {

namespace {

// Middle presses on the bare window and on the empty picture area toggle the show. Presses on
// the picture itself bubble up here too; those count on their release instead, so they are
// left to the picture's own signal.
class MiddleButtonFilter : public QObject {
 public:
  MiddleButtonFilter(QWidget* window, QWidget* viewport, QWidget* picture, std::function<void()> toggle)
      : QObject(window), window_(window), viewport_(viewport), picture_(picture), toggle_(std::move(toggle)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::MiddleButton) return false;
    const QPoint pos = mouse->position().toPoint();
    if (watched == viewport_) {
      if (picture_->isVisible() && picture_->geometry().contains(pos)) return false;
      toggle_();
      return true;
    }
    if (watched == window_ && window_->childAt(pos) == nullptr) toggle_();
    return false;
  }

 private:
  QWidget* window_;
  QWidget* viewport_;
  QWidget* picture_;
  std::function<void()> toggle_;
};

}  // namespace

void TfrmVistrel::wireSlideShow() {
  provide(ui_.btnPlay);
  provide(ui_.btnStop);
  connect(ui_.btnPlay, &PressButton::pressedWith, this, &TfrmVistrel::btnPlayMouseDown);
  connect(ui_.btnStop, &PressButton::pressedWith, this, &TfrmVistrel::btnStopMouseDown);
  connect(ui_.tmrSlideShow, &QTimer::timeout, this, &TfrmVistrel::tmrSlideShowTimer);
  provide(QStringLiteral("&Start Show"), [this] { StartSlideShow(); });
  provide(QStringLiteral("&Stop S&how"), [this] { StopSlideShow(); });
  provide(QStringLiteral("&Show Speed"), [this] { AskShowSpeed(); });

  auto* filter = new MiddleButtonFilter(this, ui_.sc->viewport(), ui_.imgPreview,
                                        [this] { FormMouseDown(Qt::MiddleButton); });
  ui_.sc->viewport()->installEventFilter(filter);
  installEventFilter(filter);
  connect(ui_.imgPreview, &PictureView::mouseReleased, this,
          [this](Qt::MouseButton button, Qt::KeyboardModifiers) { FormMouseDown(button); });
}

void TfrmVistrel::FormMouseDown(Qt::MouseButton button) {
  if (button != Qt::MiddleButton) return;
  if (ui_.tmrSlideShow->isActive()) btnStopMouseDown(Qt::LeftButton, Qt::NoModifier);
  else btnPlayMouseDown(Qt::LeftButton, Qt::NoModifier);
}

void TfrmVistrel::btnPlayMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers) {
  if (button == Qt::LeftButton) StartSlideShow();
  else if (button == Qt::RightButton) AskShowSpeed();
}

void TfrmVistrel::btnStopMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers) {
  if (button == Qt::LeftButton) StopSlideShow();
  else if (button == Qt::RightButton) AskShowSpeed();
}

void TfrmVistrel::StartSlideShow() {
  persistence_suspended_ = true;
  if (!windowFlags().testFlag(Qt::FramelessWindowHint)) {
    setWindowFlag(Qt::FramelessWindowHint, true);  // hides the window; shown again below
    showMaximized();
  }
  ui_.tmrSlideShow->start(show_speed_ * show_ms_per_second_);
  setCommandEnabled(ui_.btnStop, true);
  setCommandEnabled(ui_.btnPlay, false);
}

void TfrmVistrel::StopSlideShow() {
  if (windowFlags().testFlag(Qt::FramelessWindowHint)) {
    setWindowFlag(Qt::FramelessWindowHint, false);
    showNormal();
  }
  ui_.tmrSlideShow->stop();
  setCommandEnabled(ui_.btnStop, false);
  setCommandEnabled(ui_.btnPlay, true);
  persistence_suspended_ = false;
}

void TfrmVistrel::tmrSlideShowTimer() {
  // Stopped while loading, so a slow picture does not shorten the next interval.
  const int interval = ui_.tmrSlideShow->interval();
  ui_.tmrSlideShow->stop();
  auto next_file = [this] {
    if (FileList.isEmpty()) return;  // an empty list makes the tick do nothing
    ++CurrentIndex;
    if (CurrentIndex < 0 || CurrentIndex >= FileList.size()) CurrentIndex = 0;
    try {
      LoadFile(FileList[CurrentIndex]);
    } catch (const std::exception&) {
      // The show goes on with the next tick.
    }
  };
  if (!LibraryFile.isEmpty()) {
    ++LibraryIndex;
    if (LibraryIndex < LibraryCount && showLibraryEntry_) {
      try {
        showLibraryEntry_(LibraryIndex);
      } catch (const std::exception& e) {
        // The show stops here: the timer stays off and the entry's error is shown.
        services_.prompter->showError(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
        return;
      }
    } else {
      next_file();  // the container is finished
    }
  } else {
    next_file();
  }
  ui_.tmrSlideShow->start(interval);
  setCommandEnabled(ui_.btnPlay, false);
  setCommandEnabled(ui_.btnStop, true);
}

void TfrmVistrel::AskShowSpeed() {
  TfrmShowSpeed dialog(this);
  dialog.setSpeed(show_speed_);
  if (dialog.exec() != QDialog::Accepted) return;
  show_speed_ = dialog.speed();
  // Applies from now on, also to a running show (from its next start of the timer).
  ui_.tmrSlideShow->setInterval(show_speed_ * show_ms_per_second_);
}

}  // namespace vistrel
