// Vistrel - picture viewer and organiser.
// Fuzzes the EMF reader and player: parse, then play every record onto a small canvas.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_playback.h"
#include "formats/metafile/emf_file.h"
#include "picture/metafile/metafile_graphic.h"
#include "util/error.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vistrel::fuzz::StartGui();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  if (!vistrel::LooksLikeEmf(bytes)) return 0;
  try {
    const auto graphic = vistrel::MetafileGraphic::FromBytes(std::move(bytes));
    vistrel::fuzz::DrawSmall(*graphic);
  } catch (const vistrel::Error&) {
  }
  return 0;
}
