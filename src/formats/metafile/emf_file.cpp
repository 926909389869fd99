// Vistrel - picture viewer and organiser.
#include "formats/metafile/emf_file.h"

#include "formats/metafile/byte_cursor.h"
#include "util/error.h"

namespace vistrel {

namespace {

// Recognises an enhanced metafile by its header and splits the rest into a list of record
// positions, without interpreting or copying any record's contents. The header and end records are
// not listed. A bad header throws, whereas a bad record just stops the walk and keeps what was
// found before it.
constexpr std::uint32_t kEmrHeader = 1;
constexpr std::uint32_t kEmrEof = 14;
constexpr std::size_t kMinHeaderSize = 88;

EmfRect ReadRect(ByteCursor& c) {
  EmfRect r;
  r.left = c.i32();
  r.top = c.i32();
  r.right = c.i32();
  r.bottom = c.i32();
  return r;
}

}  // namespace

bool LooksLikeEmf(std::span<const std::uint8_t> data) {
  ByteCursor c(data);
  const std::uint32_t type = c.u32();
  // Skips the header size and two 16-byte rectangles, landing on the signature at byte 40.
  c.skip(36);
  const std::uint32_t signature = c.u32();
  return c.ok() && type == kEmrHeader && signature == kEmfSignature;
}

EmfFile ParseEmf(std::span<const std::uint8_t> data) {
  EmfFile file;
  ByteCursor c(data);
  const std::uint32_t type = c.u32();
  const std::uint32_t header_size = c.u32();
  file.bounds = ReadRect(c);
  file.frame = ReadRect(c);
  const std::uint32_t signature = c.u32();
  c.u32();  // version
  c.u32();  // file size: not trusted, the records are walked instead
  c.u32();  // record count: likewise
  file.handle_count = c.u16();
  c.u16();  // reserved
  c.u32();  // description length
  c.u32();  // description offset
  c.u32();  // palette entries
  file.device_width = c.i32();
  file.device_height = c.i32();
  file.device_width_mm = c.i32();
  file.device_height_mm = c.i32();
  // The reads above consume exactly 88 bytes, and one failed read leaves the cursor failed, so a
  // single test covers them all.
  if (!c.ok()) throw Error(ErrorCode::Truncated, "The enhanced metafile header is truncated");
  if (type != kEmrHeader || signature != kEmfSignature || header_size < kMinHeaderSize ||
      header_size % 4 != 0 || header_size > data.size())
    throw Error(ErrorCode::Corrupt, "The file is not a valid enhanced metafile");

  // The header may be longer than the 88 bytes read, so its own size locates the first record.
  std::size_t pos = header_size;
  while (pos < data.size()) {
    ByteCursor r(data, pos);
    const std::uint32_t record_type = r.u32();
    const std::uint32_t size = r.u32();
    // The minimum of 8 guarantees that pos advances, and the subtraction cannot wrap because pos
    // is below data.size().
    if (!r.ok() || size < 8 || size % 4 != 0 || size > data.size() - pos) {
      file.truncated = true;
      break;
    }
    if (record_type == kEmrEof) break;
    file.records.push_back({record_type, pos, size});
    pos += size;
  }
  return file;
}

}  // namespace vistrel
