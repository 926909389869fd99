// Vistrel - picture viewer and organiser.
// The element offsets and lengths of our listing against dcmtk's view of the same files: dcmdump
// gives each element's tag, value representation and length, from which the offsets follow.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "formats/dicom/dicom_reader.h"
#include "formats/dicom/dicom_test_util.h"

namespace vistrel {
namespace {

struct ElementEntry {
  std::uint64_t offset;
  std::string tag;  // "GGGG,EEEE", upper case
  std::uint64_t length;
  std::string value;  // as listed (ours) or as dumped (dcmtk, numbers only)
};

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Explicit-VR elements of these representations carry 2 reserved bytes and a 4-byte length.
bool HasLongExplicitHeader(const std::string& vr) {
  static const char* kLong[] = {"OB", "OW", "OF", "OD", "OL", "OV", "SQ", "UT", "UN", "UC", "UR", "SV", "UV"};
  for (const char* v : kLong)
    if (vr == v) return true;
  return false;
}

std::vector<ElementEntry> FromDcmdump(const std::string& path) {
  // "??": dcmtk knows no value representation for a private element of an implicit data set.
  static const std::regex kElement(R"(^\(([0-9a-f]{4}),([0-9a-f]{4})\) (\w\w|\?\?) (.*?)\s*#\s*(\d+),)");
  std::vector<ElementEntry> out;
  std::uint64_t offset = 0;
  bool meta = false;
  bool explicit_vr = false;  // of the data set; the meta group is always explicit
  for (const std::string& line : test::ReadLines(path)) {
    if (line == "# Dicom-Meta-Information-Header") meta = true;
    if (line == "# Dicom-Data-Set") meta = false;
    if (!meta && line == "# Used TransferSyntax: Little Endian Explicit") explicit_vr = true;
    std::smatch m;
    if (!std::regex_search(line, m, kElement)) continue;
    const std::string vr = m[3];
    const std::uint64_t length = std::stoull(m[5]);
    const std::string tag = Upper(m[1].str() + "," + m[2].str());
    if (meta && out.empty()) offset = 132;  // a meta group is written behind preamble and marker
    out.push_back({offset, tag, length, vr == "US" || vr == "UL" ? m[4].str() : ""});
    offset += ((meta || explicit_vr) && HasLongExplicitHeader(vr) ? 12 : 8) + length;
  }
  return out;
}

std::vector<ElementEntry> FromListing(const std::vector<std::string>& listing) {
  static const std::regex kHead(R"(^([0-9A-F]{4,}): \(([0-9A-F]{4},[0-9A-F]{4})\) [^:]*$)");
  static const std::regex kLine(R"(^([0-9A-F]{4,}): \(([0-9A-F]{4},[0-9A-F]{4})\) [^:]*: (\d+) (.*)$)");
  static const std::regex kTail(R"(^: (\d+) (.*)$)");
  std::vector<ElementEntry> out;
  for (std::size_t i = 0; i < listing.size(); ++i) {
    std::smatch m;
    std::smatch t;
    if (std::regex_match(listing[i], m, kLine)) {
      out.push_back({std::stoull(m[1], nullptr, 16), m[2], std::stoull(m[3]), m[4]});
    } else if (std::regex_match(listing[i], m, kHead) && i + 1 < listing.size() &&
               std::regex_match(listing[i + 1], t, kTail)) {
      out.push_back({std::stoull(m[1], nullptr, 16), m[2], std::stoull(t[1]), ""});  // pixel data
      ++i;
    }
  }
  return out;
}

class DicomAgainstDcmdump : public ::testing::TestWithParam<const char*> {};

TEST_P(DicomAgainstDcmdump, OffsetsTagsAndLengthsAgree) {
  const std::string name = GetParam();
  const DicomImage image = ReadDicomFile(test::DicomData(name + ".dicom"));
  std::vector<ElementEntry> ours = FromListing(image.listing);
  std::vector<ElementEntry> theirs = FromDcmdump(test::DicomData("expected/" + name + ".dcmdump.txt"));
  ASSERT_EQ(ours.size(), theirs.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(theirs[i].tag);
    EXPECT_EQ(ours[i].offset, theirs[i].offset);
    EXPECT_EQ(ours[i].tag, theirs[i].tag);
    // (0002,0001) is listed with length 0 whatever it holds.
    EXPECT_EQ(ours[i].length, theirs[i].tag == "0002,0001" ? 0u : theirs[i].length);
    // Numbers dcmtk reads as US or UL: ours shows the same number while text mode is off and
    // always for the image elements rows, columns and bits.
    const bool ours_numeric = !ours[i].value.empty() && ours[i].value.find_first_not_of("-0123456789") == std::string::npos;
    if (!theirs[i].value.empty() && ours_numeric) {
      EXPECT_EQ(ours[i].value, theirs[i].value);
    }
  }
  // Width and height as dcmtk read them.
  std::map<std::string, std::string> values;
  for (const ElementEntry& e : theirs) values[e.tag] = e.value;
  EXPECT_EQ(std::to_string(image.bitmap.height()), values["0028,0010"]);
  EXPECT_EQ(std::to_string(image.bitmap.width()), values["0028,0011"]);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DicomAgainstDcmdump,
                         ::testing::Values("preamble_8bit", "range_16bit", "width511_8bit", "uniform_16bit",
                                           "img2dcm_implicit", "explicit_8bit", "explicit_16bit", "long_vrs_implicit",
                                           "long_vrs_explicit", "img2dcm_explicit"));

}  // namespace
}  // namespace vistrel
