// Vistrel - picture viewer and organiser.
#include "formats/dicom/dicom_transfer_syntax.h"

namespace vistrel {

namespace {

// Turns a transfer syntax UID into a display name and the form in which the data set is written,
// by an exact match against a fixed table. A UID with no row still gets a result, marked
// Unsupported and with a name fit for a message, so the lookup itself never reports failure.
struct SyntaxRow {
  const char* uid;
  const char* name;
  DicomEncoding encoding;
};

// LookupTransferSyntax takes the first row as the default for an empty UID, so that row has to
// stay on top.
constexpr SyntaxRow kSyntaxes[] = {
    {"1.2.840.10008.1.2", "Implicit VR Little Endian", DicomEncoding::ImplicitLittle},
    {"1.2.840.10008.1.2.1", "Explicit VR Little Endian", DicomEncoding::ExplicitLittle},
    {"1.2.840.10008.1.2.2", "Explicit VR Big Endian", DicomEncoding::ExplicitBig},
    {"1.2.840.10008.1.2.1.99", "Deflated Explicit VR Little Endian", DicomEncoding::Deflated},
    {"1.2.840.10008.1.2.5", "RLE Lossless", DicomEncoding::Encapsulated},
    {"1.2.840.10008.1.2.4.50", "JPEG Baseline", DicomEncoding::Encapsulated},
    {"1.2.840.10008.1.2.4.51", "JPEG Extended", DicomEncoding::Encapsulated},
    {"1.2.840.10008.1.2.4.57", "JPEG Lossless", DicomEncoding::Encapsulated},
    {"1.2.840.10008.1.2.4.70", "JPEG Lossless, first-order prediction", DicomEncoding::Encapsulated},
    {"1.2.840.10008.1.2.4.80", "JPEG-LS Lossless", DicomEncoding::Encapsulated},
    {"1.2.840.10008.1.2.4.81", "JPEG-LS Near-Lossless", DicomEncoding::Encapsulated},
    {"1.2.840.10008.1.2.4.90", "JPEG 2000 Lossless", DicomEncoding::Encapsulated},
    {"1.2.840.10008.1.2.4.91", "JPEG 2000", DicomEncoding::Encapsulated},
};

}  // namespace

DicomTransferSyntax LookupTransferSyntax(const std::string& uid) {
  const std::string key = uid.empty() ? kSyntaxes[0].uid : uid;
  for (const SyntaxRow& row : kSyntaxes)
    if (key == row.uid) return {key, std::string(row.name) + " (" + key + ")", row.encoding};
  // Tested after the table, because the listed JPEG rows share this prefix. For example
  // 1.2.840.10008.1.2.4.100 has no row and is named "compressed (1.2.840.10008.1.2.4.100)".
  if (key.rfind("1.2.840.10008.1.2.4.", 0) == 0) return {key, "compressed (" + key + ")", DicomEncoding::Unsupported};
  return {key, key, DicomEncoding::Unsupported};
}

}  // namespace vistrel
