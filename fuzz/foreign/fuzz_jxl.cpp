// Vistrel - picture viewer and organiser.
// The header and every frame, turned and kept as stored, on every input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/foreign/jxl_reader.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (const bool turn : {true, false}) {
    try {
      const vistrel::JxlInfo info = vistrel::ReadJxlInfo(bytes, turn);
      if (info.width <= 0 || info.height <= 0) __builtin_trap();
      const vistrel::JxlPicture picture = vistrel::DecodeJxl(bytes, turn);
      if (picture.frames.empty() || picture.loop_count < 0) __builtin_trap();
      for (const vistrel::JxlFrame& f : picture.frames)
        if (f.pixels.width() != info.width || f.pixels.height() != info.height || f.delay_ms < 0) __builtin_trap();
    } catch (const vistrel::Error&) {
    }
  }
  return 0;
}
