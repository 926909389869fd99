// Vistrel - picture viewer and organiser.
#include "tools/resize/resize_command.h"

#include "picture/picture_transforms.h"
#include "tools/resize/tfrm_resize.h"

namespace vistrel::resize {

// Hands a bitmap copy of the picture to a modal dialog and assigns the resampled result back only
// after OK, so cancelling or closing leaves the picture as it was.
bool RunResizeCommand(Picture& picture, const std::string& data_folder, ResizePrompts& prompts, QWidget* parent) {
  Bitmap source = PictureToResizeSource(picture);
  TfrmResize dialog(data_folder, prompts, parent);
  dialog.setSourceBitmap(std::move(source));
  if (dialog.exec() != QDialog::Accepted) return false;
  picture.assignBitmap(dialog.resultBitmap());
  return true;
}

}  // namespace vistrel::resize
