// Vistrel - picture viewer and organiser.
#include "formats/dicom/dicom_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/dicom/dicom_reader.h"
#include "util/error.h"
#include "util/little_endian.h"

namespace vistrel {

namespace {

// Where the stored bits sit in an allocated sample and whether they carry a sign.
struct StoredBits {
  // Number of significant bits, 1 up to the allocated 8 or 16.
  int bits = 8;
  // Distance of the lowest stored bit from bit 0.
  int shift = 0;
  bool is_signed = false;
};

// Header values that do not fit the sample are replaced: a bad bit count by all allocated bits, a
// bad high bit by bits - 1. So shift + bits never exceeds the allocated size. 12 bits in 16 with
// high bit 11 give shift 0, with high bit 15 shift 4.
StoredBits StoredBitsOf(const DicomPixelAttributes& a, int bytes_per_sample) {
  const int allocated = bytes_per_sample * 8;
  StoredBits s;
  s.bits = a.bits_stored > 0 && a.bits_stored <= allocated ? a.bits_stored : allocated;
  const int high = a.high_bit >= s.bits - 1 && a.high_bit < allocated ? a.high_bit : s.bits - 1;
  s.shift = high + 1 - s.bits;
  s.is_signed = a.pixel_representation == 1;
  return s;
}

// Bits outside the stored field are masked off before the sign is looked at, since they may hold
// other data. With 12 signed bits, 0x0FFF becomes 4095 - 4096 = -1.
int StoredValue(std::uint32_t raw, const StoredBits& s) {
  const std::uint32_t mask = (std::uint32_t{1} << s.bits) - 1;
  const std::uint32_t v = (raw >> s.shift) & mask;
  if (s.is_signed && (v >> (s.bits - 1)) != 0) return static_cast<int>(v) - (1 << s.bits);
  return static_cast<int>(v);
}

// Does no bounds check: callers must keep `index` below the number of whole samples. Any size but
// 1 is read as two bytes.
std::uint32_t RawSample(std::span<const std::uint8_t> samples, std::size_t index, int bytes_per_sample) {
  if (bytes_per_sample == 1) return samples[index];
  return Le16(samples.data() + 2 * index);
}

// Rounds before clamping, so 254.6 gives 255 and -0.3 gives 0.
std::uint8_t Clamp8(double v) { return static_cast<std::uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0)); }

// The window applied to one rescaled value, 0..255 before rounding.
double ApplyWindow(double m, double centre, double width, const std::string& function) {
  // The centre maps to 127.5 and the ends are approached but not cut off: with centre 100 and
  // width 200, m = 200 gives about 224.6.
  if (function == "SIGMOID") return 255.0 / (1.0 + std::exp(-4.0 * (m - centre) / width));
  if (function == "LINEAR_EXACT") {
    // Centre 100 and width 200 ramp from 0 to 200, so m = 50 gives 63.75.
    if (m <= centre - width / 2) return 0;
    if (m > centre + width / 2) return 255;
    return ((m - centre) / width + 0.5) * 255.0;
  }
  if (width < 1) width = 1;  // LINEAR needs a width of at least 1
  // Centre 128 and width 256 give low 0 and high 255, which leaves 8-bit values as they are. At
  // width 1 both edges meet at centre - 0.5 and the window becomes a step, with no ramp to divide
  // by width - 1.
  const double low = centre - 0.5 - (width - 1) / 2;
  const double high = centre - 0.5 + (width - 1) / 2;
  if (m <= low) return 0;
  if (m > high) return 255;
  if (width == 1) return 255;
  return ((m - (centre - 0.5)) / (width - 1) + 0.5) * 255.0;
}

// A window counts only when centre and width are both present and the width suits its function;
// otherwise the picture is treated as having none. Names other than LINEAR_EXACT and SIGMOID
// follow the LINEAR rule.
bool HasWindow(const DicomPixelAttributes& a) {
  if (!a.window_center || !a.window_width) return false;
  return a.voi_function == "LINEAR_EXACT" || a.voi_function == "SIGMOID" ? *a.window_width > 0 : *a.window_width >= 1;
}

// Grey levels for every stored value from `low` to `high`, then looked up per pixel.
std::vector<std::uint8_t> GreyLevels(const DicomPixelAttributes& a, int bytes_per_sample, const StoredBits& s,
                                     std::span<const std::uint8_t> samples, std::size_t count,
                                     std::vector<std::string>& listing, int& low_out) {
  // The table covers every value StoredValue can return, so the lookup needs no range check: 12
  // signed bits give -2048..2047, 4096 entries. The caller subtracts `low_out` to get the index.
  const int low = s.is_signed ? -(1 << (s.bits - 1)) : 0;
  const int high = s.is_signed ? (1 << (s.bits - 1)) - 1 : (1 << s.bits) - 1;
  std::vector<std::uint8_t> levels(static_cast<std::size_t>(high - low) + 1, 0);
  low_out = low;
  const double slope = a.rescale_slope.value_or(1.0);
  const double intercept = a.rescale_intercept.value_or(0.0);
  // Rescale comes before the window, because centre and width are given in rescaled units.
  if (HasWindow(a)) {
    for (int v = low; v <= high; ++v)
      levels[static_cast<std::size_t>(v - low)] =
          Clamp8(ApplyWindow(v * slope + intercept, *a.window_center, *a.window_width, a.voi_function));
  } else if (bytes_per_sample == 1) {
    // For signed samples this shifts -128 to 0 and 0 to 128.
    for (int v = low; v <= high; ++v) levels[static_cast<std::size_t>(v - low)] = static_cast<std::uint8_t>(v - low);
  } else {
    // The plain rule: the samples' own range stretched over 0..255, listed as it lists it.
    int min = high;
    // Both start at the opposite end of the range, so the first sample sets them.
    int max = low;
    for (std::size_t i = 0; i < count; ++i) {
      const int v = StoredValue(RawSample(samples, i, bytes_per_sample), s);
      min = std::min(min, v);
      max = std::max(max, v);
    }
    // Without samples min would still be above max, so nothing is listed and the unused table
    // stays 0.
    if (count == 0) return levels;
    listing.push_back("");
    listing.push_back("Pixel value range: min= " + std::to_string(min) + ", max= " + std::to_string(max));
    listing.push_back("");
    // A falling rescale turns the picture over, as MONOCHROME1 does; the stretch then runs from
    // the top of the range down.
    const bool invert = (a.photometric == "MONOCHROME1") != (slope < 0);
    // Min 100 and max 300 take 150 to 50 * 255 / 200 = 63.75, cut to 63; inverted, it is 150 * 255
    // / 200, cut to 191. Entries outside min..max stay 0, as no pixel has those values.
    if (max > min) {
      for (int v = min; v <= max; ++v)
        levels[static_cast<std::size_t>(v - low)] = static_cast<std::uint8_t>(
            std::trunc(static_cast<long double>(static_cast<long long>(invert ? max - v : v - min) * 255) /
                       static_cast<long double>(max - min)));
    } else if (invert) {
      // A frame of one single value has no range to stretch: it is black, or white when inverted.
      std::fill(levels.begin(), levels.end(), std::uint8_t{255});
    }
    listing.push_back("");
    listing.push_back("Scaled 16-bit data to 8-bit data.");
    listing.push_back("");
    // Returns here because the stretch already includes the inversion; the step below would undo
    // it.
    return levels;
  }
  // Two inversions cancel out. With a window the slope has already acted through the rescale, so
  // only MONOCHROME1 counts then.
  const bool invert = (a.photometric == "MONOCHROME1") != (!HasWindow(a) && slope < 0);
  if (invert)
    for (std::uint8_t& level : levels) level = static_cast<std::uint8_t>(255 - level);
  return levels;
}

Bitmap RenderGrey(const DicomPixelAttributes& a, int width, int height, int bytes_per_sample,
                  std::span<const std::uint8_t> samples, std::vector<std::string>& listing) {
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Samples beyond the picture are left out, so they cannot widen the min..max range. When there
  // are too few, MakeGreyBitmap fills the rest with 0.
  const std::size_t count = std::min(pixels, samples.size() / static_cast<std::size_t>(bytes_per_sample));
  const StoredBits s = StoredBitsOf(a, bytes_per_sample);
  int low = 0;
  const std::vector<std::uint8_t> levels = GreyLevels(a, bytes_per_sample, s, samples, count, listing, low);
  std::vector<std::uint8_t> grey(count);
  for (std::size_t i = 0; i < count; ++i)
    grey[i] = levels[static_cast<std::size_t>(StoredValue(RawSample(samples, i, bytes_per_sample), s) - low)];
  return MakeGreyBitmap(width, height, grey);
}

// One 8-bit colour component of a palette table for a stored value.
std::uint8_t PaletteComponent(const DicomPaletteTable& t, int value, bool is_signed) {
  // For signed pixels the first mapped value is signed too: 0xFFF0 means -16.
  const int first = is_signed ? static_cast<std::int16_t>(t.first_mapped) : t.first_mapped;
  // Values before the table take its first entry and values past it the last. The clamp needs
  // entries > 0, which CheckPalette ensures.
  const int index = std::clamp(value - first, 0, t.entries - 1);
  std::uint16_t word = 0;
  // The amount of data tells the layout: at least one word per entry means unpacked, less means
  // two entries to a word.
  if (t.data.size() >= static_cast<std::size_t>(t.entries)) {
    word = t.data[static_cast<std::size_t>(index)];
  } else {
    // 8-bit entries packed two to a word, low byte first.
    const std::uint16_t pair = t.data[static_cast<std::size_t>(index) / 2];
    // Entry 5 is the high byte of word 2, entry 4 its low byte.
    return static_cast<std::uint8_t>(index % 2 ? pair >> 8 : pair & 0xFF);
  }
  // An 8-bit entry in a word of its own may sit in either byte: 0x0080 and 0x8000 both give 0x80.
  if (t.bits <= 8) return static_cast<std::uint8_t>(word > 0xFF ? word >> 8 : word);
  return static_cast<std::uint8_t>(word >> 8);
}

// PaletteComponent indexes the table without checks and relies on this test. 256 entries need 256
// words, or 128 when they are 8-bit and packed.
void CheckPalette(const DicomPaletteTable& t) {
  const bool sized = t.entries > 0 && (t.data.size() >= static_cast<std::size_t>(t.entries) ||
                                       (t.bits <= 8 && t.data.size() * 2 >= static_cast<std::size_t>(t.entries)));
  if (!sized || t.data.empty()) throw Error(ErrorCode::Corrupt, dicom_msg::kPalette);
}

// 24-bit rows hold blue first, so the order is turned round here.
void PutRgb(Bitmap& bitmap, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::uint8_t* p = bitmap.row(y) + 3 * static_cast<std::size_t>(x);
  p[0] = b;
  p[1] = g;
  p[2] = r;
}

Bitmap RenderPalette(const DicomPixelAttributes& a, int width, int height, int bytes_per_sample,
                     std::span<const std::uint8_t> samples) {
  // All three tables are checked before the first lookup.
  for (const DicomPaletteTable& t : a.palette) CheckPalette(t);
  Bitmap bitmap(width, height, PixelFormat::k24);
  const StoredBits s = StoredBitsOf(a, bytes_per_sample);
  const std::size_t count = samples.size() / static_cast<std::size_t>(bytes_per_sample);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
      if (i >= count) {
        PutRgb(bitmap, x, y, 0, 0, 0);
        continue;
      }
      const int v = StoredValue(RawSample(samples, i, bytes_per_sample), s);
      PutRgb(bitmap, x, y, PaletteComponent(a.palette[0], v, s.is_signed), PaletteComponent(a.palette[1], v, s.is_signed),
             PaletteComponent(a.palette[2], v, s.is_signed));
    }
  }
  return bitmap;
}

// Says how the three components are found and whether they still need converting to RGB.
enum class ColourModel { Rgb, YbrFull, YbrFull422Native };

Bitmap RenderColour(const DicomPixelAttributes& a, ColourModel model, int width, int height, int bytes_per_sample,
                    std::span<const std::uint8_t> samples) {
  Bitmap bitmap(width, height, PixelFormat::k24);
  const StoredBits s = StoredBitsOf(a, bytes_per_sample);
  const int down = std::max(0, s.bits - 8);  // 16-bit colour keeps its top 8 stored bits
  const std::size_t count = samples.size() / static_cast<std::size_t>(bytes_per_sample);
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Returns -1 for a sample past the end of the data; real components are never negative, so the
  // two cannot be confused.
  auto component = [&](std::size_t index) -> int {
    if (index >= count) return -1;
    const int v = StoredValue(RawSample(samples, index, bytes_per_sample), s);
    // Signed components move up by half their range, then drop to 8 bits: with 12 stored bits,
    // 4095 >> 4 gives 255.
    return std::clamp(s.is_signed ? v + (1 << (s.bits - 1)) : v, 0, (1 << s.bits) - 1) >> down;
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
      int c0, c1, c2;
      if (model == ColourModel::YbrFull422Native) {
        // Y1 Y2 Cb Cr for each pair of pixels along a row.
        const std::size_t pair = i / 2 * 4;
        // Pixel 5 belongs to the group starting at 8: its luma is at 9, the shared Cb at 10 and Cr
        // at 11.
        c0 = component(pair + i % 2);
        c1 = component(pair + 2);
        c2 = component(pair + 3);
      } else if (a.planar_configuration == 1) {
        // Three whole planes follow one another, each `pixels` samples long.
        c0 = component(i);
        c1 = component(pixels + i);
        c2 = component(2 * pixels + i);
      } else {
        c0 = component(3 * i);
        c1 = component(3 * i + 1);
        c2 = component(3 * i + 2);
      }
      // One missing component blanks the whole pixel, since the other two alone would give a false
      // colour.
      if (c0 < 0 || c1 < 0 || c2 < 0) {
        PutRgb(bitmap, x, y, 0, 0, 0);
        continue;
      }
      if (model == ColourModel::Rgb) {
        PutRgb(bitmap, x, y, static_cast<std::uint8_t>(c0), static_cast<std::uint8_t>(c1), static_cast<std::uint8_t>(c2));
        continue;
      }
      // Full-range YCbCr as JPEG writes it.
      const double luma = c0;
      // Chroma is centred on 128, so 128 in both leaves r = g = b = luma. Strong chroma
      // overshoots, as in 255 + 1.402 * 127 = 433, hence the clamp.
      const double cb = c1 - 128.0;
      const double cr = c2 - 128.0;
      PutRgb(bitmap, x, y, Clamp8(luma + 1.402 * cr), Clamp8(luma - 0.344136 * cb - 0.714136 * cr),
             Clamp8(luma + 1.772 * cb));
    }
  }
  return bitmap;
}

}  // namespace

std::uint64_t DicomNativeFrameBytes(const DicomPixelAttributes& a, int width, int height, int bytes_per_sample) {
  // Widened before multiplying, because 65535 x 65535 times samples and bytes does not fit in 32
  // bits.
  const std::uint64_t pixels = std::uint64_t{static_cast<std::uint32_t>(width)} * static_cast<std::uint32_t>(height);
  // Four samples, two luma and two chroma, serve two pixels, hence two per pixel.
  if (a.samples_per_pixel == 3 && a.photometric == "YBR_FULL_422") return pixels * 2 * static_cast<std::uint64_t>(bytes_per_sample);
  return pixels * static_cast<std::uint64_t>(std::max(1, a.samples_per_pixel)) * static_cast<std::uint64_t>(bytes_per_sample);
}

// ReadDicomContents sends frames that pass to ScaleSamplesTo8Bit, which works on raw samples and
// knows no sign, shift or window. A high bit below the top is accepted, as StoredBitsOf would use
// shift 0 for it anyway when all bits are stored.
bool IsPlainGreyFrame(const DicomPixelAttributes& a, int bytes_per_sample) {
  return a.samples_per_pixel == 1 && (a.photometric.empty() || a.photometric == "MONOCHROME2") &&
         a.pixel_representation == 0 && !HasWindow(a) && a.rescale_slope.value_or(1.0) == 1.0 &&
         a.rescale_intercept.value_or(0.0) == 0.0 &&
         (a.bits_stored == 0 || a.bits_stored >= bytes_per_sample * 8) && a.high_bit <= bytes_per_sample * 8 - 1;
}

Bitmap RenderDicomFrame(const DicomPixelAttributes& a, int width, int height, int bytes_per_sample,
                        std::span<const std::uint8_t> samples, std::vector<std::string>& listing) {
  // A missing interpretation is taken as grey only for one sample per pixel; with three samples it
  // ends in the Unsupported error below.
  if (a.samples_per_pixel == 1) {
    if (a.photometric == "PALETTE COLOR") return RenderPalette(a, width, height, bytes_per_sample, samples);
    if (a.photometric.empty() || a.photometric == "MONOCHROME1" || a.photometric == "MONOCHROME2")
      return RenderGrey(a, width, height, bytes_per_sample, samples, listing);
    throw Error(ErrorCode::Unsupported, dicom_msg::kPhotometric + a.photometric);
  }
  if (a.samples_per_pixel != 3) throw Error(ErrorCode::Unsupported, dicom_msg::kSamplesPerPixel + std::to_string(a.samples_per_pixel));
  // The JPEG 2000 colour transforms are undone by its decoder, which leaves RGB.
  if (a.photometric == "RGB" || a.photometric == "YBR_RCT" || a.photometric == "YBR_ICT")
    return RenderColour(a, ColourModel::Rgb, width, height, bytes_per_sample, samples);
  if (a.photometric == "YBR_FULL") return RenderColour(a, ColourModel::YbrFull, width, height, bytes_per_sample, samples);
  if (a.photometric == "YBR_FULL_422")
    return RenderColour(a, ColourModel::YbrFull422Native, width, height, bytes_per_sample, samples);
  throw Error(ErrorCode::Unsupported, dicom_msg::kPhotometric + a.photometric);
}

}  // namespace vistrel
