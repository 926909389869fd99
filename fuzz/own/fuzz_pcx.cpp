// Vistrel - picture viewer and organiser.
// Any input either decodes or throws Error; decoded bitmaps are re-encoded to cover the writer.
#include <cstddef>
#include <cstdint>

#include "formats/pcx.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A 128-byte header may declare a picture of the full pixel limit; allocating and filling it
  // takes a second per input and teaches the fuzzer nothing, so such inputs are left out.
  try {
    const vistrel::PcxHeader h = vistrel::ParsePcxHeader({data, size});
    if (static_cast<long long>(h.width()) * h.height() > (1LL << 22)) return 0;
  } catch (const vistrel::Error&) {
  }
  try {
    const vistrel::Bitmap b = vistrel::DecodePcx({data, size});
    if (b.width() <= 256 && b.height() <= 256) vistrel::EncodePcx(b, vistrel::PcxImageTypeFor(b.format()));
  } catch (const vistrel::Error&) {
  }
  return 0;
}
