// Vistrel - picture viewer and organiser.
// The keys of the picture area: stepping, the ends of the list, full screen and Escape.
#include <QKeyEvent>
#include <QScrollBar>
#include <exception>

#include "app/tfrm_vistrel.h"

namespace vistrel {

bool TfrmVistrel::HandleViewerKey(const QKeyEvent& event) {
  const bool scrolls_sideways = ui_.sc->horizontalScrollBar()->maximum() > 0;
  switch (ViewerKeyFor(event.key(), event.modifiers(), scrolls_sideways)) {
    case ViewerKey::None:
      return false;
    case ViewerKey::Forward:
      btnNextMouseDown(Qt::LeftButton, Qt::NoModifier);  // as a press on "Next", containers included
      return true;
    case ViewerKey::Back:
      btnBackMouseDown(Qt::LeftButton, Qt::NoModifier);
      return true;
    case ViewerKey::First:
      GoToEnd(false);
      return true;
    case ViewerKey::Last:
      GoToEnd(true);
      return true;
    case ViewerKey::ToggleFullScreen:
      if (isFullScreen()) showNormal();
      else showFullScreen();
      return true;
    case ViewerKey::Escape:
      EscapeShow();
      return true;
  }
  return false;
}

void TfrmVistrel::keyPressEvent(QKeyEvent* event) {
  // Keys the focused control left alone (the picture area's own go through its filter).
  if (!HandleViewerKey(*event)) QWidget::keyPressEvent(event);
}

void TfrmVistrel::GoToEnd(bool last) {
  if (!LibraryFile.isEmpty()) {
    if (LibraryCount <= 0) return;
    try {
      ShowContainerEntry(last ? LibraryCount - 1 : 0);
    } catch (const std::exception& e) {
      services_.prompter->showError(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
    }
    return;
  }
  if (FileList.isEmpty()) return;
  stepping_back_ = last;
  CurrentIndex = last ? static_cast<int>(FileList.size()) - 1 : 0;
  LoadFile(FileList[CurrentIndex]);
}

void TfrmVistrel::EscapeShow() {
  if (set_running_) set_cancelled_ = true;  // a set operation stops at its next block
  // A show that a folder scan interrupted leaves the window borderless; Escape ends that too.
  if (ui_.tmrSlideShow->isActive() || windowFlags().testFlag(Qt::FramelessWindowHint)) StopSlideShow();
  if (isFullScreen()) showNormal();
  HideListPanels();
}

}  // namespace vistrel
