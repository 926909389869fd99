// Vistrel - picture viewer and organiser.
// The camera RAW glue on every input: the header, the embedded preview, the developed picture
// and the reduced decode.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/foreign/raw_reader.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    const vistrel::RawInfo info = vistrel::ReadRawInfo(bytes);
    if (info.width <= 0 || info.height <= 0) __builtin_trap();
  } catch (const vistrel::Error&) {
    return 0;  // what cannot be opened fails the same way in every entry point
  }
  try {
    (void)vistrel::DecodeRawPreview(bytes);
  } catch (const vistrel::Error&) {
  }
  try {
    (void)vistrel::DecodeRaw(bytes);
  } catch (const vistrel::Error&) {
  }
  try {
    const vistrel::Bitmap reduced = vistrel::DecodeRawReduced(bytes, 16, 16);
    if (reduced.width() > 16 || reduced.height() > 16) __builtin_trap();
  } catch (const vistrel::Error&) {
  }
  return 0;
}
