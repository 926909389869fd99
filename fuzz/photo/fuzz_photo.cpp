// Vistrel - picture viewer and organiser.
// Outside data that decides how a photo is shown: EXIF blocks, JPEG marker segments with their
// ICC chunks, and ICC profiles themselves (read by Little CMS, turned into transforms and used).
// The same bytes are tried as each.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "formats/photo/colour_transform.h"
#include "formats/photo/orientation.h"
#include "formats/photo/photo_metadata.h"

namespace {

// Uses a transform on a few pixels of every value pattern; a bad transform would crash here.
void Exercise(const vistrel::ColourTransform& t) {
  std::array<std::uint8_t, 64 * 8> in{};
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i * 37);
  std::array<std::uint8_t, 64 * 4> out{};
  const std::size_t in_pixel = static_cast<std::size_t>(t.input().samples_per_pixel * t.input().bytes_per_sample);
  t.convert(in.data(), out.data(), std::min<std::size_t>(in.size() / in_pixel, out.size() / 4));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const int orientation = vistrel::ReadExifOrientation(bytes);
  if (orientation < 1 || orientation > 8) std::abort();

  const vistrel::JpegMetadata meta = vistrel::ReadJpegMetadata(bytes);
  if (meta.orientation < 1 || meta.orientation > 8) std::abort();
  if (!meta.icc.empty())
    if (const auto t = vistrel::ColourTransform::ToSrgb(meta.icc, {})) Exercise(*t);

  // The bytes as a profile, for each kind of pixels a decoder hands over.
  using vistrel::PixelLayout;
  using vistrel::SampleModel;
  for (const PixelLayout& layout : {PixelLayout{SampleModel::Rgb, 1, 3, false, false},
                                    PixelLayout{SampleModel::Rgb, 2, 4, true, false},
                                    PixelLayout{SampleModel::Grey, 1, 3, false, false},
                                    PixelLayout{SampleModel::Cmyk, 1, 4, false, true}}) {
    if (const auto t = vistrel::ColourTransform::ToSrgb(bytes, layout)) Exercise(*t);
  }
  if (const auto t = vistrel::ColourTransform::SrgbToDisplay(bytes)) Exercise(*t);

  // The orientation found, applied to a small picture: the sides must come out right.
  vistrel::Bitmap picture(3, 2, vistrel::PixelFormat::k24);
  const vistrel::Bitmap upright = vistrel::ApplyOrientation(picture, meta.orientation);
  const bool swapped = vistrel::OrientationSwapsSides(meta.orientation);
  if (upright.width() != (swapped ? 2 : 3) || upright.height() != (swapped ? 3 : 2)) std::abort();
  return 0;
}
