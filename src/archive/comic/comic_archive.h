// Vistrel - picture viewer and organiser.
// Read-only access to the members of a comic-book archive (".cbz", a zip archive), in the order
// of the archive's central directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct zip;

namespace vistrel {

class ComicArchive {
 public:
  // Reads the central directory. Throws Error(Io or Corrupt) naming the file when it cannot.
  explicit ComicArchive(const std::string& path);
  ~ComicArchive();
  ComicArchive(const ComicArchive&) = delete;
  ComicArchive& operator=(const ComicArchive&) = delete;

  int MemberCount() const;
  // The member's name as stored (folders included, "/" separated).
  std::string MemberName(int index) const;
  // The part of the name after its last "/"; empty for a folder member ("pages/").
  std::string MemberFileName(int index) const;
  bool IsFolder(int index) const;
  // The member's uncompressed bytes; a folder member has none. Throws Error(Corrupt) when the
  // member cannot be read or fails its CRC check, or when its recorded or inflated size passes
  // `max_size` (inflating stops there); Error(InvalidArgument) for a bad index.
  std::vector<std::uint8_t> MemberBytes(int index, std::uint64_t max_size = UINT64_MAX) const;

  const std::string& path() const { return path_; }

 private:
  void CheckIndex(int index) const;

  std::string path_;
  zip* archive_ = nullptr;
  int count_ = 0;
};

}  // namespace vistrel
