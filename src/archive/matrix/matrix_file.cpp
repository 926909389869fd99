// Vistrel - picture viewer and organiser.
#include "archive/matrix/matrix_file.h"

#include <string_view>
#include <vector>

#include "archive/matrix/matrix_text.h"
#include "archive/zlb/zlb_archive.h"
#include "formats/bmp.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel {

Bitmap ReadMatrixFile(const std::string& path, const std::string& bitmap_copy_path) {
  std::vector<std::uint8_t> text;
  {
    TZLBArchive container;
    container.OpenArchive(path);
    // Entry 0 is read into memory: nothing is extracted to disk under a name from the file.
    const TZLBEntry entry = container.GetEntry(0);
    if (entry.Size > kMaxMatrixTextBytes) throw Error(ErrorCode::TooLarge, "The matrix text is too large");
    container.ExtractToStream(text, 0);
    container.CloseArchive();
  }
  Bitmap bitmap = MatrixBitmapFromText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  if (!bitmap_copy_path.empty()) WriteFileAtomically(bitmap_copy_path, WriteBmp(bitmap));
  return bitmap;
}

}  // namespace vistrel
