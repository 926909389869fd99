// Vistrel - picture viewer and organiser.
#include "formats/wbmp.h"
#include "same_pixels.h"
#include "util/error.h"

// Reads arbitrary bytes as WBMP; a small picture must keep its pixels through WriteWbmp and
// ReadWbmp, while a vistrel::Error is accepted.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const vistrel::Bitmap b = vistrel::ReadWbmp({data, size});
    if (vistrel::fuzz::SmallEnough(b)) vistrel::fuzz::RequireSamePixels(b, vistrel::ReadWbmp(vistrel::WriteWbmp(b)));
  } catch (const vistrel::Error&) {
  }
  return 0;
}
