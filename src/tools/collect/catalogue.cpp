// Vistrel - picture viewer and organiser.
#include "tools/collect/catalogue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "util/error.h"
#include "util/str_tools.h"

namespace vistrel::collect {

namespace {

// Turns catalogue text into something a CRC can be looked up in, and a matched line into a
// destination path. Read loads a file and hands its text to Parse, which stores the lines and maps
// each usable CRC to a line index. A caller takes the index from findCrc, passes that line to
// EntryFromLine and the entry to TargetFor. TargetFor fills in both paths even for a refused line,
// so `safe` must be tested before anything on disk is touched.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The third field of a line as a CRC, when it is exactly 8 hexadecimal digits (nothing else can
// equal a CRC's text) and the line has at least four fields.
std::optional<std::uint32_t> LineCrc(std::string_view line) {
  std::size_t start = 0;
  std::string_view fields[3];
  for (int f = 0; f < 3; ++f) {
    const std::size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) return std::nullopt;
    fields[f] = line.substr(start, comma - start);
    start = comma + 1;
  }
  // A fourth field exists when the text goes on after the third comma (an empty last field
  // does not count) or another comma follows.
  if (start >= line.size()) return std::nullopt;
  const std::string_view crc = fields[2];
  if (crc.size() != 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : crc) {
    const int v = HexValue(c);
    if (v < 0) return std::nullopt;
    // Eight digits of four bits fill the 32-bit value exactly, so no digit is shifted out:
    // "0000001F" reaches 1, then 1 << 4 | 15 = 31.
    value = value << 4 | static_cast<std::uint32_t>(v);
  }
  return value;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A part of a path that could leave the folder it is appended to, or name a drive.
bool UnsafePart(std::string_view part) {
  // Only a whole ".." part counts, so a name such as "a..b" passes. The drive test looks at the
  // first two characters, which catches "C:" as well as "C:x".
  if (part == "..") return true;
  return part.size() >= 2 && part[1] == ':' &&
         ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

// Splits at both separators, because WithSlashes later turns "\" into "/". For "a\..\b" the parts
// are "a", ".." and "b", and the second one ends the search with true. Empty parts pass here;
// TargetFor tests for a leading separator itself.
bool UnsafeParts(std::string_view text) {
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    if (UnsafePart(text.substr(start, end - start))) return true;
    if (end >= text.size()) return false;
    start = end + 1;
  }
}

std::string WithSlashes(std::string text) {
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

}  // namespace

Catalogue Catalogue::Parse(std::string_view text) {
  Catalogue catalogue;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    catalogue.lines_.emplace_back(text.substr(start, end - start));
    start = end + 1;
    // CR LF is one line end: in "a\r\nb" the CR is at 1, start becomes 2 and then 3, where "b"
    // begins. Without this step an empty line would follow each CR LF and shift the line indices.
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;
  }
  // emplace leaves an existing key alone, so the lowest line index wins when a CRC is listed more
  // than once.
  for (std::size_t i = 0; i < catalogue.lines_.size(); ++i)
    if (const auto crc = LineCrc(catalogue.lines_[i])) catalogue.first_line_of_crc_.emplace(*crc, i);
  return catalogue;
}

Catalogue Catalogue::Read(const std::string& path) {
  // unique_ptr does not call its deleter on a null pointer, so a failed open never reaches fclose,
  // and the throws below still close the file.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) throw Error(ErrorCode::Io, "Cannot open " + path + ": " + std::strerror(errno));
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f.get());
    text.append(buffer, n);
    if (static_cast<std::int64_t>(text.size()) > kMaxCatalogueBytes)
      throw Error(ErrorCode::TooLarge, "The catalogue " + path + " is larger than 256 MiB");
    // A short read means either the end or an error, and only ferror tells them apart.
    if (n < sizeof buffer) {
      if (std::ferror(f.get())) throw Error(ErrorCode::Io, "Cannot read " + path + ": " + std::strerror(errno));
      break;
    }
  }
  return Parse(text);
}

std::optional<std::size_t> Catalogue::findCrc(std::uint32_t crc) const {
  const auto it = first_line_of_crc_.find(crc);
  if (it == first_line_of_crc_.end()) return std::nullopt;
  return it->second;
}

CatalogueEntry EntryFromLine(const std::string& line) {
  std::vector<std::string> fields;
  SplitByChar(fields, line, ',');
  CatalogueEntry entry;
  if (fields.size() < 4) return entry;
  entry.name = fields[0];
  entry.size_text = fields[1];
  entry.folder = fields[3];
  // The closing "\" comes off so that further parts join the folder's name: "\Birds\" followed by
  // the field "Owls" gives "\Birds, Owls\".
  if (!entry.folder.empty() && entry.folder.back() == '\\') entry.folder.pop_back();
  for (std::size_t i = 4; i < fields.size(); ++i)
    if (!fields[i].empty()) entry.folder += ", " + fields[i];
  if (entry.folder.empty() || entry.folder.back() != '\\') entry.folder += '\\';
  return entry;
}

std::string CatalogueBaseName(const std::string& csv_file) {
  const std::size_t slash = csv_file.find_last_of('/');
  std::string name = slash == std::string::npos ? csv_file : csv_file.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  // Only the last extension goes: "Birds.2.csv" gives "Birds.2".
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

CollectionTarget TargetFor(const std::string& root, const std::string& csv_file, const CatalogueEntry& entry) {
  std::string folder = entry.folder;
  if (folder.empty() || folder.front() != '\\') folder.insert(folder.begin(), '\\');
  if (folder.back() != '\\') folder += '\\';

  CollectionTarget target;
  std::string base = root;
  if (base.empty() || base.back() != '/') base += '/';
  // With root "/pics", catalogue "/lists/Birds.csv", folder "\Owls\" and name "a.jpg" this gives
  // "/pics/Birds/Owls/" and the file "/pics/Birds/Owls/a.jpg".
  target.folder = base + CatalogueBaseName(csv_file) + WithSlashes(folder);
  target.file = target.folder + WithSlashes(entry.name);

  const std::string_view name = entry.name;
  const std::string_view inner = std::string_view(folder).substr(1);  // the one leading "\" is expected
  const bool has_nul = name.find('\0') != std::string_view::npos || inner.find('\0') != std::string_view::npos;
  const bool name_is_folder = name.empty() || name == "." || IsSeparator(name.back());
  const bool absolute = (!name.empty() && IsSeparator(name.front())) || (!inner.empty() && IsSeparator(inner.front()));
  target.safe = !has_nul && !name_is_folder && !absolute && !UnsafeParts(name) && !UnsafeParts(inner);
  return target;
}

}  // namespace vistrel::collect
