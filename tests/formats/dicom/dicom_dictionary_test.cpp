// Vistrel - picture viewer and organiser.
#include <gtest/gtest.h>

#include <string>

#include "formats/dicom/dicom_dictionary.h"

namespace vistrel {
namespace {

// Checks LookupDicomTag against a table of expectations: each row gives a group, an element and
// the description and text mode mark the lookup must return, and the parameterised test runs once
// per row. A new rule in the dictionary needs a new row here and no new code.
struct TagCase {
  std::uint16_t group;
  std::uint16_t element;
  const char* description;
  bool text_mode;
};

class DicomDictionary : public ::testing::TestWithParam<TagCase> {};

TEST_P(DicomDictionary, Describes) {
  const TagCase& c = GetParam();
  const DicomTagInfo info = LookupDicomTag(c.group, c.element);
  // The std::string on the left makes this a comparison of characters; two plain char pointers
  // would be compared by address.
  EXPECT_EQ(std::string(info.description), c.description);
  EXPECT_EQ(info.switches_text_mode, c.text_mode);
}

// Several rows fix which rule wins when more than one could apply. Group 6001 is odd and has no
// overlay text, yet its element 0000 is still a group length, and (6002,4000) is comments although
// 6002 lies in the overlay range. That range covers even groups from 6000 to 601E, so 601F and
// 6020 are unknown.
INSTANTIATE_TEST_SUITE_P(
    Rules, DicomDictionary,
    ::testing::Values(
        // Table entries, first and last, with and without the text mode mark.
        TagCase{0x0002, 0x0000, "file meta elements group len", false},
        TagCase{0x0028, 0x1053, "rescale slope", false},
        TagCase{0x0008, 0x0060, "modality", true}, TagCase{0x0008, 0x1070, "operator's name", true},
        TagCase{0x0010, 0x0010, "patient name", true}, TagCase{0x0010, 0x0040, "patient sex", true},
        TagCase{0x0018, 0x0010, "contrast/bolus agent", true}, TagCase{0x0018, 0x0023, "MR Acquisition Type", true},
        TagCase{0x0018, 0x0085, "Imaged Nucleus", true}, TagCase{0x0020, 0x0011, "series number", true},
        TagCase{0x0020, 0x0012, "acquisition number", true}, TagCase{0x0020, 0x0013, "image number", true},
        TagCase{0x0020, 0x0020, "patient orientation", true}, TagCase{0x0020, 0x0010, "study id", false},
        TagCase{0x0008, 0x103E, "series description", false},
        // Table groups: anything else is unknown, also element 0000 and 4000 where not listed.
        TagCase{0x0002, 0x0004, "unknown", false}, TagCase{0x0028, 0x4000, "unknown", false},
        TagCase{0x0010, 0x0001, "unknown", false},
        // Group 4000 and 7FE0.
        TagCase{0x4000, 0x0000, "text", false}, TagCase{0x4000, 0x1234, "text", false},
        TagCase{0x7FE0, 0x0000, "pixel data", false}, TagCase{0x7FE0, 0x0010, "pixel data", false},
        TagCase{0x7FE0, 0x0020, "unknown", false},
        // Every other group.
        TagCase{0x0009, 0x0000, "group length", false}, TagCase{0x0000, 0x4000, "comments", false},
        TagCase{0x6000, 0x3000, "overlay", false}, TagCase{0x601E, 0x0010, "overlay", false},
        TagCase{0x601F, 0x0010, "unknown", false}, TagCase{0x6020, 0x0010, "unknown", false},
        TagCase{0x5FFE, 0x0010, "unknown", false}, TagCase{0x6001, 0x0000, "group length", false},
        TagCase{0x6002, 0x4000, "comments", false}, TagCase{0xFFFE, 0xE000, "unknown", false}));

}  // namespace
}  // namespace vistrel
