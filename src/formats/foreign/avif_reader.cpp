// Vistrel - picture viewer and organiser.
#include "formats/foreign/avif_reader.h"

#include <avif/avif.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "formats/foreign/orient.h"
#include "formats/foreign/over_white.h"
#include "formats/photo/orientation.h"
#include "formats/photo/photo_finish.h"
#include "formats/transform/downscale.h"
#include "util/error.h"

namespace vistrel {

namespace {

[[noreturn]] void Fail(ErrorCode code, const std::string& reason) { throw Error(code, "AVIF: " + reason); }

ErrorCode CodeFor(avifResult result) {
  switch (result) {
    case AVIF_RESULT_TRUNCATED_DATA: return ErrorCode::Truncated;
    case AVIF_RESULT_INVALID_FTYP: return ErrorCode::UnknownFormat;
    case AVIF_RESULT_NOT_IMPLEMENTED: return ErrorCode::Unsupported;
    case AVIF_RESULT_OUT_OF_MEMORY: throw std::bad_alloc();
    default: return ErrorCode::Corrupt;
  }
}

// libavif's own words for what went wrong: its diagnostic when it gave one ("Image dimensions
// are too large", ...), else the result's name ("Truncated data", "BMFF parsing failed", ...).
void Check(avifResult result, const char* doing, const avifDecoder* decoder = nullptr) {
  if (result == AVIF_RESULT_OK) return;
  const bool detailed = decoder && decoder->diag.error[0] != '\0';
  Fail(CodeFor(result), std::string(doing) + ": " + (detailed ? decoder->diag.error : avifResultToString(result)));
}

struct DecoderCloser {
  void operator()(avifDecoder* d) const { avifDecoderDestroy(d); }
};
using DecoderHandle = std::unique_ptr<avifDecoder, DecoderCloser>;

// A decoder over the bytes with the header parsed and the size checked against the pixel limit.
// The EXIF orientation of the primary item's irot and imir. The file's Exif block is never read:
// in HEIF-family files the item properties alone say how the picture is turned.
int ItemOrientation(const avifImage* image) {
  const int turns = (image->transformFlags & AVIF_TRANSFORM_IROT) ? image->irot.angle & 3 : 0;
  ItemMirror mirror = ItemMirror::None;
  if (image->transformFlags & AVIF_TRANSFORM_IMIR) mirror = image->imir.mode == 0 ? ItemMirror::TopBottom : ItemMirror::LeftRight;
  return OrientationOfItemTransforms(turns, mirror);
}

DecoderHandle ParsedDecoder(std::span<const std::uint8_t> data, const DecodeOptions& options, AvifInfo& info) {
  // Every AVIF file starts with its 'ftyp' box; libavif would call anything else a parse failure.
  if (data.size() < 12 || std::memcmp(data.data() + 4, "ftyp", 4) != 0) Fail(ErrorCode::UnknownFormat, "not an AVIF file");
  DecoderHandle decoder(avifDecoderCreate());
  if (!decoder) throw std::bad_alloc();
  decoder->codecChoice = AVIF_CODEC_CHOICE_DAV1D;
  decoder->maxThreads = 2;
  decoder->imageSizeLimit = static_cast<std::uint32_t>(kMaxBitmapPixels);  // libavif refuses larger when parsing
  decoder->strictFlags = AVIF_STRICT_DISABLED;  // files of older encoders lack properties the format now requires
  Check(avifDecoderSetIOMemory(decoder.get(), data.data(), data.size()), "the file cannot be read");
  const avifResult parsed = avifDecoderParse(decoder.get());
  if (parsed == AVIF_RESULT_INVALID_FTYP) Fail(ErrorCode::UnknownFormat, "not an AVIF file");
  Check(parsed, "the header cannot be read", decoder.get());
  const avifImage* image = decoder->image;
  if (image->width == 0 || image->height == 0) Fail(ErrorCode::Corrupt, "invalid picture size");
  const std::uint64_t pixels = std::uint64_t{image->width} * image->height;
  if (pixels > kMaxBitmapPixels || image->width > 1u << 30 || image->height > 1u << 30)
    Fail(ErrorCode::TooLarge, "the picture of " + std::to_string(image->width) + " x " + std::to_string(image->height) +
                                  " pixels is larger than the program can hold");
  const bool sideways = OrientationSwapsSides(EffectiveOrientation(ItemOrientation(image), options));
  info.width = static_cast<int>(sideways ? image->height : image->width);
  info.height = static_cast<int>(sideways ? image->width : image->height);
  info.depth = static_cast<int>(image->depth);
  info.has_alpha = decoder->alphaPresent != 0;
  info.frame_count = std::max(1, decoder->imageCount);
  return decoder;
}

}  // namespace

AvifInfo ReadAvifInfo(std::span<const std::uint8_t> data, const DecodeOptions& options) {
  AvifInfo info;
  ParsedDecoder(data, options, info);
  return info;
}

std::vector<AvifFrame> DecodeAvif(std::span<const std::uint8_t> data, const DecodeOptions& options) {
  AvifInfo info;
  DecoderHandle decoder = ParsedDecoder(data, options, info);
  PhotoInfo photo;
  photo.orientation = ItemOrientation(decoder->image);
  photo.icc.assign(decoder->image->icc.data, decoder->image->icc.data + decoder->image->icc.size);
  if (std::uint64_t{static_cast<std::uint32_t>(info.width)} * static_cast<std::uint32_t>(info.height) * info.frame_count >
      kMaxBitmapPixels)
    Fail(ErrorCode::TooLarge, "the sequence's " + std::to_string(info.frame_count) + " frames of " +
                                  std::to_string(info.width) + " x " + std::to_string(info.height) +
                                  " pixels are more than the program can hold");
  std::vector<AvifFrame> frames;
  for (int n = 0; n < info.frame_count; ++n) {
    const avifResult next = avifDecoderNextImage(decoder.get());
    if (next == AVIF_RESULT_NO_IMAGES_REMAINING && !frames.empty()) break;
    Check(next, n == 0 ? "the picture cannot be decoded" : "a frame cannot be decoded", decoder.get());
    const avifImage* image = decoder->image;
    const bool sideways = OrientationSwapsSides(EffectiveOrientation(photo.orientation, options));
    const int stored_width = sideways ? info.height : info.width, stored_height = sideways ? info.width : info.height;
    if (int(image->width) != stored_width || int(image->height) != stored_height)
      Fail(ErrorCode::Corrupt, "a frame's size differs from the header's");
    Bitmap pixels = Bitmap::Unfilled(stored_width, stored_height, info.has_alpha ? PixelFormat::k32 : PixelFormat::k24);
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    rgb.format = info.has_alpha ? AVIF_RGB_FORMAT_BGRA : AVIF_RGB_FORMAT_BGR;
    rgb.depth = 8;  // libavif scales 10- and 12-bit samples down with rounding
    rgb.pixels = pixels.data();
    rgb.rowBytes = static_cast<std::uint32_t>(pixels.stride());
    Check(avifImageYUVToRGB(image, &rgb), "the colours cannot be converted");
    // The duration comes from the file: anything but a sane number of seconds counts as none.
    const double seconds = decoder->imageTiming.duration;
    const int delay = std::isfinite(seconds) && seconds > 0 ? static_cast<int>(std::nearbyint(std::min(seconds, 3600.0) * 1000.0)) : 0;
    frames.push_back({FinishPhoto(std::move(pixels), photo, options), delay});
  }
  return frames;
}

Bitmap DecodeAvifReduced(std::span<const std::uint8_t> data, int max_width, int max_height, const DecodeOptions& options) {
  if (max_width <= 0 || max_height <= 0) throw Error(ErrorCode::InvalidArgument, "AVIF: no room for the picture");
  const Bitmap first = ComposedOverWhite(DecodeAvif(data, options).front().pixels);
  const double scale = std::min({1.0, double(max_width) / first.width(), double(max_height) / first.height()});
  const int w = std::max(1, int(std::nearbyint(first.width() * scale)));
  const int h = std::max(1, int(std::nearbyint(first.height() * scale)));
  return w == first.width() && h == first.height() ? first : DownscaleByArea(first, w, h);
}

}  // namespace vistrel
