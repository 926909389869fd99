// Vistrel - picture viewer and organiser.
// Fuzzes the DXF reader and drawing.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_playback.h"
#include "picture/metafile/dxf_graphic.h"
#include "util/error.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vistrel::fuzz::StartGui();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const auto graphic = vistrel::DxfGraphic::FromBytes(std::span<const std::uint8_t>(data, size));
    vistrel::fuzz::DrawSmall(*graphic);
  } catch (const vistrel::Error&) {
  }
  return 0;
}
