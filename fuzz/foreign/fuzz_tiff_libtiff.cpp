// Vistrel - picture viewer and organiser.
// The own reader's verdict and the libtiff decode on every input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/foreign/tiff_libtiff.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)vistrel::OwnTiffReaderTakes(bytes);
  try {
    const vistrel::LibtiffPicture picture = vistrel::DecodeTiffWithLibtiff(bytes);
    if (picture.bitmap.empty() || picture.page_count < 1) __builtin_trap();
  } catch (const vistrel::Error&) {
  }
  return 0;
}
