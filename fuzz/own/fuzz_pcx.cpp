// Vistrel - picture viewer and organiser.
// Any input either decodes or throws Error; decoded bitmaps are re-encoded to cover the writer.
#include <cstddef>
#include <cstdint>

#include "formats/pcx.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const vistrel::Bitmap b = vistrel::DecodePcx({data, size});
    if (b.width() <= 256 && b.height() <= 256) vistrel::EncodePcx(b, vistrel::PcxImageTypeFor(b.format()));
  } catch (const vistrel::Error&) {
  }
  return 0;
}
