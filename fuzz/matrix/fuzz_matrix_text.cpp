// Vistrel - picture viewer and organiser.
// Reads arbitrary bytes as a matrix text; a picture that comes out must have the size the text
// announces.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "archive/matrix/matrix_text.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Pictures of millions of pixels only cost time here; the size limit itself is tested elsewhere.
  const auto all_lines = vistrel::SplitMatrixLines(text);
  if (!all_lines.empty() && vistrel::SplitMatrixValues(all_lines[0]).size() * all_lines.size() > (1u << 22)) return 0;
  try {
    const vistrel::Bitmap b = vistrel::MatrixBitmapFromText(text);
    const auto lines = vistrel::SplitMatrixLines(text);
    if (static_cast<std::size_t>(b.height()) != lines.size() - 1) std::abort();
    if (static_cast<std::size_t>(b.width()) != vistrel::SplitMatrixValues(lines[0]).size() - 1) std::abort();
  } catch (const vistrel::Error&) {
  }
  return 0;
}
