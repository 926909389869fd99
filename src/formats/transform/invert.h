// Vistrel - picture viewer and organiser.
#pragma once

#include "formats/bitmap.h"

namespace vistrel {

// Converts the bitmap to 24 bits per pixel and replaces every colour byte v by 255 - v, in place.
void InvertBitmap(Bitmap& bitmap);

}  // namespace vistrel
