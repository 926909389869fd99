// Vistrel - picture viewer and organiser.
#include "formats/dicom/dicom_attributes.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vistrel {

namespace {

// Turns raw element values into typed pixel attributes. The caller first asks whether a tag is one
// of the gathered elements, then hands over its value, which a switch on the element number routes
// to a parser: binary words in the data set's byte order, text reduced to its first value, or
// palette words. State is kept only in the caller's attribute structure, so elements may arrive in
// any order.
std::uint16_t Word(const std::uint8_t* p, bool big_endian) {
  return big_endian ? static_cast<std::uint16_t>((p[0] << 8) | p[1]) : static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The first of the backslash-separated values of a text element, blanks and NUL padding removed.
std::string FirstText(std::span<const std::uint8_t> value) {
  std::string text(value.begin(), value.end());
  text = text.substr(0, text.find('\\'));
  // The explicit length 2 puts the NUL into the set to strip; without it the literal would end
  // after the blank. A value of "40 \400" is cut at the backslash to "40 " and trimmed to "40".
  const auto first = text.find_first_not_of(" \0", 0, 2);
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \0", std::string::npos, 2);
  return text.substr(first, last - first + 1);
}

std::optional<double> FirstNumber(std::span<const std::uint8_t> value) {
  const std::string text = FirstText(value);
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  // strtod reports a range error only through errno and does not reset it on success, so an old
  // error would otherwise reject a good number.
  errno = 0;
  const double number = std::strtod(text.c_str(), &end);
  // The whole text must be consumed: "40mm" stops at the m and yields no value. "inf" and "nan" do
  // parse, and are turned away by isfinite.
  if (end != text.c_str() + text.size() || errno != 0 || !std::isfinite(number)) return std::nullopt;
  return number;
}

std::optional<long long> FirstInteger(std::span<const std::uint8_t> value) {
  const std::string text = FirstText(value);
  long long number = 0;
  const char* begin = text.c_str();
  // from_chars accepts a leading minus but not a plus, so the plus is stepped over here.
  if (!text.empty() && text[0] == '+') ++begin;
  const auto [end, ec] = std::from_chars(begin, text.c_str() + text.size(), number);
  if (text.empty() || ec != std::errc() || end != text.c_str() + text.size()) return std::nullopt;
  return number;
}

// The three words of a palette descriptor; the first mapped value is signed when the table
// says so by its value being read as US or SS: both are taken as unsigned here and the pixel
// representation decides later.
void TakeDescriptor(DicomPaletteTable& table, std::span<const std::uint8_t> value, bool big_endian) {
  // A descriptor shorter than three words leaves the table as it was.
  if (value.size() < 6) return;
  const int entries = Word(value.data(), big_endian);
  // 65536 does not fit in 16 bits, hence the 0 that stands for it.
  table.entries = entries == 0 ? 65536 : entries;
  table.first_mapped = Word(value.data() + 2, big_endian);
  table.bits = Word(value.data() + 4, big_endian);
}

void TakeTableData(DicomPaletteTable& table, std::span<const std::uint8_t> value, bool big_endian) {
  // Rounds down, so an odd last byte is dropped: 7 bytes give 3 words.
  table.data.resize(value.size() / 2);
  for (std::size_t i = 0; i < table.data.size(); ++i) table.data[i] = Word(value.data() + 2 * i, big_endian);
}

}  // namespace

bool IsDicomPixelAttribute(std::uint16_t group, std::uint16_t element) {
  if (group != 0x0028) return false;
  // Keep this list equal to the cases in TakeDicomPixelAttribute, which silently ignores an
  // element it has no case for.
  switch (element) {
    case 0x0002: case 0x0004: case 0x0006: case 0x0008: case 0x0100: case 0x0101: case 0x0102: case 0x0103:
    case 0x1050: case 0x1051: case 0x1052: case 0x1053: case 0x1056:
    case 0x1101: case 0x1102: case 0x1103: case 0x1201: case 0x1202: case 0x1203:
      return true;
    default:
      return false;
  }
}

void TakeDicomPixelAttribute(DicomPixelAttributes& a, std::uint16_t element, std::span<const std::uint8_t> value,
                             bool big_endian) {
  // Word attributes keep their earlier value when fewer than two bytes arrive, while the text and
  // optional ones are overwritten, even with empty.
  const bool word = value.size() >= 2;
  const int number = word ? Word(value.data(), big_endian) : 0;
  switch (element) {
    case 0x0002: if (word) a.samples_per_pixel = number; break;
    case 0x0004: a.photometric = FirstText(value); break;
    case 0x0006: if (word) a.planar_configuration = number; break;
    case 0x0008: a.frames = FirstInteger(value); break;
    case 0x0100: if (word) a.bits_allocated = number; break;
    case 0x0101: if (word) a.bits_stored = number; break;
    case 0x0102: if (word) a.high_bit = number; break;
    case 0x0103: if (word) a.pixel_representation = number; break;
    case 0x1050: a.window_center = FirstNumber(value); break;
    case 0x1051: a.window_width = FirstNumber(value); break;
    case 0x1052: a.rescale_intercept = FirstNumber(value); break;
    case 0x1053: a.rescale_slope = FirstNumber(value); break;
    case 0x1056: a.voi_function = FirstText(value); break;
    // The element number picks the colour: 0x1102 - 0x1101 = 1, the green table.
    case 0x1101: case 0x1102: case 0x1103: TakeDescriptor(a.palette[element - 0x1101], value, big_endian); break;
    case 0x1201: case 0x1202: case 0x1203: TakeTableData(a.palette[element - 0x1201], value, big_endian); break;
    default: break;
  }
}

}  // namespace vistrel
