// Vistrel - picture viewer and organiser.
#include "formats/foreign/orient.h"

namespace vistrel {

int OrientationOfItemTransforms(int quarter_turns_anticlockwise, ItemMirror mirror) {
  // Rows: no turn, a quarter anticlockwise (EXIF 8), a half (3), three quarters (6); columns: no
  // mirror, then top and bottom exchanged, then left and right exchanged.
  static constexpr int kOrientation[4][3] = {{1, 4, 2}, {8, 5, 7}, {3, 2, 4}, {6, 7, 5}};
  return kOrientation[quarter_turns_anticlockwise & 3][static_cast<int>(mirror)];
}

}  // namespace vistrel
