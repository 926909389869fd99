// Vistrel - picture viewer and organiser.
// The data elements that say what the pixel samples mean, gathered from the top level of a data
// set while its elements are listed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vistrel {

// One colour's palette lookup table: (0028,110x) descriptor and (0028,120x) data.
struct DicomPaletteTable {
  int entries = 0;        // descriptor value 0 means 65536
  int first_mapped = 0;   // the stored value that maps to entry 0
  int bits = 0;           // 8 or 16 bits per entry
  std::vector<std::uint16_t> data;  // one word per entry (or two packed 8-bit entries)
};

struct DicomPixelAttributes {
  int samples_per_pixel = 1;
  std::string photometric;  // trimmed; empty when the file does not say
  int planar_configuration = 0;
  int pixel_representation = 0;  // 1: two's complement samples
  int bits_allocated = 0;        // 0 when the file does not say
  int bits_stored = 0;
  int high_bit = -1;
  std::optional<long long> frames;  // (0028,0008), when given
  std::optional<double> window_center;  // the first of the file's windows
  std::optional<double> window_width;
  std::string voi_function;  // (0028,1056): LINEAR, LINEAR_EXACT or SIGMOID
  std::optional<double> rescale_slope;
  std::optional<double> rescale_intercept;
  std::array<DicomPaletteTable, 3> palette;  // red, green, blue
};

// True for the elements gathered into DicomPixelAttributes.
bool IsDicomPixelAttribute(std::uint16_t group, std::uint16_t element);

// Takes one element's value (already known to be one of the gathered elements). Numbers are in
// the data set's byte order; malformed text values leave the attribute unset.
void TakeDicomPixelAttribute(DicomPixelAttributes& attributes, std::uint16_t element, std::span<const std::uint8_t> value,
                             bool big_endian);

}  // namespace vistrel
