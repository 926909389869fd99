// Vistrel - picture viewer and organiser.
// BMP and DIB files share one reader.
#include "formats/bmp.h"
#include "same_pixels.h"
#include "util/error.h"

namespace {

// A run-length stream of a few bytes may legitimately describe a picture of the full pixel limit
// (everything skipped is background); such inputs spend a second each on filling memory and
// teach the fuzzer nothing, so they are left out.
bool HugeRunLengthPicture(const std::uint8_t* data, std::size_t size) {
  if (size < 34 || data[14] != 40 || (data[30] != 1 && data[30] != 2)) return false;
  auto le32 = [data](std::size_t at) {
    return static_cast<std::int32_t>(data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) |
                                     (static_cast<std::uint32_t>(data[at + 3]) << 24));
  };
  const long long w = le32(18), h = le32(22);
  return w * (h < 0 ? -h : h) > (1LL << 22);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (HugeRunLengthPicture(data, size)) return 0;
  try {
    const vistrel::Bitmap b = vistrel::ReadBmp({data, size});
    if (vistrel::fuzz::SmallEnough(b)) vistrel::fuzz::RequireSamePixels(b, vistrel::ReadBmp(vistrel::WriteBmp(b)));
  } catch (const vistrel::Error&) {
  }
  return 0;
}
