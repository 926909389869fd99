// Vistrel - picture viewer and organiser.
// The rotation and mirroring that HEIF-family files carry as properties (irot, imir), expressed as
// the EXIF orientation that turns the stored picture the same way, so that the photo code applies
// them (and honours DecodeOptions::auto_rotate) as it does for JPEG, PNG and TIFF.
#pragma once

namespace vistrel {

enum class ItemMirror { None, TopBottom, LeftRight };

// irot's anticlockwise quarter turns (0 to 3, applied first), then imir's mirroring: the EXIF
// orientation (1 to 8) with the same effect.
int OrientationOfItemTransforms(int quarter_turns_anticlockwise, ItemMirror mirror);

}  // namespace vistrel
