// Vistrel - picture viewer and organiser.
#include "util/str_tools.h"

#include "util/file_io.h"

namespace vistrel {

// Works on plain std::string bytes, each routine building its result in one or more left-to-right
// passes. ReplaceIgnoreCase searches an upper-cased copy while cutting the output from the
// original, so the case of untouched text survives. SafeFileName is built on it, with one full
// pass for each forbidden character. SplitByChar and IsValidUtf8 stand alone and keep no state
// between calls.
std::string ReplaceIgnoreCase(const std::string& text, const std::string& old_pattern, const std::string& new_pattern,
                              std::uint8_t flags) {
  if (old_pattern.empty()) return text;
  std::string upper = ToUpperAscii(text);
  const std::string pattern = ToUpperAscii(old_pattern);
  std::string rest = text;
  std::string result;
  while (!upper.empty()) {
    const std::size_t p = upper.find(pattern);
    if (p == std::string::npos) break;
    result += rest.substr(0, p);
    result += new_pattern;
    const std::size_t consumed = p + old_pattern.size();
    rest.erase(0, consumed);
    if (!(flags & kReplaceAll)) break;
    // Both copies must lose the same number of characters, or positions found in the upper-cased
    // one would no longer fit the original.
    upper.erase(0, consumed);
  }
  return result + rest;
}

void SplitByChar(std::vector<std::string>& parts, const std::string& text, char delimiter) {
  if (text.empty()) return;
  parts.clear();
  std::size_t start = 0;
  for (std::size_t p = text.find(delimiter); p != std::string::npos; p = text.find(delimiter, start)) {
    parts.push_back(text.substr(start, p - start));
    start = p + 1;
  }
  // After "a,b," start equals the size, so no empty last part is added; "a,,b" still gives an
  // empty middle part.
  if (start < text.size()) parts.push_back(text.substr(start));
}

std::string SafeFileName(const std::string& text) {
  std::string result = text;
  for (const char* c : {"*", "/", "\\", "?", "<", ">", ":", "\"", "|"}) result = ReplaceIgnoreCase(result, c, "_", kReplaceAll);
  return result;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // C0 and C1 could begin only overlong forms, so two-byte sequences need no range check further
    // down.
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, cp = c & 0x07u;
    } else {
      return false;
    }
    // Guards the reads of text[i + k]: a lead byte E2 with one byte after it has 2 <= 2 and fails.
    if (text.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<std::uint8_t>(text[i + k]);
      if ((d & 0xC0u) != 0x80u) return false;
      cp = (cp << 6) | (d & 0x3Fu);
    }
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace vistrel
