// Vistrel - picture viewer and organiser.
// Reads DICOM images (implicit or explicit VR little-endian data sets, optionally behind a 128-byte
// preamble and a file meta group) into an 8-bit grey bitmap, listing every data element on the way.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/bitmap.h"
#include "util/error.h"

namespace vistrel {

namespace dicom_msg {
inline constexpr const char* kNotDicom = "Not a DICOM file";
inline constexpr const char* kBitsAllocated = "Unsupported bits allocated: ";
inline constexpr const char* kLengthUnreadable = "The file ends inside the data element at offset ";
inline constexpr const char* kLengthUndefined = "Undefined value length in the data element at offset ";
inline constexpr const char* kLengthPastEnd = "The value runs past the end of the file in the data element at offset ";
inline constexpr const char* kTransferSyntax = "The transfer syntax ";
inline constexpr const char* kNotSupported = " is not supported";
}  // namespace dicom_msg

// A failed read. Carries the listing lines produced before the failure, so that a caller can
// still show how far the header made sense.
class DicomReadError : public Error {
 public:
  DicomReadError(ErrorCode code, const std::string& message, std::vector<std::string> listing)
      : Error(code, message), listing_(std::move(listing)) {}
  const std::vector<std::string>& listing() const { return listing_; }

 private:
  std::vector<std::string> listing_;
};

// What the element walk found.
struct DicomElements {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  int bytes_per_sample = 1;
  bool pixel_data_found = false;
  // The samples the file holds: width x height x bytes_per_sample bytes, fewer when the file is
  // cut short (the missing samples become black in the picture). They stay inside the file
  // contents, which the walk takes over, so that a large image is not copied.
  std::vector<std::uint8_t> buffer;
  std::size_t samples_offset = 0;
  std::size_t samples_size = 0;
  std::span<const std::uint8_t> samples() const { return {buffer.data() + samples_offset, samples_size}; }
  std::vector<std::string> listing;
};

struct DicomImage {
  Bitmap bitmap;  // 8 bits per pixel, grey palette; empty when width or height is 0
  std::vector<std::string> listing;
};

// Step 1: finds the first element, lists every element up to the pixel data and collects the
// samples. The transfer syntax of the meta group decides the form of the data set: implicit VR
// little endian (the default) or explicit VR little endian, both giving the same listing lines.
// Throws DicomReadError for a file that is not DICOM, any other transfer syntax (compressed,
// deflated, big endian: named in the message), an unsupported bits-allocated value, and a value
// length that is unreadable, undefined or runs past the end of the data.
DicomElements ParseDicomElements(std::vector<std::uint8_t> file);

// Step 2: with 2 bytes per sample, stretches the samples from their own minimum and maximum to
// 0..255 (a uniform image becomes all 0) and lists the range; afterwards one byte per sample.
void ScaleSamplesTo8Bit(DicomElements& elements);

// Step 3: the grey picture. `samples` holds one byte per pixel, row after row; pixels beyond its
// end are black.
Bitmap MakeGreyBitmap(int width, int height, std::span<const std::uint8_t> samples);

// The three steps over file contents already in memory (the first one copies them).
DicomImage ReadDicomBytes(std::span<const std::uint8_t> file);
DicomImage ReadDicomContents(std::vector<std::uint8_t> file);

// Reads the named file (opened for reading only) and runs the three steps.
DicomImage ReadDicomFile(const std::string& path);

}  // namespace vistrel
