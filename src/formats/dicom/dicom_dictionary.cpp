// Vistrel - picture viewer and organiser.
#include "formats/dicom/dicom_dictionary.h"

#include <algorithm>
#include <iterator>

namespace vistrel {

namespace {

// Maps a DICOM tag to a short description and a text flag. Known tags sit in a constant table
// ordered by a 32-bit key built from group and element, and the lookup bisects it with the same
// key. A tag without a row falls through to rules on its group and element, so every lookup gets
// an answer, with the flag off unless a row sets it. The order is checked at build time and
// nothing changes at run time, so lookups need no setup or locking.
struct TagRow {
  std::uint16_t group;
  std::uint16_t element;
  const char* description;
  bool text_mode;
};

// Makes the flagged rows stand out in a column that otherwise reads false.
constexpr bool kText = true;

// Sorted by group, then element (checked below), so lookups can bisect.
constexpr TagRow kTags[] = {
    {0x0002, 0x0000, "file meta elements group len", false},
    {0x0002, 0x0001, "file meta info version", false},
    {0x0002, 0x0002, "media storage SOP class uid", false},
    {0x0002, 0x0003, "media storage SOP inst uid", false},
    {0x0002, 0x0010, "transfer syntax uid", false},
    {0x0002, 0x0012, "implementation class uid", false},
    {0x0002, 0x0013, "implementation version name", false},
    {0x0002, 0x0016, "source app entity title", false},
    {0x0002, 0x0100, "private info creator uid", false},
    {0x0002, 0x0102, "private info", false},
    {0x0008, 0x0000, "identifying group", false},
    {0x0008, 0x0001, "length to end", false},
    {0x0008, 0x0008, "image type", false},
    {0x0008, 0x0010, "recognition code", false},
    {0x0008, 0x0016, "SOP Class UID", false},
    {0x0008, 0x0018, "SOP Instance UID", false},
    {0x0008, 0x0020, "study date", false},
    {0x0008, 0x0021, "series date", false},
    {0x0008, 0x0022, "acquisition date", false},
    {0x0008, 0x0023, "image date", false},
    {0x0008, 0x0030, "study time", false},
    {0x0008, 0x0031, "series time", false},
    {0x0008, 0x0032, "acquisition time", false},
    {0x0008, 0x0033, "image time", false},
    {0x0008, 0x0040, "data set type", false},
    {0x0008, 0x0041, "data set subtype", false},
    {0x0008, 0x0050, "accession number", false},
    {0x0008, 0x0060, "modality", kText},
    {0x0008, 0x0070, "manufacturer", false},
    {0x0008, 0x0080, "institution name", false},
    {0x0008, 0x0090, "referring physician's name", false},
    {0x0008, 0x1010, "station name", false},
    {0x0008, 0x1030, "study description", false},
    {0x0008, 0x103E, "series description", false},
    {0x0008, 0x1040, "institutional dept. name", false},
    {0x0008, 0x1060, "name phys(s) read stdy", false},
    {0x0008, 0x1070, "operator's name", kText},
    {0x0008, 0x1090, "manufacturer's model name", false},
    {0x0010, 0x0000, "patient group", false},
    {0x0010, 0x0010, "patient name", kText},
    {0x0010, 0x0020, "patient ID", false},
    {0x0010, 0x0030, "patient date of birth", false},
    {0x0010, 0x0040, "patient sex", kText},
    {0x0010, 0x1010, "patient age", false},
    {0x0010, 0x1030, "patient weight", false},
    {0x0010, 0x21B0, "additional patient history", false},
    {0x0018, 0x0000, "acquisition group", false},
    {0x0018, 0x0010, "contrast/bolus agent", kText},
    {0x0018, 0x0020, "scanning sequence", false},
    {0x0018, 0x0021, "Sequence Variant", false},
    {0x0018, 0x0022, "Scan Options", false},
    {0x0018, 0x0023, "MR Acquisition Type", kText},
    {0x0018, 0x0024, "Sequence Name", false},
    {0x0018, 0x0025, "Angio Flag", false},
    {0x0018, 0x0030, "radionuclide", false},
    {0x0018, 0x0050, "slice thickness", false},
    {0x0018, 0x0080, "repetition time", false},
    {0x0018, 0x0081, "echo time", false},
    {0x0018, 0x0082, "inversion time", false},
    {0x0018, 0x0083, "Number of Averages", false},
    {0x0018, 0x0084, "Imaging Frequency", false},
    {0x0018, 0x0085, "Imaged Nucleus", kText},
    {0x0018, 0x0086, "Echo Number", false},
    {0x0018, 0x0087, "Magnetic Field Strength", false},
    {0x0018, 0x0088, "Spacing Between Slices", false},
    {0x0018, 0x0091, "Echo Train Length", false},
    {0x0018, 0x0095, "Pixel Bandwidth", false},
    {0x0018, 0x1020, "software version", false},
    {0x0018, 0x1030, "protocol name", false},
    {0x0018, 0x1088, "Heart Rate", false},
    {0x0018, 0x1090, "Cardiac Number of Images", false},
    {0x0018, 0x1094, "Trigger Window", false},
    {0x0018, 0x1100, "Reconstruction Diameter", false},
    {0x0018, 0x1120, "gantry tilt", false},
    {0x0018, 0x1250, "Receiving Coil", false},
    {0x0018, 0x1251, "Transmitting Coil", false},
    {0x0018, 0x1310, "Acquisition Matrix", false},
    {0x0018, 0x1314, "Flip Angle", false},
    {0x0018, 0x1316, "SAR", false},
    {0x0018, 0x5100, "Patient Position", false},
    {0x0020, 0x0000, "relationship group", false},
    {0x0020, 0x000D, "Study Instance UID", false},
    {0x0020, 0x000E, "Series Instance UID", false},
    {0x0020, 0x0010, "study id", false},
    {0x0020, 0x0011, "series number", kText},
    {0x0020, 0x0012, "acquisition number", kText},
    {0x0020, 0x0013, "image number", kText},
    {0x0020, 0x0020, "patient orientation", kText},
    {0x0020, 0x0030, "image position", false},
    {0x0020, 0x0032, "Image Position Patient", false},
    {0x0020, 0x0035, "image orientation", false},
    {0x0020, 0x0037, "Image Orientation (Patient)", false},
    {0x0020, 0x0050, "location", false},
    {0x0020, 0x0052, "Frame of Reference UID", false},
    {0x0020, 0x0060, "Laterality", false},
    {0x0020, 0x1002, "images in acquisition", false},
    {0x0020, 0x1040, "position reference", false},
    {0x0020, 0x1041, "slice location", false},
    {0x0020, 0x3401, "modifying device id", false},
    {0x0020, 0x3402, "modified image id", false},
    {0x0020, 0x3403, "modified image date", false},
    {0x0020, 0x3404, "modifying device mfg.", false},
    {0x0020, 0x3405, "modified image time", false},
    {0x0020, 0x3406, "modified image desc.", false},
    {0x0020, 0x5000, "original image id", false},
    {0x0028, 0x0000, "image presentation group", false},
    {0x0028, 0x0002, "samples per pixel", false},
    {0x0028, 0x0004, "Photometric Interpretation", false},
    {0x0028, 0x0005, "image dimensions", false},
    {0x0028, 0x0010, "rows", false},
    {0x0028, 0x0011, "columns", false},
    {0x0028, 0x0030, "pixel size", false},
    {0x0028, 0x0050, "manipulated image", false},
    {0x0028, 0x0100, "bits allocated", false},
    {0x0028, 0x0101, "bits stored", false},
    {0x0028, 0x0102, "high bit", false},
    {0x0028, 0x0103, "pixel representation", false},
    {0x0028, 0x1050, "window center", false},
    {0x0028, 0x1051, "window width", false},
    {0x0028, 0x1052, "rescale intercept", false},
    {0x0028, 0x1053, "rescale slope", false},
};

// With the group in the high half, comparing keys as integers compares groups first and elements
// second: (0x0020, 0x5000) becomes 0x00205000, below 0x00280000 for (0x0028, 0x0000). The cast
// comes before the shift because a 16-bit value would otherwise be promoted to signed int, where a
// group of 0x8000 or more reaches the sign bit.
constexpr std::uint32_t Key(std::uint16_t group, std::uint16_t element) {
  return (static_cast<std::uint32_t>(group) << 16) | element;
}

// Compares each row with the one before it, hence the start at 1. Equal keys count as unsorted
// too, so listing a tag twice also fails the build.
constexpr bool TableIsSorted() {
  for (std::size_t i = 1; i < std::size(kTags); ++i)
    if (Key(kTags[i - 1].group, kTags[i - 1].element) >= Key(kTags[i].group, kTags[i].element)) return false;
  return true;
}
// A misplaced row would not crash the search but make it miss tags that are in the table. With
// (0x0010, 0x0020) put before (0x0010, 0x0010), for example, 0x00100020 >= 0x00100010 stops the
// build here.
static_assert(TableIsSorted(), "kTags must be sorted by tag for the binary search");

// Groups whose elements not in the table are simply "unknown".
bool IsTableGroup(std::uint16_t group) {
  switch (group) {
    // These are the groups that have rows in kTags. When rows of a new group are added, add the
    // group here as well, or its unlisted elements still get the general "group length" and
    // "comments" answers.
    case 0x0002: case 0x0008: case 0x0010: case 0x0018: case 0x0020: case 0x0028: return true;
    default: return false;
  }
}

}  // namespace

// An exact row wins; after that the first matching rule answers, so the order of the tests below
// is part of the result.
DicomTagInfo LookupDicomTag(std::uint16_t group, std::uint16_t element) {
  const std::uint32_t key = Key(group, element);
  // Finds the first row whose key is not below the wanted one. The comparison takes a row on the
  // left and a plain key on the right, so no dummy row has to be built for the search.
  const auto* row = std::lower_bound(std::begin(kTags), std::end(kTags), key,
                                     [](const TagRow& r, std::uint32_t k) { return Key(r.group, r.element) < k; });
  // For an absent tag the search lands on the next higher row, so the key must be compared again:
  // (0x0008, 0x0009) lands on (0x0008, 0x0010). A tag above the last row gives the end, which must
  // be ruled out before the row is read.
  if (row != std::end(kTags) && Key(row->group, row->element) == key) return {row->description, row->text_mode};

  // Must precede the general rules on elements: (0x0010, 0x4000) is "unknown" here and would
  // become "comments" further down.
  if (IsTableGroup(group)) return {"unknown", false};
  // Covers the whole group, element 0x0000 included, which the "group length" rule would otherwise
  // claim.
  if (group == 0x4000) return {"text", false};
  // Element 0x0000 of this group is also reported as "pixel data", so this too has to come before
  // the "group length" rule.
  if (group == 0x7FE0) return {(element == 0x0000 || element == 0x0010) ? "pixel data" : "unknown", false};
  if (element == 0x0000) return {"group length", false};
  // Comes before the overlay test, so (0x6000, 0x4000) is "comments" and not "overlay".
  if (element == 0x4000) return {"comments", false};
  // Overlays use the sixteen even groups 0x6000 to 0x601E: 0x6002 is one, while the odd 0x6001 and
  // the out-of-range 0x6020 end as "unknown".
  const bool overlay_group = group >= 0x6000 && group <= 0x601E && group % 2 == 0;
  return {overlay_group ? "overlay" : "unknown", false};
}

}  // namespace vistrel
