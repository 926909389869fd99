// Vistrel - picture viewer and organiser.
// Parses arbitrary bytes as a collection catalogue. Every line the tool would follow must put
// its file inside the catalogue's own folder under the root, and the CRC lookup must give the
// first line whose third field is that CRC.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/collect/catalogue.h"

namespace {

constexpr std::string_view kRoot = "/root/coll";
constexpr std::string_view kCatalogueFolder = "/root/coll/Cat/";

// Resolves "." and ".." lexically; false when ".." climbs above the top.
bool Normalise(std::string_view path, std::string& out) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  out.clear();
  for (std::string_view p : parts) (out += '/') += p;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vistrel::collect;
  const Catalogue catalogue = Catalogue::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::size_t lines = catalogue.lineCount() < 256 ? catalogue.lineCount() : 256;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::string& line = catalogue.line(i);
    const CatalogueEntry entry = EntryFromLine(line);
    const CollectionTarget target = TargetFor(std::string(kRoot), "/lists/Cat.csv", entry);
    if (target.safe) {
      if (target.file.find('\0') != std::string::npos) std::abort();
      std::string folder, file;
      if (!Normalise(target.folder, folder) || !Normalise(target.file, file)) std::abort();
      if ((folder + "/").rfind(kCatalogueFolder, 0) != 0 && folder + "/" != kCatalogueFolder) std::abort();
      if (file.rfind(kCatalogueFolder, 0) != 0 || file.size() <= kCatalogueFolder.size()) std::abort();
      if (file.rfind(folder + "/", 0) != 0) std::abort();  // the name stays inside its folder too
    }
    // A line whose third field is 8 hexadecimal digits and that has a fourth field is found
    // by its CRC, unless an earlier line has the same CRC.
    const std::size_t c1 = line.find(',');
    const std::size_t c2 = c1 == std::string::npos ? c1 : line.find(',', c1 + 1);
    const std::size_t c3 = c2 == std::string::npos ? c2 : line.find(',', c2 + 1);
    if (c3 == std::string::npos || c3 + 1 >= line.size() || c3 - c2 - 1 != 8) continue;
    std::uint32_t crc = 0;
    bool hex = true;
    for (std::size_t k = c2 + 1; k < c3 && hex; ++k) {
      const int v = HexValue(line[k]);
      hex = v >= 0;
      crc = crc << 4 | static_cast<std::uint32_t>(v < 0 ? 0 : v);
    }
    if (!hex) continue;
    const auto found = catalogue.findCrc(crc);
    if (!found || *found > i) std::abort();
  }
  return 0;
}
