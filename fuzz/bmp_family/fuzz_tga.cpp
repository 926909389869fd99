// Vistrel - picture viewer and organiser.
#include "formats/tga.h"
#include "same_pixels.h"
#include "util/error.h"

// Reads arbitrary bytes as TGA; a small picture must keep its pixels through WriteTga and ReadTga,
// while a vistrel::Error is accepted.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const vistrel::Bitmap b = vistrel::ReadTga({data, size});
    if (vistrel::fuzz::SmallEnough(b)) vistrel::fuzz::RequireSamePixels(b, vistrel::ReadTga(vistrel::WriteTga(b)));
  } catch (const vistrel::Error&) {
  }
  return 0;
}
