// Vistrel - picture viewer and organiser.
// Colour conversion through ICC profiles with Little CMS 2: a photo's embedded profile to sRGB
// (perceptual intent), and sRGB to the display's profile. Transforms are made once per profile
// and pixel layout and kept in a small process-wide cache; one transform may convert on several
// threads at once.
//
// Speed: 8-bit RGB through a matrix/TRC profile (what cameras and phones embed: Adobe RGB,
// Display P3, ProPhoto, Rec. 2020) goes through tables sampled from Little CMS's own transform
// (per-channel contributions in linear light, summed, then encoded as sRGB), several times faster
// than Little CMS's 8-bit path. The tables are used only when they agree with Little CMS to one
// level on a grid of test colours; other profiles (LUT-based, CMYK, grey) and 16-bit samples go
// through Little CMS itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vistrel {

enum class SampleModel { Rgb, Grey, Cmyk };

// How the samples of the pixels to convert lie in memory. RGB comes in the bitmap's order (blue,
// green, red); grey is the first sample of a pixel whose other colour samples repeat it (a grey
// picture already spread to blue, green, red); CMYK in libjpeg's order (C, M, Y, K).
struct PixelLayout {
  SampleModel model = SampleModel::Rgb;
  int bytes_per_sample = 1;   // 1, or 2 in the machine's byte order
  int samples_per_pixel = 3;  // blue, green, red (, alpha); C, M, Y, K
  bool alpha = false;         // the last sample is straight alpha, carried over unchanged
  bool inverted = false;      // CMYK stored inverted, as Adobe writes it (0 is full ink)
  friend bool operator==(const PixelLayout&, const PixelLayout&) = default;
};

class ColourTransform {
 public:
  ~ColourTransform();
  ColourTransform(const ColourTransform&) = delete;
  ColourTransform& operator=(const ColourTransform&) = delete;

  // From an embedded profile to 8-bit sRGB (blue, green, red, and alpha when the layout has it),
  // perceptual intent. Null when the profile cannot be read, its colour space is not the
  // layout's, or no transform can be made: the picture is then shown as it is stored.
  static std::shared_ptr<const ColourTransform> ToSrgb(std::span<const std::uint8_t> icc, const PixelLayout& input);

  // From 8-bit sRGB to a display profile, for 32-bit pixels (blue, green, red, and a fourth byte
  // left as it is). Null when the profile cannot serve as a display profile.
  static std::shared_ptr<const ColourTransform> SrgbToDisplay(std::span<const std::uint8_t> icc);

  const PixelLayout& input() const { return input_; }
  // Bytes of one output pixel: 3, or 4 when the input has alpha (or for display transforms).
  int outputBytesPerPixel() const { return output_bytes_; }

  // Converts `pixels` pixels. `out` may be `in` when input pixels are 8-bit and of the output's size.
  void convert(const void* in, std::uint8_t* out, std::size_t pixels) const;

  // Converts `rows` rows, spread over the machine's processors when there are many pixels.
  void convertRows(const std::uint8_t* in, std::size_t in_stride, std::uint8_t* out, std::size_t out_stride,
                   int width, int rows) const;

  // How many transforms the cache holds now (tests).
  static std::size_t CachedCount();
  // Whether 8-bit RGB goes through the table path (a matrix/TRC profile; tests and benchmarks).
  bool usesTables() const { return tables_ != nullptr; }
  struct Tables;  // defined where it is made

 private:
  ColourTransform(void* handle, PixelLayout input, int output_bytes);
  static std::shared_ptr<const ColourTransform> Make(std::span<const std::uint8_t> icc, const PixelLayout& input,
                                                     bool to_display);

  void* handle_;  // cmsHTRANSFORM
  PixelLayout input_;
  int output_bytes_;
  std::unique_ptr<const Tables> tables_;  // the fast path, when the profile allows it
};

}  // namespace vistrel
