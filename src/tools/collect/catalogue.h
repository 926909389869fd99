// Vistrel - picture viewer and organiser.
// The collection catalogues: CSV text files with one picture a line,
//   name,size,crc,folder[,more folder parts...]
// split at every comma with no quoting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vistrel::collect {

// A catalogue larger than this is refused before it is read.
inline constexpr std::int64_t kMaxCatalogueBytes = std::int64_t{256} << 20;

class Catalogue {
 public:
  // Lines end at CR LF, LF or CR.
  static Catalogue Parse(std::string_view text);
  // Throws Error(Io) when the file cannot be read, Error(TooLarge) beyond kMaxCatalogueBytes.
  static Catalogue Read(const std::string& path);

  std::size_t lineCount() const { return lines_.size(); }
  const std::string& line(std::size_t i) const { return lines_[i]; }

  // The first line, in file order, with at least four fields whose third field equals the CRC's
  // 8 hexadecimal digits in either case; nullopt when there is none.
  std::optional<std::size_t> findCrc(std::uint32_t crc) const;

 private:
  std::vector<std::string> lines_;
  std::unordered_map<std::uint32_t, std::size_t> first_line_of_crc_;
};

// What a matched line asks for: the picture's name in the collection, its size as text and its
// folder inside the collection ("\"-separated, made to end with "\"; parts after the fourth field
// appended with ", ").
struct CatalogueEntry {
  std::string name;
  std::string size_text;
  std::string folder;
};
CatalogueEntry EntryFromLine(const std::string& line);

// Where an entry puts a file: root + "/" + the catalogue's name without folder and extension +
// the entry's folder, with its "\" as folder separators, and the entry's name in it.
struct CollectionTarget {
  std::string folder;
  std::string file;
  // False when the name or folder could lead outside the catalogue's folder (a ".." part, a
  // drive letter, a network or absolute path, an empty or folder-like name, a NUL character):
  // such a line is refused.
  bool safe = false;
};
CollectionTarget TargetFor(const std::string& root, const std::string& csv_file, const CatalogueEntry& entry);

// The catalogue file's name without folder and extension ("/lists/Birds.csv" gives "Birds").
std::string CatalogueBaseName(const std::string& csv_file);

}  // namespace vistrel::collect
