// Vistrel - picture viewer and organiser.
// The header, the whole decode and the scaled decode on every input; the last byte picks the
// scaled box.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/foreign/webp_reader.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    (void)vistrel::ReadWebpInfo(bytes);
  } catch (const vistrel::Error&) {
  }
  try {
    const vistrel::WebpPicture picture = vistrel::DecodeWebp(bytes);
    if (picture.frames.empty()) __builtin_trap();
    for (const vistrel::WebpFrame& f : picture.frames)
      if (f.pixels.width() != picture.frames[0].pixels.width() || f.delay_ms < 0) __builtin_trap();
  } catch (const vistrel::Error&) {
  }
  try {
    const int box = size ? 1 + data[size - 1] : 1;
    const vistrel::Bitmap scaled = vistrel::DecodeWebpScaled(bytes, box, box);
    if (scaled.width() > box && scaled.height() > box) __builtin_trap();
  } catch (const vistrel::Error&) {
  }
  return 0;
}
