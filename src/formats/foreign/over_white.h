// Vistrel - picture viewer and organiser.
#pragma once

#include "formats/bitmap.h"

namespace vistrel {

// A 24-bit copy of a 32-bit bitmap with straight alpha composed over white, rounded:
// colour * alpha / 255 + (255 - alpha). Other bitmaps are returned as they are.
Bitmap ComposedOverWhite(const Bitmap& bgra);

}  // namespace vistrel
