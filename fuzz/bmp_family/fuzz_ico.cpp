// Vistrel - picture viewer and organiser.
#include <cstdlib>

#include "formats/ico.h"
#include "same_pixels.h"
#include "util/error.h"

// Decodes arbitrary bytes as an icon and aborts if its masks do not fit its picture or its size
// changes after being written and read again; a vistrel::Error is an accepted outcome.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const vistrel::IconImage icon = vistrel::ReadIco({data, size});
    const std::size_t pixels = static_cast<std::size_t>(icon.color.width()) * static_cast<std::size_t>(icon.color.height());
    if (icon.transparent.size() != pixels) std::abort();
    // Alpha is optional, but must cover every pixel when present.
    if (!icon.alpha.empty() && icon.alpha.size() != pixels) std::abort();
    if (icon.color.width() <= 256 && icon.color.height() <= 256) {
      const vistrel::IconImage back = vistrel::ReadIco(vistrel::WriteIco(icon.color));
      if (back.color.width() != icon.color.width() || back.color.height() != icon.color.height()) std::abort();
    }
  } catch (const vistrel::Error&) {
  }
  return 0;
}
