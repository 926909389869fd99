// Vistrel - picture viewer and organiser.
#include "tools/search/criteria_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "util/error.h"
#include "util/file_io.h"

namespace vistrel::search {

namespace {

// Converts search criteria to and from a text file: a header line, then one line per criterion
// with three texts separated by tabs. Backslash escapes keep tabs and line breaks within a text
// from being read as separators. Saving encodes the whole list in memory before writing; loading
// reads the whole file under a size limit and then parses it. Content that does not fit the format
// throws a Corrupt error, while a file that does not exist gives an empty optional.
void AppendEscaped(std::string& out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
}

[[noreturn]] void Malformed(std::size_t line, const std::string& what) {
  throw Error(ErrorCode::Corrupt, "Invalid criteria file: line " + std::to_string(line) + ": " + what);
}

// Splits one line into its three texts, undoing the escapes.
Criterion ParseRow(std::string_view line, std::size_t number) {
  std::string fields[3];
  int field = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      // Checked before the next character is stored, so field never indexes past the three texts.
      if (++field > 2) Malformed(number, "more than three texts");
      continue;
    }
    if (c != '\\') {
      fields[field] += c;
      continue;
    }
    // Steps onto the character after the backslash, so the loop does not see it again as ordinary
    // text.
    if (++i >= line.size()) Malformed(number, "a backslash ends the line");
    switch (line[i]) {
      case '\\': fields[field] += '\\'; break;
      case 't': fields[field] += '\t'; break;
      case 'n': fields[field] += '\n'; break;
      case 'r': fields[field] += '\r'; break;
      default: Malformed(number, "unknown escape \\" + std::string(1, line[i]));
    }
  }
  // Exactly two tabs are required, but the texts may be empty: a line of two tabs is a valid
  // criterion with three empty texts.
  if (field != 2) Malformed(number, "fewer than three texts");
  return {std::move(fields[0]), std::move(fields[1]), std::move(fields[2])};
}

}  // namespace

std::string EncodeCriteria(const std::vector<Criterion>& criteria) {
  std::string out = kCriteriaHeader;
  out += '\n';
  for (const Criterion& c : criteria) {
    AppendEscaped(out, c.phrase);
    out += '\t';
    AppendEscaped(out, c.type);
    out += '\t';
    AppendEscaped(out, c.search_using);
    out += '\n';
  }
  return out;
}

std::vector<Criterion> ParseCriteria(std::string_view text) {
  std::vector<Criterion> criteria;
  std::size_t start = 0;
  std::size_t number = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack its line break; start then lands beyond the text and ends the loop.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // edited on Windows
    if (number == 1) {
      if (line != kCriteriaHeader) throw Error(ErrorCode::Corrupt, "Invalid criteria file: the header is missing");
      continue;
    }
    // Skipping blank lines loses no criterion, because even an all-empty one is written with its
    // two tabs.
    if (line.empty()) continue;
    criteria.push_back(ParseRow(line, number));
  }
  if (number == 0) throw Error(ErrorCode::Corrupt, "Invalid criteria file: the file is empty");
  return criteria;
}

void SaveCriteria(const std::string& path, const std::vector<Criterion>& criteria) {
  const std::string text = EncodeCriteria(criteria);
  WriteFileAtomically(path, [&](std::FILE* f) { WriteAll(f, text.data(), text.size()); });
}

std::optional<std::vector<Criterion>> LoadCriteria(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) {
    // Only a file that does not exist counts as "no criteria"; other failures to open it are
    // errors.
    if (errno == ENOENT) return std::nullopt;
    throw Error(ErrorCode::Io, "Cannot open " + path + ": " + std::strerror(errno));
  }
  struct stat st {};
  // Rejects an oversized file before reading it. The check inside the loop still covers a file
  // that grows meanwhile or whose size could not be found.
  if (::fstat(::fileno(f.get()), &st) == 0 && st.st_size > kMaxCriteriaBytes)
    throw Error(ErrorCode::TooLarge, "The criteria file " + path + " is too large");
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f.get());
    text.append(buffer, n);
    if (static_cast<std::int64_t>(text.size()) > kMaxCriteriaBytes)
      throw Error(ErrorCode::TooLarge, "The criteria file " + path + " is too large");
    // A short read means either the end of the file or a failure, and only ferror tells which.
    if (n < sizeof buffer) {
      if (std::ferror(f.get())) throw Error(ErrorCode::Io, "Cannot read " + path + ": " + std::strerror(errno));
      break;
    }
  }
  return ParseCriteria(text);
}

}  // namespace vistrel::search
