// Vistrel - picture viewer and organiser.
// The transfer syntaxes the DICOM reader knows: how the data set after the file meta group is
// written and whether the pixel data are compressed.
#pragma once

#include <string>

namespace vistrel {

enum class DicomEncoding {
  ImplicitLittle,  // implicit VR little endian (also when a file has no meta group)
  ExplicitLittle,
  ExplicitBig,
  Deflated,      // explicit VR little endian behind a raw deflate stream
  Encapsulated,  // explicit VR little endian, pixel data in compressed fragments
  Unsupported,
};

struct DicomTransferSyntax {
  std::string uid;
  std::string name;  // e.g. "JPEG Lossless, first-order prediction (1.2.840.10008.1.2.4.70)"
  DicomEncoding encoding = DicomEncoding::ImplicitLittle;
};

// The syntax of a (0002,0010) value with its padding removed; an empty UID is the default
// implicit VR little endian.
DicomTransferSyntax LookupTransferSyntax(const std::string& uid);

}  // namespace vistrel
