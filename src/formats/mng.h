// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel {

bool HasMngSignature(std::span<const std::uint8_t> data);
bool HasJngSignature(std::span<const std::uint8_t> data);

// One displayed state of an MNG animation and how long it stays before the next.
struct MngFrame {
  Bitmap pixels;  // 24 bits, transparent parts composed over white
  int delay_ms = 0;
};

struct MngAnimation {
  int width = 0;
  int height = 0;
  std::vector<MngFrame> frames;  // at least one; a JNG or a still MNG has exactly one
};

// Decodes an MNG or JNG file through libmng, playing it on a virtual clock and keeping each
// state the decoder shows before it asks to wait. A looping animation is kept for one pass.
// Decoder failures throw Error(Codec) with the text
// "PNG/JNG/MNG error: %s [Code=%d; Severity=%d; Chunknr=%d; Extra=%d/%d]".
MngAnimation DecodeMng(std::span<const std::uint8_t> data);

}  // namespace vistrel
