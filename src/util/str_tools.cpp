// Vistrel - picture viewer and organiser.
#include "util/str_tools.h"

#include "util/file_io.h"

namespace vistrel {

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
  if (start < text.size()) parts.push_back(text.substr(start));
}

std::string SafeFileName(const std::string& text) {
  std::string result = text;
  for (const char* c : {"*", "/", "\\", "?", "<", ">", ":", "\"", "|"}) result = ReplaceIgnoreCase(result, c, "_", kReplaceAll);
  return result;
}

}  // namespace vistrel
