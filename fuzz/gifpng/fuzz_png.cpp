// Vistrel - picture viewer and organiser.
// PNG decoding: libpng under our setjmp handling and conversions to 24- or 32-bit rows.
#include <cstdlib>

#include "formats/png.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const vistrel::Bitmap b = vistrel::DecodePng({data, size});
    if (b.format() != vistrel::PixelFormat::k24 && b.format() != vistrel::PixelFormat::k32) std::abort();
  } catch (const vistrel::Error&) {
  }
  return 0;
}
