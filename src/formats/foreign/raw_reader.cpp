// Vistrel - picture viewer and organiser.
#include "formats/foreign/raw_reader.h"

#include <libraw.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "formats/jpeg.h"
#include "formats/transform/downscale.h"
#include "util/error.h"

namespace vistrel {

namespace {

ErrorCode CodeOf(int libraw_error) {
  switch (libraw_error) {
    case LIBRAW_FILE_UNSUPPORTED: return ErrorCode::UnknownFormat;
    case LIBRAW_NO_THUMBNAIL:
    case LIBRAW_UNSUPPORTED_THUMBNAIL:
    case LIBRAW_NOT_IMPLEMENTED: return ErrorCode::Unsupported;
    case LIBRAW_UNSUFFICIENT_MEMORY:
    case LIBRAW_TOO_BIG: return ErrorCode::TooLarge;
    case LIBRAW_IO_ERROR: return ErrorCode::Truncated;
    case LIBRAW_DATA_ERROR: return ErrorCode::Corrupt;
    default: return ErrorCode::Codec;
  }
}

struct ImageFree {
  void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};

// LibRaw with a look at how it means to unpack the preview, which it only tells after doing so.
// LibRaw 0.20's unpack_thumb corrupts the heap on some damaged planar ("layer") previews, and
// its own simple_dcraw -e aborts on the same file; only JPEG and plain 8-bit RGB previews are
// unpacked, the only forms converted here anyway.
class PreviewAwareLibRaw : public LibRaw {
 public:
  PreviewAwareLibRaw() : LibRaw(LIBRAW_OPTIONS_NONE) {}
  bool PreviewIsJpegOrPlainRgb() const {
    return thumb_load_raw == nullptr && (write_thumb == &PreviewAwareLibRaw::jpeg_thumb || write_thumb == &PreviewAwareLibRaw::ppm_thumb);
  }
};

// One LibRaw instance over the bytes, opened; the instance is large, so it lives on the heap.
class Opened {
 public:
  explicit Opened(std::span<const std::uint8_t> data) : raw_(std::make_unique<PreviewAwareLibRaw>()) {
    // LibRaw reports damaged data through this callback (and by default prints it); the read
    // goes on with made-up samples, so a note here fails the decode instead.
    raw_->set_dataerror_handler(&Opened::DataError, this);
    if (data.empty()) Fail(ErrorCode::Truncated, "the file is empty");
    // LibRaw only reads from the buffer; its interface just lacks the const.
    Check(raw_->open_buffer(const_cast<std::uint8_t*>(data.data()), data.size()), "the file cannot be read");
    const libraw_data_t& d = raw_->imgdata;
    if (d.idata.dng_version != 0) format_ = "DNG";
    else if (d.idata.make[0] != '\0') format_ = std::string(d.idata.make, strnlen(d.idata.make, sizeof d.idata.make)) + " RAW";
    info_.format = format_;
    info_.flip = d.sizes.flip;
    // The sizes LibRaw will allocate for, checked before anything is unpacked.
    const std::uint64_t raw_pixels = std::uint64_t(d.sizes.raw_width) * d.sizes.raw_height;
    const int w = d.sizes.width, h = d.sizes.height;
    if (w <= 0 || h <= 0 || raw_pixels == 0) Fail(ErrorCode::Corrupt, "the file gives no picture size");
    if (std::uint64_t(w) * std::uint64_t(h) > kMaxBitmapPixels || raw_pixels > kMaxBitmapPixels)
      Fail(ErrorCode::TooLarge, "the picture of " + std::to_string(w) + " x " + std::to_string(h) +
                                    " pixels is larger than the program can hold");
    info_.width = (info_.flip & 4) ? h : w;
    info_.height = (info_.flip & 4) ? w : h;
    // The preview's form is only known after unpack_thumb; its place and size are known now.
    if (d.thumbnail.tlength > 0) {
      info_.preview_width = d.thumbnail.twidth;
      info_.preview_height = d.thumbnail.theight;
    }
  }

  PreviewAwareLibRaw& raw() { return *raw_; }
  const RawInfo& info() const { return info_; }

  [[noreturn]] void Fail(ErrorCode code, const std::string& reason) const { throw Error(code, format_ + ": " + reason); }

  void Check(int result, const char* doing) {
    if (result == LIBRAW_SUCCESS && !damaged_) return;
    if (result == LIBRAW_SUCCESS) Fail(ErrorCode::Truncated, std::string(doing) + ": " + damage_);
    Fail(CodeOf(result), std::string(doing) + ": " + libraw_strerror(result) + (damaged_ ? ": " + damage_ : ""));
  }

 private:
  static void DataError(void* self, const char*, int offset) {
    auto* o = static_cast<Opened*>(self);
    if (o->damaged_) return;
    o->damaged_ = true;
    o->damage_ = offset < 0 ? "the data ends early" : "damaged data at byte " + std::to_string(offset);
  }

  std::unique_ptr<PreviewAwareLibRaw> raw_;
  std::string format_ = "Camera RAW";
  RawInfo info_;
  bool damaged_ = false;
  std::string damage_;
};

Bitmap PreviewOf(Opened& o) {
  const libraw_thumbnail_t& t = o.raw().imgdata.thumbnail;
  if (t.tlength == 0) o.Fail(ErrorCode::Unsupported, "the file holds no preview");
  if (std::uint64_t(t.twidth) * t.theight > kMaxBitmapPixels) o.Fail(ErrorCode::TooLarge, "the preview is too large");
  if (!o.raw().PreviewIsJpegOrPlainRgb()) o.Fail(ErrorCode::Unsupported, "the preview's form is not supported");
  o.Check(o.raw().unpack_thumb(), "the preview cannot be read");
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(t.thumb), t.thumb ? t.tlength : 0);
  Bitmap preview;
  if (t.tformat == LIBRAW_THUMBNAIL_JPEG) {
    try {
      preview = DecodeJpeg(bytes);
    } catch (const Error& e) {
      o.Fail(e.code(), std::string("the JPEG preview cannot be decoded: ") + e.what());
    }
  } else if (t.tformat == LIBRAW_THUMBNAIL_BITMAP && (t.tcolors == 3 || t.tcolors == 1)) {
    const int w = t.twidth, h = t.theight, n = t.tcolors;
    if (w <= 0 || h <= 0 || bytes.size() < std::size_t(w) * h * n) o.Fail(ErrorCode::Truncated, "the preview is cut short");
    preview = Bitmap::Unfilled(w, h, PixelFormat::k24);
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* in = bytes.data() + std::size_t(y) * w * n;
      std::uint8_t* out = preview.row(y);
      for (int x = 0; x < w; ++x, in += n, out += 3) {
        out[0] = in[n == 3 ? 2 : 0], out[1] = in[n == 3 ? 1 : 0], out[2] = in[0];
      }
    }
  } else {
    o.Fail(ErrorCode::Unsupported, "the preview's form is not supported");
  }
  if (preview.format() != PixelFormat::k24) preview = preview.toRgb24();
  return FlippedAsLibRaw(preview, o.info().flip);
}

Bitmap Develop(Opened& o, bool half_size) {
  libraw_output_params_t& p = o.raw().imgdata.params;
  p.use_camera_wb = 1;
  p.output_color = 1;  // sRGB
  p.output_bps = 8;
  p.half_size = half_size ? 1 : 0;
  o.Check(o.raw().unpack(), "the sensor data cannot be read");
  o.Check(o.raw().dcraw_process(), "the picture cannot be developed");
  int error = LIBRAW_SUCCESS;
  const std::unique_ptr<libraw_processed_image_t, ImageFree> image(o.raw().dcraw_make_mem_image(&error));
  o.Check(image ? error : (error != LIBRAW_SUCCESS ? error : LIBRAW_UNSUFFICIENT_MEMORY), "the picture cannot be developed");
  if (image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 || image->bits != 8 || image->width == 0 || image->height == 0 ||
      image->data_size < std::size_t(image->width) * image->height * 3)
    o.Fail(ErrorCode::Codec, "LibRaw gave no 8-bit RGB picture");
  // dcraw_make_mem_image has applied the camera's turn already.
  Bitmap out = Bitmap::Unfilled(image->width, image->height, PixelFormat::k24);
  for (int y = 0; y < out.height(); ++y) {
    const std::uint8_t* in = image->data + std::size_t(y) * image->width * 3;
    std::uint8_t* row = out.row(y);
    for (int x = 0; x < out.width(); ++x, in += 3, row += 3) row[0] = in[2], row[1] = in[1], row[2] = in[0];
  }
  return out;
}

}  // namespace

RawInfo ReadRawInfo(std::span<const std::uint8_t> data) { return Opened(data).info(); }

Bitmap DecodeRawPreview(std::span<const std::uint8_t> data) {
  Opened o(data);
  return PreviewOf(o);
}

Bitmap DecodeRaw(std::span<const std::uint8_t> data) {
  Opened o(data);
  return Develop(o, false);
}

Bitmap DecodeRawReduced(std::span<const std::uint8_t> data, int max_width, int max_height) {
  if (max_width <= 0 || max_height <= 0) throw Error(ErrorCode::InvalidArgument, "Camera RAW: no room for the picture");
  Opened o(data);
  const RawInfo& info = o.info();
  // The picture fitted into the box: `fit` may enlarge (what the caller's box asks of a preview),
  // w x h never does (what is returned at most).
  const double fit = std::min(double(max_width) / info.width, double(max_height) / info.height);
  const int w = std::max(1, int(std::nearbyint(info.width * std::min(1.0, fit))));
  const int h = std::max(1, int(std::nearbyint(info.height * std::min(1.0, fit))));
  const bool sideways = (info.flip & 4) != 0;
  const int pw = sideways ? info.preview_height : info.preview_width;
  const int ph = sideways ? info.preview_width : info.preview_height;
  Bitmap source;
  if (pw > 0 && 2.0 * pw >= info.width * fit && 2.0 * ph >= info.height * fit) {
    // A damaged preview is no reason to fail: the sensor data is developed instead, by an
    // instance of its own, as unpack_thumb has moved this one's stream.
    try {
      source = PreviewOf(o);
    } catch (const Error&) {
      Opened fresh(data);
      source = Develop(fresh, 2 * w <= info.width && 2 * h <= info.height);
    }
  } else {
    // Half size skips demosaicing: each 2 x 2 block of the sensor becomes one pixel.
    source = Develop(o, 2 * w <= info.width && 2 * h <= info.height);
  }
  // Into the box with the source's own proportions: a camera's preview may be cut to another
  // shape than the sensor's picture.
  const double shrink = std::min({1.0, double(w) / source.width(), double(h) / source.height()});
  if (shrink >= 1.0) return source;
  return DownscaleByArea(source, std::max(1, int(std::nearbyint(source.width() * shrink))),
                         std::max(1, int(std::nearbyint(source.height() * shrink))));
}

Bitmap FlippedAsLibRaw(const Bitmap& source, int flip) {
  if (source.format() != PixelFormat::k24) throw Error(ErrorCode::InvalidArgument, "Only 24-bit bitmaps are turned");
  flip &= 7;
  if (flip == 0) return source;
  const int sw = source.width(), sh = source.height();
  const bool swap = (flip & 4) != 0;
  Bitmap out = Bitmap::Unfilled(swap ? sh : sw, swap ? sw : sh, PixelFormat::k24);
  for (int y = 0; y < out.height(); ++y) {
    std::uint8_t* o = out.row(y);
    for (int x = 0; x < out.width(); ++x, o += 3) {
      // Which source pixel lands at (x, y), as dcraw's flip_index finds it.
      int r = swap ? x : y, c = swap ? y : x;
      if (flip & 2) r = sh - 1 - r;
      if (flip & 1) c = sw - 1 - c;
      std::memcpy(o, source.row(r) + std::size_t(c) * 3, 3);
    }
  }
  return out;
}

}  // namespace vistrel
