// Vistrel - picture viewer and organiser.
// The Image menu: flips, rotations, inversion and the Resize dialog.
#include <exception>

#include "app/tfrm_vistrel.h"
#include "app/whole_picture.h"
#include "picture/huge_picture.h"
#include "picture/picture_transforms.h"
#include "platform/busy_cursor.h"
#include "tools/resize/resize_command.h"

namespace vistrel {

// Binds the Image menu commands to handlers that change the picture held by imgPreview. Each
// handler first calls EnsureWholePicture, which swaps a HugeJpegGraphic for its full decode, then
// edits the picture, and last calls PictureReplaced so the view catches up. An exception from the
// edit is shown as an error and ends the command before that refresh.
void TfrmVistrel::wireImageCommands() {
  provide(QStringLiteral("Flip Horizontal"), [this] { mnuFlipHorizClick(0); });
  provide(QStringLiteral("Flip Vertical"), [this] { mnuFlipHorizClick(1); });
  provide(QStringLiteral("Rotate &90"), [this] { Rotate901Click(90); });
  provide(QStringLiteral("Rotate &180"), [this] { Rotate901Click(180); });
  provide(QStringLiteral("Rotate &270"), [this] { Rotate901Click(270); });
  provide(QStringLiteral("&Invert"), [this] { Invert1Click(); });
  provide(QStringLiteral("&Resize"), [this] { mnuResizeClick(); });
}

// A stretched view is not told to follow the picture; the flip and rotate handlers refit it
// themselves when autoSize() is on.
void TfrmVistrel::PictureReplaced() {
  PictureView* view = ui_.imgPreview;
  view->pictureChanged();
  if (!view->stretched()) view->followPicture();
}

// True means the command may go on, which includes an empty picture, since the cast of a null
// graphic gives null. After a refusal, a failed decode or a cancel it returns false with the old
// graphic still in place.
bool TfrmVistrel::EnsureWholePicture() {
  const auto* huge = dynamic_cast<const HugeJpegGraphic*>(std::as_const(*ui_.imgPreview).picture().graphic());
  if (!huge) return true;
  const QString refusal = WholePictureRefusal(huge->width(), huge->height(), AvailableMemoryBytes());
  if (!refusal.isEmpty()) {
    services_.prompter->showError(this, QStringLiteral("Error"), refusal);
    return false;
  }
  std::unique_ptr<Graphic> whole;
  try {
    whole = DecodeWholePicture(this, *huge);
  } catch (const std::exception& e) {
    services_.prompter->showError(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
    return false;
  }
  if (!whole) return false;  // cancelled
  // huge points at the graphic being replaced here, so it must not be used from this point on.
  ui_.imgPreview->picture().setGraphic(std::move(whole));
  // Refreshed here because the command that follows may still fail or be cancelled, and the view
  // must already match the new graphic.
  PictureReplaced();
  return true;
}

void TfrmVistrel::mnuFlipHorizClick(int tag) {
  if (!EnsureWholePicture()) return;
  try {
    FlipPicture(ui_.imgPreview->picture(), tag == 0 ? FlipDirection::Horizontal : FlipDirection::Vertical);
  } catch (const std::exception& e) {
    services_.prompter->showError(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
    return;
  }
  PictureReplaced();
  if (autoSize()) FitToWindow();
}

void TfrmVistrel::Rotate901Click(int angle) {
  if (!EnsureWholePicture()) return;
  try {
    // Scoped to the try block, so it is destroyed before the catch shows its message.
    BusyCursor busy;
    RotatePicture(ui_.imgPreview->picture(), angle);
  } catch (const std::exception& e) {
    services_.prompter->showError(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
    return;
  }
  PictureReplaced();
  // Width and height swap: a fitted view is fitted again rather than drawn distorted.
  if (autoSize()) FitToWindow();
}

void TfrmVistrel::Invert1Click() {
  if (!EnsureWholePicture()) return;
  try {
    BusyCursor busy;
    InvertPicture(ui_.imgPreview->picture());
  } catch (const std::exception& e) {
    services_.prompter->showError(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
    return;
  }
  PictureReplaced();
}

void TfrmVistrel::mnuResizeClick() {
  if (!EnsureWholePicture()) return;
  resize::QtResizePrompts real_prompts;
  resize::ResizePrompts& prompts = services_.resize_prompts ? *services_.resize_prompts : real_prompts;
  try {
    // A false result skips the refresh, but a whole picture decoded above stays in place.
    if (!resize::RunResizeCommand(ui_.imgPreview->picture(), services_.data_folder.toStdString(), prompts, this)) return;
  } catch (const std::exception& e) {
    services_.prompter->showError(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
    return;
  }
  PictureReplaced();
}

}  // namespace vistrel
