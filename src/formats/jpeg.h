// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "formats/bitmap.h"
#include "formats/decode_options.h"

namespace vistrel {

// Decodes a JPEG file at full size into a 24-bit bitmap (grey and CMYK files are converted), as
// it is meant to be seen: colours converted to sRGB through an embedded ICC profile (APP2),
// perceptual intent; CMYK and YCCK without a profile by the plain formula (inverted when an Adobe
// APP14 marker says so); turned upright by the EXIF orientation (APP1) unless `options` say no.
// libjpeg's warnings ("Premature end of JPEG file", corrupt data) go to `warnings` when given.
Bitmap DecodeJpeg(std::span<const std::uint8_t> data, const DecodeOptions& options = {},
                  std::vector<std::string>* warnings = nullptr);

// DecodeJpeg telling `progress` the percentage done (0 to 100) as it goes, on the decoding
// thread; when `progress` returns false the decode stops and an empty bitmap comes back.
// `progress` must not throw.
Bitmap DecodeJpegWithProgress(std::span<const std::uint8_t> data, const DecodeOptions& options,
                              const std::function<bool(int percent)>& progress);

// Decodes a JPEG file at the smallest of libjpeg's DCT scales (1/8, 2/8, ... 8/8) whose output is
// still at least min_width x min_height, or at full size when no smaller scale reaches it. Much
// cheaper than a full decode when the picture is to be shown or stored far smaller anyway. The
// minimum and the result are upright, with colours as DecodeJpeg gives them.
Bitmap DecodeJpegScaled(std::span<const std::uint8_t> data, int min_width, int min_height,
                        const DecodeOptions& options = {});

// The width and height of the picture as shown (upright under `options`), from the header alone.
// Throws Error on a bad header.
struct JpegSize {
  int width = 0;
  int height = 0;
};
JpegSize ReadJpegSize(std::span<const std::uint8_t> data, const DecodeOptions& options = {});

// Encodes a bitmap as baseline colour JPEG.
std::vector<std::uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality = 90);

}  // namespace vistrel
