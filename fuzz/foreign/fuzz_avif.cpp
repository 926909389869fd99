// Vistrel - picture viewer and organiser.
// The header, every frame and the reduced decode on every input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/foreign/avif_reader.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    const vistrel::AvifInfo info = vistrel::ReadAvifInfo(bytes);
    const auto frames = vistrel::DecodeAvif(bytes);
    if (frames.empty()) __builtin_trap();
    for (const vistrel::AvifFrame& f : frames)
      if (f.pixels.width() != info.width || f.pixels.height() != info.height) __builtin_trap();
    const vistrel::Bitmap reduced = vistrel::DecodeAvifReduced(bytes, 16, 16);
    if (reduced.width() > 16 && reduced.height() > 16) __builtin_trap();
  } catch (const vistrel::Error&) {
  }
  return 0;
}
