// Vistrel - picture viewer and organiser.
#include "archive/comic/comic_archive.h"

#include <zip.h>

#include <climits>

#include "util/error.h"

namespace vistrel {

namespace {

// Gives read-only access to the members of a zip file by index, through libzip. The constructor
// opens the file and fixes the member count, against which the lookups check their index; the
// destructor lets go of the handle. Reading a member inflates it block by block into memory under
// the caller's size limit. Failures to open or read surface as Error, with the archive's path in
// the message.
constexpr std::size_t kReadBlock = 1 << 16;

std::string Describe(int zip_error_code) {
  zip_error_t error;
  zip_error_init_with_code(&error, zip_error_code);
  // Copied into a string before zip_error_fini frees the error's own text.
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

ComicArchive::ComicArchive(const std::string& path) : path_(path) {
  int code = 0;
  archive_ = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!archive_) {
    const ErrorCode kind = (code == ZIP_ER_OPEN || code == ZIP_ER_NOENT || code == ZIP_ER_READ) ? ErrorCode::Io : ErrorCode::Corrupt;
    throw Error(kind, "Unable to open comic archive " + path + ": " + Describe(code));
  }
  const zip_int64_t entries = zip_get_num_entries(archive_, 0);
  if (entries < 0 || entries > INT_MAX) {
    // The destructor does not run when a constructor throws, so the handle is released here. The
    // limit above keeps every index within int.
    zip_discard(archive_);
    archive_ = nullptr;
    throw Error(ErrorCode::Corrupt, "Unable to open comic archive " + path + ": too many members");
  }
  count_ = static_cast<int>(entries);
}

ComicArchive::~ComicArchive() {
  // Closes the archive without writing anything back.
  if (archive_) zip_discard(archive_);
}

int ComicArchive::MemberCount() const { return count_; }

void ComicArchive::CheckIndex(int index) const {
  if (index < 0 || index >= count_) throw Error(ErrorCode::InvalidArgument, "Index out of bounds");
}

std::string ComicArchive::MemberName(int index) const {
  CheckIndex(index);
  const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS);
  return name ? std::string(name) : std::string();
}

std::string ComicArchive::MemberFileName(int index) const {
  const std::string name = MemberName(index);
  const std::size_t slash = name.find_last_of('/');
  // "a/b/01.jpg" gives "01.jpg"; a folder entry such as "a/" gives an empty name.
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool ComicArchive::IsFolder(int index) const {
  const std::string name = MemberName(index);
  return !name.empty() && name.back() == '/';
}

std::vector<std::uint8_t> ComicArchive::MemberBytes(int index, std::uint64_t max_size) const {
  CheckIndex(index);
  if (IsFolder(index)) return {};
  const auto too_large = [&] {
    return Error(ErrorCode::Corrupt, "Unable to read " + MemberName(index) + " from " + path_ +
                                         ": the member is larger than any picture can be");
  };
  zip_stat_t info;
  zip_stat_init(&info);
  // Refuses an oversized member before inflating anything; if no size is recorded, the check in
  // the loop decides alone.
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &info) == 0 && (info.valid & ZIP_STAT_SIZE) &&
      info.size > max_size)
    throw too_large();
  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (!file)
    throw Error(ErrorCode::Corrupt, "Unable to read " + MemberName(index) + " from " + path_ + ": " + zip_strerror(archive_));
  // The recorded size comes from the file, so the buffer grows with the bytes actually inflated;
  // libzip checks the CRC when the member's end is reached.
  std::vector<std::uint8_t> bytes;
  std::uint8_t block[kReadBlock];
  for (;;) {
    const zip_int64_t n = zip_fread(file, block, sizeof block);
    if (n < 0) {
      // Taken before the close, which frees the file the text belongs to.
      const std::string why = zip_file_strerror(file);
      zip_fclose(file);
      throw Error(ErrorCode::Corrupt, "Unable to read " + MemberName(index) + " from " + path_ + ": " + why);
    }
    if (n == 0) break;
    // Checked before the append, so the buffer never holds more than max_size bytes; a member of
    // exactly that size is accepted.
    if (bytes.size() + static_cast<std::uint64_t>(n) > max_size) {
      zip_fclose(file);
      throw too_large();
    }
    bytes.insert(bytes.end(), block, block + n);
  }
  const int rc = zip_fclose(file);
  if (rc != 0) throw Error(ErrorCode::Corrupt, "Unable to read " + MemberName(index) + " from " + path_ + ": " + Describe(rc));
  return bytes;
}

}  // namespace vistrel
