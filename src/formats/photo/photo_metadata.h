// Vistrel - picture viewer and organiser.
// The parts of a photo file's metadata that change how it is shown: the EXIF orientation and the
// embedded ICC profile. Everything here reads outside data: every offset and length is checked
// against the bytes at hand, and anything damaged reads as absent.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vistrel {

// Orientation values 1 to 8 as EXIF (and TIFF tag 274) define them; 1 is "stored upright".
// Anything else (0, 9, a wrong type, garbage) means no rotation.
inline constexpr int kUpright = 1;
int ValidOrientation(long value);

// The orientation in an EXIF block: a TIFF structure ("II*\0" or "MM\0*"), optionally behind the
// "Exif\0\0" header of a JPEG APP1 segment. Reads IFD0's tag 274; 1 when absent or damaged.
int ReadExifOrientation(std::span<const std::uint8_t> exif);

struct JpegMetadata {
  int orientation = kUpright;       // from the first APP1 "Exif" segment
  std::vector<std::uint8_t> icc;    // the APP2 "ICC_PROFILE" chunks joined in sequence order
  bool adobe = false;               // an APP14 "Adobe" segment (inverted CMYK)
};

// Walks a JPEG file's marker segments up to the first scan (or the end of the bytes: a file's
// head is enough). ICC chunks are joined only when their count agrees and every sequence number
// from 1 to the count is present once; otherwise the profile is absent.
JpegMetadata ReadJpegMetadata(std::span<const std::uint8_t> jpeg);

}  // namespace vistrel
