// Vistrel - picture viewer and organiser.
// Reads DICOM images (implicit or explicit VR data sets in either byte order, deflated data sets and
// compressed pixel data, optionally behind a 128-byte preamble and a file meta group) into a
// picture, listing every data element on the way.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/bitmap.h"
#include "formats/dicom/dicom_attributes.h"
#include "formats/dicom/dicom_transfer_syntax.h"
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
inline constexpr const char* kTransferSyntaxLine = "Transfer syntax: ";
inline constexpr const char* kFragmentNotItem = "The compressed pixel data hold no item at offset ";
inline constexpr const char* kFragmentPastEnd = "A compressed pixel data fragment runs past the end of the file at offset ";
inline constexpr const char* kNoPixelData = "The file holds no pixel data";
inline constexpr const char* kFewerFrames = "The pixel data hold fewer frames than the file names";
inline constexpr const char* kFrameOutOfRange = "The file has no frame ";
inline constexpr const char* kDecodeFailed = "The compressed pixel data cannot be decoded";
inline constexpr const char* kDecodedSize = "The decoded pixel data do not have the size the header gives";
inline constexpr const char* kSamplesPerPixel = "Unsupported samples per pixel: ";
inline constexpr const char* kPhotometric = "Unsupported photometric interpretation: ";
inline constexpr const char* kPixelHeader = "The pixel description (bits stored, high bit, pixel representation or planar configuration) is not valid";
inline constexpr const char* kFrameHeader = "A compressed frame declares another picture size than the header";
inline constexpr const char* kPalette = "The palette lookup tables are missing or damaged";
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
  DicomTransferSyntax transfer_syntax;
  bool big_endian = false;  // native samples are stored big endian
  bool pixel_words = false;  // the pixel data's value representation is OW (big endian: bytes swap in pairs)
  DicomPixelAttributes attributes;
  // Compressed pixel data: where each fragment's bytes lie in `buffer` (offset, size).
  bool encapsulated = false;
  std::vector<std::pair<std::size_t, std::size_t>> fragments;
};

struct DicomImage {
  Bitmap bitmap;  // 8 bits per pixel with a grey palette, or 24 bits for colour; empty when width or height is 0
  std::vector<std::string> listing;
  int frames = 1;  // frames in the file; `bitmap` shows the one asked for
};

// Step 1: finds the first element, lists every element up to the pixel data and collects the
// samples (or, for compressed pixel data, the fragments). The transfer syntax of the meta group
// decides the form of the data set; every form gives the same listing lines, followed by one line
// naming the transfer syntax unless it is implicit or explicit VR little endian. Sequences and
// items of undefined length are listed element by element. Throws DicomReadError for a file that is not DICOM, a transfer syntax that is not read
// (named in the message), an unsupported bits-allocated value, a value length that is unreadable
// or runs past the end of the data, and fragments that run past it.
DicomElements ParseDicomElements(std::vector<std::uint8_t> file);

// Step 2: with 2 bytes per sample, stretches the samples from their own minimum and maximum to
// 0..255 (a uniform image becomes all 0) and lists the range; afterwards one byte per sample.
void ScaleSamplesTo8Bit(DicomElements& elements);

// Step 3: the grey picture. `samples` holds one byte per pixel, row after row; pixels beyond its
// end are black.
Bitmap MakeGreyBitmap(int width, int height, std::span<const std::uint8_t> samples);

// The whole read over file contents already in memory (the first one copies them): for a plain
// grey file the three steps above; otherwise the samples are decompressed when they need it and
// given their meaning by RenderDicomFrame. `frame` (0-based) picks one frame of a multi-frame file.
DicomImage ReadDicomBytes(std::span<const std::uint8_t> file, int frame = 0);
DicomImage ReadDicomContents(std::vector<std::uint8_t> file, int frame = 0);

// Reads the named file (opened for reading only) and runs the read.
DicomImage ReadDicomFile(const std::string& path, int frame = 0);

// True when bytes 128 to 131 of the data are "DICM", the mark of a DICOM file whatever its name.
bool HasDicomMarker(std::span<const std::uint8_t> head);

}  // namespace vistrel
