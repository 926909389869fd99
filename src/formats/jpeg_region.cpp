// Vistrel - picture viewer and organiser.
#include "formats/jpeg_region.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "formats/jpeg.h"
#include "formats/jpeg_decompressor.h"
#include "formats/messages.h"
#include "formats/photo/colour_transform.h"
#include "formats/photo/orientation.h"
#include "formats/photo/photo_finish.h"
#include "formats/photo/photo_metadata.h"
#include "formats/transform/downscale.h"
#include "util/error.h"

namespace vistrel {

using namespace jpeg_detail;

namespace {

// The fewest compressed bytes a picture of so many pixels can come in. Huffman coding spends at
// least two bits on every 8x8 block, so one byte per 4096 pixels is far below any real file;
// arithmetic coding of a flat picture goes much lower, hence its looser bound.
std::uint64_t FewestBytesFor(std::uint64_t pixels, bool arithmetic) { return pixels >> (arithmetic ? 20 : 12); }

void ReadHeader(Decompressor& d, std::span<const std::uint8_t> data) {
  Guarded(d.err, [&] {
    jpeg_create_decompress(&d.info);
    jpeg_mem_src(&d.info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&d.info, TRUE);
  });
}

// The stored pixel under upright pixel (u, v) of a picture stored w x h under orientation o.
std::pair<int, int> StoredPixel(int u, int v, int w, int h, int o) {
  switch (o) {
    case 2: return {w - 1 - u, v};
    case 3: return {w - 1 - u, h - 1 - v};
    case 4: return {u, h - 1 - v};
    case 5: return {v, u};
    case 6: return {v, h - 1 - u};
    case 7: return {w - 1 - v, h - 1 - u};
    case 8: return {w - 1 - v, u};
    default: return {u, v};
  }
}

// The stored rectangle whose pixels the upright `rect` shows.
PixelRect StoredRect(const PixelRect& rect, int w, int h, int o) {
  const auto [x0, y0] = StoredPixel(rect.x, rect.y, w, h, o);
  const auto [x1, y1] = StoredPixel(rect.x + rect.width - 1, rect.y + rect.height - 1, w, h, o);
  return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0) + 1, std::abs(y1 - y0) + 1};
}

}  // namespace

JpegStreamInfo ReadJpegStreamInfo(std::span<const std::uint8_t> data, const DecodeOptions& options) {
  Decompressor d;
  ReadHeader(d, data);
  const std::uint64_t pixels = std::uint64_t{d.info.image_width} * d.info.image_height;
  if (pixels > kMaxStreamedPixels || data.size() < FewestBytesFor(pixels, d.info.arith_code))
    throw Error(ErrorCode::TooLarge, msg::kImageTooLarge);
  JpegStreamInfo info;
  info.orientation = EffectiveOrientation(ReadJpegMetadata(data).orientation, options);
  info.width = static_cast<int>(d.info.image_width);
  info.height = static_cast<int>(d.info.image_height);
  if (OrientationSwapsSides(info.orientation)) std::swap(info.width, info.height);
  info.progressive = jpeg_has_multiple_scans(&d.info);
  return info;
}

ScaledSize JpegSizeAtScale(const JpegStreamInfo& info, int eighths) {
  // libjpeg's jdiv_round_up(dimension * num, 8).
  auto scaled = [eighths](int side) {
    return static_cast<int>((std::int64_t{side} * eighths + 7) / 8);
  };
  return {scaled(info.width), scaled(info.height)};
}

int JpegScaleCovering(const JpegStreamInfo& info, int min_width, int min_height) {
  for (int eighths = 1; eighths < 8; ++eighths) {
    const ScaledSize s = JpegSizeAtScale(info, eighths);
    if (s.width >= min_width && s.height >= min_height) return eighths;
  }
  return 8;
}

Bitmap DecodeJpegFitted(std::span<const std::uint8_t> data, int width, int height, const DecodeOptions& options) {
  const Bitmap reduced = DecodeJpegScaled(data, width, height, options);
  return DownscaleByArea(reduced, width, height);
}

Bitmap DecodeJpegRegion(std::span<const std::uint8_t> data, int eighths, PixelRect rect, const DecodeOptions& options) {
  if (eighths < 1 || eighths > 8) throw Error(ErrorCode::InvalidArgument, "JPEG scale out of range");
  const JpegMetadata meta = ReadJpegMetadata(data);
  const int orientation = EffectiveOrientation(meta.orientation, options);
  Decompressor d;
  ReadHeader(d, data);
  bool cmyk = false, grey = false;
  Guarded(d.err, [&] {
    cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    grey = d.info.jpeg_color_space == JCS_GRAYSCALE;
    d.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    d.info.dct_method = JDCT_ISLOW;
    d.info.scale_num = static_cast<unsigned>(eighths);
    d.info.scale_denom = 8;
    jpeg_calc_output_dimensions(&d.info);
  });
  const int sw = static_cast<int>(d.info.output_width), sh = static_cast<int>(d.info.output_height);
  const bool swap = OrientationSwapsSides(orientation);
  const int uw = swap ? sh : sw, uh = swap ? sw : sh;
  if (rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 || rect.x > uw - rect.width ||
      rect.y > uh - rect.height)
    throw Error(ErrorCode::InvalidArgument, "JPEG region outside the picture");
  const PixelRect stored = StoredRect(rect, sw, sh, orientation);
  // Checked against the pixel limit before anything is allocated.
  Bitmap out = Bitmap::Unfilled(stored.width, stored.height, PixelFormat::k24);

  const int in_bytes = cmyk ? 4 : 3;
  std::shared_ptr<const ColourTransform> transform;
  if (!meta.icc.empty()) {
    PixelLayout layout;
    if (cmyk) layout = {SampleModel::Cmyk, 1, 4, false, d.info.saw_Adobe_marker != 0};
    else if (grey) layout = {SampleModel::Grey, 1, 3, false, false};
    transform = ColourTransform::ToSrgb(meta.icc, layout);
  }
  const bool inverted = d.info.saw_Adobe_marker;
  std::vector<std::uint8_t> line;
  // Fancy upsampling of subsampled colour reads the neighbouring samples, and libjpeg treats the
  // edges of a crop as the picture's edges. The crop therefore reaches one MCU (at this scale)
  // beyond the region on the left, right and top where the picture goes on, and those pixels are dropped, so
  // the region's pixels are those of a whole decode.
  const int margin_x = d.info.max_h_samp_factor * d.info.min_DCT_scaled_size;
  const int margin_y = d.info.max_v_samp_factor * d.info.min_DCT_scaled_size;
  const JDIMENSION first_row = static_cast<JDIMENSION>(std::max(0, stored.y - margin_y));
  Guarded(d.err, [&] {
    jpeg_start_decompress(&d.info);
    JDIMENSION crop_x = static_cast<JDIMENSION>(std::max(0, stored.x - margin_x));
    JDIMENSION crop_w = static_cast<JDIMENSION>(std::min(sw, stored.x + stored.width + margin_x)) - crop_x;
    if (crop_w < d.info.output_width) jpeg_crop_scanline(&d.info, &crop_x, &crop_w);
    else crop_x = 0;
    line.resize(static_cast<std::size_t>(d.info.output_width) * static_cast<std::size_t>(in_bytes));
    if (first_row > 0) jpeg_skip_scanlines(&d.info, first_row);
    const std::size_t skip = static_cast<std::size_t>(stored.x - static_cast<int>(crop_x)) * static_cast<std::size_t>(in_bytes);
    while (d.info.output_scanline < static_cast<JDIMENSION>(stored.y + stored.height)) {
      const int y = static_cast<int>(d.info.output_scanline);
      JSAMPROW row = line.data();
      jpeg_read_scanlines(&d.info, &row, 1);
      if (y < stored.y) continue;
      std::uint8_t* dst = out.row(y - stored.y);
      const std::uint8_t* src = line.data() + skip;
      if (transform) transform->convert(src, dst, static_cast<std::size_t>(stored.width));
      else if (cmyk) ConvertCmykRow(src, dst, stored.width, inverted);
      else std::memcpy(dst, src, static_cast<std::size_t>(stored.width) * 3);
    }
    jpeg_abort_decompress(&d.info);
  });
  return ApplyOrientation(std::move(out), orientation);
}

}  // namespace vistrel
