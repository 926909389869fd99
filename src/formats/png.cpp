// Vistrel - picture viewer and organiser.
#include "formats/png.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/photo/colour_transform.h"
#include "formats/photo/orientation.h"
#include "formats/photo/photo_finish.h"
#include "util/error.h"

namespace vistrel {

namespace {

// libpng reports errors by longjmp. Everything that runs between a setjmp and libpng's calls
// below is plain data, so no destructor is skipped; C++ objects live in the callers.
struct ReadState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  char message[200] = {};
};

void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message ? message : "unknown error");
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}  // warnings change nothing we show

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  if (length > state->size - state->pos) png_error(png, "the file ends early");
  std::memcpy(out, state->data + state->pos, length);
  state->pos += length;
}

// The gamma of sRGB samples as a gAMA chunk states it (1 / 2.2 in units of 1 / 100000).
constexpr png_fixed_point kSrgbFileGamma = 45455;

struct Header {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool alpha = false;
  bool wide = false;  // 16-bit samples kept for the colour conversion (machine byte order)
  png_size_t row_bytes = 0;
  std::vector<std::uint8_t> icc;  // from iCCP
};

// The orientation in an eXIf chunk (read before or after the image data); 1 without one.
int ExifOrientation(png_structp png, png_infop info) {
  png_uint_32 length = 0;
  png_bytep exif = nullptr;
  if (!png_get_eXIf_1(png, info, &length, &exif) || !exif) return kUpright;
  return ReadExifOrientation({exif, length});
}

// Reads the chunks before the image data and sets the transformations that give 8-bit BGR or
// BGRA rows. Returns false after a libpng error (the message is in the state).
bool ReadHeader(ReadState& s, Header& h) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_set_read_fn(s.png, &s, ReadFromMemory);
  png_set_user_limits(s.png, 0x7FFFFFFF, 0x7FFFFFFF);  // the pixel limit of Bitmap decides
  png_read_info(s.png, s.info);

  const int color_type = png_get_color_type(s.png, s.info);
  const int bit_depth = png_get_bit_depth(s.png, s.info);
  const bool has_trns = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
  h.alpha = (color_type & PNG_COLOR_MASK_ALPHA) != 0 || has_trns;

  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
  if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
  if (has_trns) png_set_tRNS_to_alpha(s.png);

  // An embedded profile decides the colours; it is applied after decoding (photo_finish.h), on
  // the 16-bit samples where the file has them.
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profile_length = 0;
  if (png_get_iCCP(s.png, s.info, &name, &compression, &profile, &profile_length) && profile && profile_length > 0)
    h.icc.assign(profile, profile + profile_length);
  h.wide = bit_depth == 16 && !h.icc.empty();
  if (h.wide && std::endian::native == std::endian::little) png_set_swap(s.png);  // samples in machine order
  else if (bit_depth == 16) png_set_scale_16(s.png);
  if ((color_type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(s.png);
  png_set_bgr(s.png);

  // Without a profile, samples are sRGB unless a gAMA chunk says otherwise; an sRGB chunk wins
  // over gAMA.
  png_fixed_point file_gamma = kSrgbFileGamma;
  png_fixed_point stated = 0;
  if (!png_get_valid(s.png, s.info, PNG_INFO_sRGB) && png_get_gAMA_fixed(s.png, s.info, &stated) && stated > 0)
    file_gamma = stated;
  if (file_gamma != kSrgbFileGamma && h.icc.empty()) png_set_gamma_fixed(s.png, PNG_GAMMA_sRGB, file_gamma);

  png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);
  h.width = png_get_image_width(s.png, s.info);
  h.height = png_get_image_height(s.png, s.info);
  h.row_bytes = png_get_rowbytes(s.png, s.info);
  return true;
}

// Reads every pass of the image into the rows and checks the chunks after it.
bool ReadRows(ReadState& s, png_bytepp rows) {
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_read_image(s.png, rows);
  png_read_end(s.png, s.info);  // an eXIf chunk may follow the image data
  return true;
}

[[noreturn]] void Fail(const ReadState& s) { throw Error(ErrorCode::Codec, std::string("PNG error: ") + s.message); }

}  // namespace

bool HasPngSignature(std::span<const std::uint8_t> data) {
  return data.size() >= 8 && std::memcmp(data.data(), kPngSignature, 8) == 0;
}

Bitmap DecodePng(std::span<const std::uint8_t> data, const DecodeOptions& options) {
  ReadState s;
  s.data = data.data();
  s.size = data.size();
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, OnError, OnWarning);
  if (!s.png) throw Error(ErrorCode::Codec, "PNG error: out of memory");
  s.info = png_create_info_struct(s.png);
  struct Guard {
    ReadState& s;
    ~Guard() { png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr); }
  } guard{s};
  if (!s.info) throw Error(ErrorCode::Codec, "PNG error: out of memory");

  Header h;
  if (!ReadHeader(s, h)) Fail(s);
  // Checked against the pixel limit before anything is allocated.
  if (h.width > 0x7FFFFFFF || h.height > 0x7FFFFFFF) throw Error(ErrorCode::TooLarge, "PNG error: the picture is too large");
  const int samples = h.alpha ? 4 : 3;
  Bitmap bitmap(static_cast<int>(h.width), static_cast<int>(h.height), h.alpha ? PixelFormat::k32 : PixelFormat::k24);
  if (h.row_bytes != std::size_t{h.width} * static_cast<std::size_t>(samples) * (h.wide ? 2 : 1))
    throw Error(ErrorCode::Codec, "PNG error: unexpected row layout after the conversions");
  std::vector<png_bytep> rows(h.height);
  PixelBuffer wide;
  if (h.wide) {
    wide.resize(std::size_t{h.height} * h.row_bytes);  // the bitmap above passed the pixel limit
    for (png_uint_32 y = 0; y < h.height; ++y) rows[y] = wide.data() + std::size_t{y} * h.row_bytes;
  } else {
    for (png_uint_32 y = 0; y < h.height; ++y) rows[y] = bitmap.row(static_cast<int>(y));
  }
  if (!ReadRows(s, rows.data())) Fail(s);

  PhotoInfo info;
  info.orientation = ExifOrientation(s.png, s.info);
  if (!h.wide) {
    info.icc = std::move(h.icc);
    return FinishPhoto(std::move(bitmap), info, options);
  }
  // 16-bit samples through the profile down to 8 bits; a profile that does not fit them is
  // ignored and the samples are scaled as libpng would (round(v * 255 / 65535)).
  PixelLayout layout{SampleModel::Rgb, 2, samples, h.alpha, false};
  if (h.icc.size() >= 20 && std::memcmp(h.icc.data() + 16, "GRAY", 4) == 0) layout.model = SampleModel::Grey;
  const auto transform = ColourTransform::ToSrgb(h.icc, layout);
  for (png_uint_32 y = 0; y < h.height; ++y) {
    std::uint8_t* out = bitmap.row(static_cast<int>(y));
    if (transform) {
      transform->convert(rows[y], out, h.width);
      continue;
    }
    for (std::size_t i = 0; i < std::size_t{h.width} * static_cast<std::size_t>(samples); ++i) {
      std::uint16_t v;
      std::memcpy(&v, rows[y] + 2 * i, 2);
      out[i] = static_cast<std::uint8_t>((v * 255u + 32767u) / 65535u);
    }
  }
  return ApplyOrientation(std::move(bitmap), EffectiveOrientation(info.orientation, options));
}

}  // namespace vistrel
