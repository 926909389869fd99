// Vistrel - picture viewer and organiser.
#include "picture/picture.h"

#include "picture/raster_graphic.h"
#include "picture/save_image.h"

namespace vistrel {

// Gives a picture a plain bitmap graphic by converting or replacing what it holds; a graphic
// already of the Bitmap kind stays, and its own pixels are handed out for writing.
Bitmap& Picture::asBitmap() {
  if (!graphic_) {
    graphic_ = std::make_unique<RasterGraphic>(GraphicKind::Bitmap, Bitmap());
  } else if (graphic_->kind() != GraphicKind::Bitmap) {
    // The pixels are taken out first, because the assignment below destroys the graphic they come
    // from.
    Bitmap pixels = GraphicAsBitmap(*graphic_);
    graphic_ = std::make_unique<RasterGraphic>(GraphicKind::Bitmap, std::move(pixels));
  }
  return *graphic_->mutableBitmap();
}

void Picture::assignBitmap(Bitmap bitmap) {
  graphic_ = std::make_unique<RasterGraphic>(GraphicKind::Bitmap, std::move(bitmap));
}

}  // namespace vistrel
