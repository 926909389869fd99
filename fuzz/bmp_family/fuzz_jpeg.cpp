// Vistrel - picture viewer and organiser.
// The JPEG header read and the scaled decode the thumbnail export uses.
#include "formats/jpeg.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const vistrel::JpegSize header = vistrel::ReadJpegSize({data, size});
    const vistrel::Bitmap b = vistrel::DecodeJpegScaled({data, size}, 300, 300);
    // The decode never exceeds the size the header announces.
    if (b.width() > header.width || b.height() > header.height) __builtin_trap();
  } catch (const vistrel::Error&) {
  }
  return 0;
}
