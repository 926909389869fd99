// Vistrel - picture viewer and organiser.
// Our side of JPEG decoding: the header read, the full decode into an unfilled bitmap and the
// reduced decode of the first paint.
#include "formats/jpeg.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const vistrel::JpegSize declared = vistrel::ReadJpegSize({data, size});
    if (static_cast<long long>(declared.width) * declared.height > 4'000'000) return 0;  // keep runs short
    const vistrel::Bitmap full = vistrel::DecodeJpeg({data, size});
    if (full.width() != declared.width || full.height() != declared.height) __builtin_trap();
    const vistrel::Bitmap reduced = vistrel::DecodeJpegScaled({data, size}, declared.width / 3, declared.height / 3);
    if (reduced.width() > full.width() || reduced.height() > full.height()) __builtin_trap();
  } catch (const vistrel::Error&) {
  }
  return 0;
}
