// Vistrel - picture viewer and organiser.
// Matrix files (".vsmax"): an image-library container whose entry 0 is a matrix text.
#pragma once

#include <cstdint>
#include <string>

#include "formats/bitmap.h"

namespace vistrel {

// A matrix text larger than this is refused before it is decoded: the largest picture a
// matrix may describe fits in far less.
inline constexpr std::uint64_t kMaxMatrixTextBytes = std::uint64_t{64} << 20;

// Reads entry 0 of the container into memory and turns it into a 32-bit bitmap. When
// `bitmap_copy_path` is not empty the bitmap is also saved there as a Windows bitmap, written
// beside the target and renamed over it. Throws Error: the container's errors, "Index out of
// bounds" for a container without entries, an unreadable text, or a failed copy.
Bitmap ReadMatrixFile(const std::string& path, const std::string& bitmap_copy_path);

}  // namespace vistrel
