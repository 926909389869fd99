// Vistrel - picture viewer and organiser.
// The header, the primary image and the reduced decode (embedded thumbnails) on every input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/foreign/heif_reader.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    const vistrel::HeifInfo info = vistrel::ReadHeifInfo(bytes);
    if (info.width <= 0 || info.height <= 0) __builtin_trap();
    (void)vistrel::DecodeHeif(bytes);
  } catch (const vistrel::Error&) {
  }
  try {
    const vistrel::Bitmap reduced = vistrel::DecodeHeifReduced(bytes, 16, 16);
    if (reduced.width() > 16 && reduced.height() > 16) __builtin_trap();
  } catch (const vistrel::Error&) {
  }
  return 0;
}
