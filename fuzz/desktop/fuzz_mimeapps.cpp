// Vistrel - picture viewer and organiser.
// Parses arbitrary text as a mimeapps.list. A sound one, once a type's default is set, must stay
// sound, keep every line it had, and read back with the program first for that type.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/mime_apps_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vistrel::MimeAppsList list = vistrel::MimeAppsList::Parse(text);
  const std::string type = size % 2 ? "image/png" : "Image/PNG";
  (void)list.applications(vistrel::MimeAppsList::kDefaultApplications, type);
  if (list.damagedLine() != 0) return 0;

  list.makeDefault(type, "vistrel.desktop");
  const std::string written = list.text();
  const vistrel::MimeAppsList again = vistrel::MimeAppsList::Parse(written);
  if (again.damagedLine() != 0) std::abort();
  const auto ids = again.applications(vistrel::MimeAppsList::kDefaultApplications, "image/png");
  if (ids.empty() || ids.front() != "vistrel.desktop") std::abort();
  if (!again.applications(vistrel::MimeAppsList::kRemovedAssociations, "image/png").empty()) {
    for (const std::string& id : again.applications(vistrel::MimeAppsList::kRemovedAssociations, "image/png"))
      if (id == "vistrel.desktop") std::abort();
  }
  // Every line of the input that is no line of the type is still there, in order.
  std::size_t at = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (line.find('=') == std::string_view::npos) {
      const std::size_t found = written.find(line, at);
      if (found == std::string::npos) std::abort();
      at = found + line.size();
    }
    start = end + 1;
  }
  return 0;
}
