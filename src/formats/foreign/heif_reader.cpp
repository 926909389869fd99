// Vistrel - picture viewer and organiser.
#include "formats/foreign/heif_reader.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "formats/foreign/over_white.h"
#include "formats/photo/photo_finish.h"
#include "formats/transform/downscale.h"
#include "util/error.h"

namespace vistrel {

namespace {

[[noreturn]] void Fail(ErrorCode code, const std::string& reason) { throw Error(code, "HEIF: " + reason); }

void Check(const heif_error& error, const char* doing) {
  if (error.code == heif_error_Ok) return;
  ErrorCode code = ErrorCode::Corrupt;
  switch (error.code) {
    case heif_error_Unsupported_filetype: code = ErrorCode::UnknownFormat; break;
    case heif_error_Unsupported_feature: code = ErrorCode::Unsupported; break;
    case heif_error_Memory_allocation_error: code = ErrorCode::TooLarge; break;  // libheif's size limits too
    case heif_error_Decoder_plugin_error: code = ErrorCode::Codec; break;
    default: break;
  }
  std::string reason = error.message ? error.message : "unknown error";
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
  Fail(code, std::string(doing) + ": " + reason);
}

struct ContextCloser {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleCloser {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageCloser {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsCloser {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
using ContextHandle = std::unique_ptr<heif_context, ContextCloser>;
using ImageHandle = std::unique_ptr<heif_image_handle, HandleCloser>;

struct Opened {
  ContextHandle context;
  ImageHandle primary;
  HeifInfo info;
};

void CheckSize(int width, int height) {
  if (width <= 0 || height <= 0) Fail(ErrorCode::Corrupt, "invalid picture size");
  if (std::uint64_t(width) * std::uint64_t(height) > kMaxBitmapPixels)
    Fail(ErrorCode::TooLarge, "the picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                  " pixels is larger than the program can hold");
}

Opened Open(std::span<const std::uint8_t> data, const DecodeOptions& options) {
  // libheif reads the 'ftyp' box itself; anything without one is not ours to hand it.
  if (heif_check_filetype(data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 64))) == heif_filetype_no)
    Fail(ErrorCode::UnknownFormat, "not a HEIF file");
  Opened o;
  o.context.reset(heif_context_alloc());
  if (!o.context) throw std::bad_alloc();
  Check(heif_context_read_from_memory_without_copy(o.context.get(), data.data(), data.size(), nullptr),
        "the file cannot be read");
  heif_image_handle* primary = nullptr;
  Check(heif_context_get_primary_image_handle(o.context.get(), &primary), "the primary image cannot be found");
  o.primary.reset(primary);
  // The handle's size has the item's rotation applied; the 'ispe' size is the stored one.
  o.info.width = options.auto_rotate ? heif_image_handle_get_width(primary) : heif_image_handle_get_ispe_width(primary);
  o.info.height = options.auto_rotate ? heif_image_handle_get_height(primary) : heif_image_handle_get_ispe_height(primary);
  CheckSize(o.info.width, o.info.height);
  o.info.has_alpha = heif_image_handle_has_alpha_channel(primary) != 0;
  o.info.thumbnail_count = std::max(0, heif_image_handle_get_number_of_thumbnails(primary));
  return o;
}

// The embedded ICC profile of an image ('prof' or 'rICC'); empty when it has none (an nclx
// description is left to libheif, which uses its matrix for the conversion to RGB).
std::vector<std::uint8_t> IccProfile(const heif_image_handle* handle) {
  const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
  if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) return {};
  std::vector<std::uint8_t> icc(heif_image_handle_get_raw_color_profile_size(handle));
  if (icc.empty() || heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok) return {};
  return icc;
}

// Decodes one image (the primary or a thumbnail) to interleaved 8-bit samples in sRGB, turned by
// libheif as its irot and imir say unless the options keep the stored pixels. The Exif
// orientation is never applied on top: in HEIF the item properties alone say how it is turned.
Bitmap DecodeHandle(heif_context* context, heif_image_handle* handle, const DecodeOptions& decode,
                    const std::vector<std::uint8_t>& fallback_icc = {}) {
  const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
  const int declared_width = heif_image_handle_get_width(handle), declared_height = heif_image_handle_get_height(handle);
  CheckSize(declared_width, declared_height);
  // A grid's own descriptor gives the size libheif allocates, and nothing ties it to the 'ispe'
  // size checked above: a damaged one asks for gigabytes. libheif refuses pictures (and coded
  // tiles) wider or taller than its limit, so the limit is the declared size plus the padding of
  // coded pictures to whole blocks (64 samples in HEVC, 128 in AV1).
  heif_context_set_maximum_image_size_limit(context, std::max(declared_width, declared_height) + 128);
  std::unique_ptr<heif_decoding_options, OptionsCloser> options(heif_decoding_options_alloc());
  if (!options) throw std::bad_alloc();
  options->convert_hdr_to_8bit = 1;  // 10- and 12-bit pictures come out in 8 bits
  options->ignore_transformations = decode.auto_rotate ? 0 : 1;
  heif_image* raw = nullptr;
  Check(heif_decode_image(handle, &raw, heif_colorspace_RGB, alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                          options.get()),
        "the picture cannot be decoded");
  const std::unique_ptr<heif_image, ImageCloser> image(raw);
  const int width = heif_image_get_width(raw, heif_channel_interleaved);
  const int height = heif_image_get_height(raw, heif_channel_interleaved);
  CheckSize(width, height);
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
  const int n = alpha ? 4 : 3;
  if (!plane || stride < width * n) Fail(ErrorCode::Codec, "the decoder gave no pixels");
  Bitmap out = Bitmap::Unfilled(width, height, alpha ? PixelFormat::k32 : PixelFormat::k24);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = plane + std::size_t(y) * stride;
    std::uint8_t* o = out.row(y);
    for (int x = 0; x < width; ++x, in += n, o += n) {
      o[0] = in[2], o[1] = in[1], o[2] = in[0];
      if (n == 4) o[3] = in[3];
    }
  }
  PhotoInfo photo;  // upright already: libheif turned it
  photo.icc = IccProfile(handle);
  if (photo.icc.empty()) photo.icc = fallback_icc;
  return photo.icc.empty() ? out : FinishPhoto(std::move(out), photo, decode);
}

// The box's size for a picture: the largest with its proportions, never larger than the picture.
void FitInto(int width, int height, int max_width, int max_height, int& w, int& h) {
  const double scale = std::min({1.0, double(max_width) / width, double(max_height) / height});
  w = std::max(1, int(std::nearbyint(width * scale)));
  h = std::max(1, int(std::nearbyint(height * scale)));
}

}  // namespace

HeifInfo ReadHeifInfo(std::span<const std::uint8_t> data, const DecodeOptions& options) { return Open(data, options).info; }

Bitmap DecodeHeif(std::span<const std::uint8_t> data, const DecodeOptions& options) {
  Opened o = Open(data, options);
  return DecodeHandle(o.context.get(), o.primary.get(), options);
}

Bitmap DecodeHeifReduced(std::span<const std::uint8_t> data, int max_width, int max_height, const DecodeOptions& options) {
  if (max_width <= 0 || max_height <= 0) throw Error(ErrorCode::InvalidArgument, "HEIF: no room for the picture");
  Opened o = Open(data, options);
  int w = 0, h = 0;
  FitInto(o.info.width, o.info.height, max_width, max_height, w, h);
  Bitmap source;
  if (o.info.thumbnail_count > 0) {
    std::vector<heif_item_id> ids(static_cast<std::size_t>(o.info.thumbnail_count));
    const int listed = heif_image_handle_get_list_of_thumbnail_IDs(o.primary.get(), ids.data(), o.info.thumbnail_count);
    ImageHandle best;
    for (int i = 0; i < listed; ++i) {
      heif_image_handle* thumb = nullptr;
      if (heif_image_handle_get_thumbnail(o.primary.get(), ids[std::size_t(i)], &thumb).code != heif_error_Ok) continue;
      ImageHandle candidate(thumb);
      int tw = heif_image_handle_get_width(thumb), th = heif_image_handle_get_height(thumb);
      if (!options.auto_rotate) tw = heif_image_handle_get_ispe_width(thumb), th = heif_image_handle_get_ispe_height(thumb);
      // A thumbnail larger than the picture it stands for is damaged.
      const bool plausible = tw > 0 && th > 0 && tw <= o.info.width && th <= o.info.height;
      const bool large_enough = plausible && tw >= w && th >= h;
      if (large_enough && (!best || tw < heif_image_handle_get_width(best.get()))) best = std::move(candidate);
    }
    // A damaged thumbnail is no reason to fail: the whole picture is read instead.
    if (best) {
      try {
        source = DecodeHandle(o.context.get(), best.get(), options, IccProfile(o.primary.get()));
      } catch (const Error&) {
        source = Bitmap();
      }
    }
  }
  if (source.empty()) source = DecodeHandle(o.context.get(), o.primary.get(), options);
  Bitmap opaque = ComposedOverWhite(source);
  if (opaque.width() == w && opaque.height() == h) return opaque;
  if (opaque.width() < w || opaque.height() < h) return opaque;  // never enlarged here
  return DownscaleByArea(opaque, w, h);
}

}  // namespace vistrel
