// Vistrel - picture viewer and organiser.
#include "formats/foreign/webp_reader.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "formats/foreign/over_white.h"
#include "formats/photo/photo_finish.h"
#include "util/error.h"

namespace vistrel {

namespace {

// Puts the "WebP: " prefix promised by the header on the reason, so callers pass the bare reason.
[[noreturn]] void Fail(ErrorCode code, const std::string& reason) { throw Error(code, "WebP: " + reason); }

// Each case throws, so none needs a break. Out of memory leaves as std::bad_alloc and not as
// Error, so code that catches only Error lets it pass. Call this with a failure status only:
// VP8_STATUS_OK would reach the default and be reported as damage.
[[noreturn]] void FailWithStatus(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA: Fail(ErrorCode::Truncated, "the file ends before the picture does");
    case VP8_STATUS_UNSUPPORTED_FEATURE: Fail(ErrorCode::Unsupported, "the file uses a feature libwebp cannot decode");
    case VP8_STATUS_OUT_OF_MEMORY: throw std::bad_alloc();
    default: Fail(ErrorCode::Corrupt, "the picture data is damaged");
  }
}

WebpInfo CheckedInfo(std::span<const std::uint8_t> data) {
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(data.data(), data.size(), &features);
  // Input under 32 bytes that stops short is taken for some other kind of file: 20 bytes give
  // UnknownFormat, while 4000 bytes with the same status go on to FailWithStatus and give
  // Truncated.
  if (status == VP8_STATUS_NOT_ENOUGH_DATA && data.size() < 32) Fail(ErrorCode::UnknownFormat, "not a WebP file");
  // While only the header is being read, this status means that it was not recognised. From the
  // full decode the same status becomes Corrupt.
  if (status == VP8_STATUS_BITSTREAM_ERROR) Fail(ErrorCode::UnknownFormat, "not a WebP file");
  if (status != VP8_STATUS_OK) FailWithStatus(status);
  if (features.width <= 0 || features.height <= 0) Fail(ErrorCode::Corrupt, "invalid picture size");
  // Multiplied in 64 bits because 65536 x 65536 is already 0 in 32 bits. This has to come before
  // the callers allocate a bitmap of that size.
  if (std::uint64_t(features.width) * std::uint64_t(features.height) > kMaxBitmapPixels)
    Fail(ErrorCode::TooLarge, "the picture of " + std::to_string(features.width) + " x " + std::to_string(features.height) +
                                  " pixels is larger than the program can hold");
  return {features.width, features.height, features.has_alpha != 0, features.has_animation != 0};
}

// A still decoded by libwebp straight into the bitmap's rows.
void DecodeStillInto(std::span<const std::uint8_t> data, WebPDecoderConfig& config, Bitmap& out) {
  // The colour mode must agree with the bitmap's depth, 4 bytes a pixel against 3, or libwebp
  // would lay out the rows wrongly. The config must be initialised and the bitmap must already
  // have the final, possibly scaled, size.
  config.output.colorspace = out.bitsPerPixel() == 32 ? MODE_BGRA : MODE_BGR;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = out.data();
  // The bitmap's own stride is passed on, so any padding at the end of its rows is kept.
  config.output.u.RGBA.stride = static_cast<int>(out.stride());
  config.output.u.RGBA.size = out.byteCount();
  const VP8StatusCode status = WebPDecode(data.data(), data.size(), &config);
  WebPFreeDecBuffer(&config.output);  // frees nothing of ours: the memory is external
  if (status != VP8_STATUS_OK) FailWithStatus(status);
}

struct AnimDecoderCloser {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

WebpPicture DecodeAnimation(std::span<const std::uint8_t> data, const WebpInfo& info) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) Fail(ErrorCode::Codec, "the animation decoder cannot be set up");
  options.color_mode = MODE_BGRA;  // straight alpha, our byte order
  options.use_threads = 0;
  // This only points at the caller's bytes. The decoder goes on reading them with each frame, so
  // they must outlive it.
  const WebPData webp{data.data(), data.size()};
  std::unique_ptr<WebPAnimDecoder, AnimDecoderCloser> decoder(WebPAnimDecoderNew(&webp, &options));
  if (!decoder) Fail(ErrorCode::Corrupt, "the animation's frames are damaged or missing");
  WebPAnimInfo anim;
  if (!WebPAnimDecoderGetInfo(decoder.get(), &anim)) Fail(ErrorCode::Corrupt, "the animation header is damaged");
  // The copy below sizes the bitmap by info and the rows by the canvas, so the two sizes must be
  // equal or memcpy would run past a row.
  if (int(anim.canvas_width) != info.width || int(anim.canvas_height) != info.height || anim.frame_count == 0)
    Fail(ErrorCode::Corrupt, "the animation header contradicts the file header");
  const std::uint64_t canvas = std::uint64_t{anim.canvas_width} * anim.canvas_height;
  // Counts the frames together because each is kept as a full canvas: 50 frames of 1000 x 1000
  // count as 50 million pixels. Checked before the first frame is decoded.
  if (canvas * anim.frame_count > kMaxBitmapPixels)
    Fail(ErrorCode::TooLarge, "the animation's " + std::to_string(anim.frame_count) + " frames of " +
                                  std::to_string(anim.canvas_width) + " x " + std::to_string(anim.canvas_height) +
                                  " pixels are more than the program can hold");
  WebpPicture picture;
  picture.loop_count = static_cast<int>(anim.loop_count);
  picture.frames.reserve(anim.frame_count);
  int previous_ms = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
    std::uint8_t* canvas_rgba = nullptr;
    int timestamp_ms = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas_rgba, &timestamp_ms))
      Fail(ErrorCode::Corrupt, "frame " + std::to_string(picture.frames.size() + 1) + " is damaged");
    Bitmap frame = Bitmap::Unfilled(info.width, info.height, PixelFormat::k32);
    const std::size_t row_bytes = std::size_t{anim.canvas_width} * 4;
    // The canvas belongs to the decoder, which reuses it for the next frame, so it has to be
    // copied now. Its rows are packed, while the bitmap's may be padded, hence the copy row by
    // row.
    for (int y = 0; y < info.height; ++y) std::memcpy(frame.row(y), canvas_rgba + y * row_bytes, row_bytes);
    // The library gives the time at which a frame ends, counted from the start, so the delay is
    // the difference: stamps 100, 250 and 300 give delays of 100, 150 and 50. A stamp that goes
    // backwards gives 0.
    picture.frames.push_back({std::move(frame), std::max(0, timestamp_ms - previous_ms)});
    previous_ms = timestamp_ms;
  }
  if (picture.frames.empty()) Fail(ErrorCode::Corrupt, "the animation has no frames");
  return picture;
}

struct DemuxCloser {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

// The ICC profile of the ICCP chunk; empty when there is none or the container is damaged (the
// picture then shows as stored).
std::vector<std::uint8_t> IccProfile(std::span<const std::uint8_t> data) {
  const WebPData webp{data.data(), data.size()};
  const std::unique_ptr<WebPDemuxer, DemuxCloser> demux(WebPDemux(&webp));
  if (!demux || !(WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG)) return {};
  WebPChunkIterator chunk;
  std::vector<std::uint8_t> icc;
  if (WebPDemuxGetChunk(demux.get(), "ICCP", 1, &chunk)) {
    // The iterator points into the file's data, so the profile is copied out before the iterator
    // is released.
    icc.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  return icc;
}

// Without a profile the pixels come back untouched and the options play no part. Otherwise the
// photo code gets a PhotoInfo with nothing but the profile set.
Bitmap InSrgb(Bitmap pixels, const std::vector<std::uint8_t>& icc, const DecodeOptions& options) {
  if (icc.empty()) return pixels;
  PhotoInfo photo;
  photo.icc = icc;
  return FinishPhoto(std::move(pixels), photo, options);
}

}  // namespace

WebpInfo ReadWebpInfo(std::span<const std::uint8_t> data) { return CheckedInfo(data); }

WebpPicture DecodeWebp(std::span<const std::uint8_t> data, const DecodeOptions& options) {
  const WebpInfo info = CheckedInfo(data);
  const std::vector<std::uint8_t> icc = IccProfile(data);
  if (info.animated) {
    WebpPicture animation = DecodeAnimation(data, info);
    // The profile is applied to finished canvases, after the library has blended the frames in
    // their stored colours.
    for (WebpFrame& f : animation.frames) f.pixels = InSrgb(std::move(f.pixels), icc, options);
    return animation;
  }
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) Fail(ErrorCode::Codec, "the decoder cannot be set up");
  // The bitmap starts with undefined pixels. A failed decode throws, so they do not reach the
  // caller.
  Bitmap pixels = Bitmap::Unfilled(info.width, info.height, info.has_alpha ? PixelFormat::k32 : PixelFormat::k24);
  DecodeStillInto(data, config, pixels);
  WebpPicture picture;
  picture.frames.push_back({InSrgb(std::move(pixels), icc, options), 0});
  return picture;
}

Bitmap DecodeWebpScaled(std::span<const std::uint8_t> data, int max_width, int max_height, const DecodeOptions& options) {
  const WebpInfo info = CheckedInfo(data);
  if (max_width <= 0 || max_height <= 0) throw Error(ErrorCode::InvalidArgument, "WebP: no room for the picture");
  Bitmap full;
  if (info.animated) {
    // DecodeAnimation throws when there are no frames, so front() has one to return.
    full = DecodeAnimation(data, info).frames.front().pixels;
  } else {
    // The largest size within the box with the picture's proportions, never larger than the picture.
    const double scale = std::min({1.0, double(max_width) / info.width, double(max_height) / info.height});
    // A picture of 4000 x 3000 in a box of 200 x 200 has scale 0.05 and becomes 200 x 150. The
    // lower bound of 1 matters for thin pictures: 5000 x 10 in 100 x 100 would round to a height
    // of 0.
    const int width = std::max(1, int(std::nearbyint(info.width * scale)));
    const int height = std::max(1, int(std::nearbyint(info.height * scale)));
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) Fail(ErrorCode::Codec, "the decoder cannot be set up");
    config.options.use_scaling = width != info.width || height != info.height;
    config.options.scaled_width = width;
    config.options.scaled_height = height;
    full = Bitmap::Unfilled(width, height, info.has_alpha ? PixelFormat::k32 : PixelFormat::k24);
    DecodeStillInto(data, config, full);
  }
  // The profile is converted while the alpha is still there, and the white comes in afterwards, so
  // the background does not pass through the profile.
  return ComposedOverWhite(InSrgb(std::move(full), IccProfile(data), options));
}

}  // namespace vistrel
