// Vistrel - picture viewer and organiser.
#include "archive/snx/snx_test_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace vistrel::test {

// Runs during static initialisation, before the tests start, and replaces a TZ from the
// environment. The POSIX sign is reversed: -14 means fourteen hours east of UTC.
const bool kFarTimeZone = [] {
  ::setenv("TZ", "<+14>-14", 1);
  ::tzset();
  return true;
}();

namespace {

// Writes the low byte first. Going through unsigned keeps the shifts free of sign bits: -2 becomes
// FE FF FF FF.
void Put32(Bytes& out, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutText(Bytes& out, const std::string& text) {
  Put32(out, static_cast<std::int32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// Keeps a reference to the data, which must outlive the cursor.
class Cursor {
 public:
  explicit Cursor(const Bytes& data) : data_(data) {}
  std::int32_t Int() {
    Need(4);
    const auto v = static_cast<std::int32_t>(U32At(data_, pos_));
    pos_ += 4;
    return v;
  }
  Bytes Take(std::size_t n) {
    Need(n);
    Bytes out(data_.begin() + static_cast<std::ptrdiff_t>(pos_), data_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    pos_ += n;
    return out;
  }
  bool AtEnd() const { return pos_ == data_.size(); }

 private:
  // The position does not pass the end, so the subtraction cannot wrap. Comparing what is left,
  // not pos_ + n, also stops a negative length, which becomes huge as size_t.
  void Need(std::size_t n) const {
    if (data_.size() - pos_ < n) throw std::runtime_error("set ends early");
  }
  const Bytes& data_;
  std::size_t pos_ = 0;
};

}  // namespace

RawBlock CompressedBlock(const Bytes& data) {
  // The worst-case size, so the buffer is large enough; compress2 then sets len to the real one.
  uLongf len = compressBound(static_cast<uLong>(data.size()));
  Bytes out(len);
  if (compress2(out.data(), &len, data.data(), static_cast<uLong>(data.size()), 9) != Z_OK) throw std::runtime_error("zlib");
  out.resize(len);
  return {static_cast<std::int32_t>(len), out};
}

// Empty data would give length 0, which closes a member.
RawBlock StoredBlock(const Bytes& data) { return {-static_cast<std::int32_t>(data.size()), data}; }

// Writes lengths and markers as given, without checking them against the bytes, so that tests can
// build damaged sets.
Bytes BuildSet(const RawSet& set) {
  Bytes out;
  PutText(out, set.title);
  Put32(out, set.total_bytes);
  Put32(out, set.file_count);
  for (const RawMember& m : set.members) {
    PutText(out, m.name);
    Put32(out, m.file_time);
    out.insert(out.end(), m.marker.begin(), m.marker.end());
    for (const RawBlock& b : m.blocks) {
      Put32(out, b.length);
      out.insert(out.end(), b.bytes.begin(), b.bytes.end());
    }
    if (m.end_of_data) Put32(out, 0);
  }
  // A next-volume record takes the place of the end record, even when end_record is true.
  if (!set.next_disk.empty()) PutText(out, set.next_disk);
  else if (set.end_record) Put32(out, 0);
  return out;
}

// Accepts a plain member or a next-volume record after the header; the marker is kept for the
// caller, not checked.
RawSet ParseSet(const Bytes& file) {
  Cursor c(file);
  RawSet set;
  const std::int32_t title_length = c.Int();
  const Bytes title = c.Take(static_cast<std::size_t>(title_length));
  set.title.assign(title.begin(), title.end());
  set.total_bytes = c.Int();
  set.file_count = c.Int();
  for (;;) {
    const std::int32_t name_length = c.Int();
    if (name_length == 0) break;
    const Bytes raw = c.Take(static_cast<std::size_t>(name_length));
    const std::string name(raw.begin(), raw.end());
    // Has the form of a member name, so it must be recognised before a time and marker are read.
    if (name.rfind("NEXT:DISK", 0) == 0) {
      set.next_disk = name;
      break;
    }
    RawMember m;
    m.name = name;
    m.file_time = c.Int();
    m.marker = c.Take(4);
    for (;;) {
      RawBlock b;
      b.length = c.Int();
      if (b.length == 0) break;
      b.bytes = c.Take(static_cast<std::size_t>(b.length < 0 ? -b.length : b.length));
      m.blocks.push_back(std::move(b));
    }
    set.members.push_back(std::move(m));
  }
  // Trailing bytes are checked for only when the zero record ended the volume.
  if (set.next_disk.empty() && !c.AtEnd()) throw std::runtime_error("bytes after the end record");
  return set;
}

Bytes MemberData(const RawMember& member) {
  Bytes out;
  for (const RawBlock& b : member.blocks) {
    if (b.length < 0) {
      out.insert(out.end(), b.bytes.begin(), b.bytes.end());
      continue;
    }
    // The buffer is exactly the block limit, so uncompress fails on a stream that inflates to
    // more.
    Bytes part(16384);
    uLongf len = static_cast<uLongf>(part.size());
    if (uncompress(part.data(), &len, b.bytes.data(), static_cast<uLong>(b.bytes.size())) != Z_OK)
      throw std::runtime_error("a compressed block is no zlib stream of at most 16,384 bytes");
    out.insert(out.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(len));
  }
  return out;
}

void SetModificationTime(const std::string& path, std::time_t t) {
  // The access time comes first, then the modification time; both are set to whole seconds.
  const timespec times[2] = {{t, 0}, {t, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("utimensat " + path);
}

std::time_t ModificationTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("stat " + path);
  return st.st_mtim.tv_sec;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code, a missing folder gives an empty list instead of an exception.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  // Directory order is unspecified, so sorting makes comparisons with fixed lists possible.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vistrel::test
