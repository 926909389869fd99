// Vistrel - picture viewer and organiser.
#pragma once

#include <string>
#include <vector>

namespace vistrel::test {

// Path of a fixture under tests/data/dicom.
std::string DicomData(const std::string& name);

// The lines of a text file, without their line ends (a trailing blank stays).
std::vector<std::string> ReadLines(const std::string& path);

}  // namespace vistrel::test
