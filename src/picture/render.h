// Vistrel - picture viewer and organiser.
#pragma once

#include "formats/bitmap.h"
#include "picture/graphic.h"

namespace vistrel {

// A new 24-bit bitmap of the graphic's size with the graphic drawn at (0,0) on white.
// Throws Error when the graphic has no size or cannot be drawn; nothing is produced then.
Bitmap RenderToBitmap24(const Graphic& graphic);

}  // namespace vistrel
