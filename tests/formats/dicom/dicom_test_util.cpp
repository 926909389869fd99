// Vistrel - picture viewer and organiser.
#include "formats/dicom/dicom_test_util.h"

#include <fstream>
#include <stdexcept>

#include "support/temp_dir.h"

namespace vistrel::test {

// Builds paths to the DICOM fixtures and loads expected text, throwing when a file cannot be
// opened so that a missing fixture never passes for an empty listing.
std::string DicomData(const std::string& name) { return DataPath("dicom/" + name); }

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace vistrel::test
