// Vistrel - picture viewer and organiser.
// The rotations and mirrorings that HEIF-family files carry as properties (irot, imir), applied
// to a decoded 24- or 32-bit bitmap.
#pragma once

#include "formats/bitmap.h"

namespace vistrel {

// Turned anticlockwise by quarter_turns x 90 degrees (0 to 3).
Bitmap RotatedAnticlockwise(const Bitmap& source, int quarter_turns);

// Mirrored: top and bottom exchanged, or left and right.
enum class MirrorAxis { TopBottom, LeftRight };
Bitmap Mirrored(const Bitmap& source, MirrorAxis axis);

}  // namespace vistrel
