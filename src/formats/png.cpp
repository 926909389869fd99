// Vistrel - picture viewer and organiser.
#include "formats/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
  png_size_t row_bytes = 0;
};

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
  if (bit_depth == 16) png_set_scale_16(s.png);
  if ((color_type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(s.png);
  png_set_bgr(s.png);

  // Samples are sRGB unless a gAMA chunk says otherwise; an sRGB chunk wins over gAMA.
  png_fixed_point file_gamma = kSrgbFileGamma;
  png_fixed_point stated = 0;
  if (!png_get_valid(s.png, s.info, PNG_INFO_sRGB) && png_get_gAMA_fixed(s.png, s.info, &stated) && stated > 0)
    file_gamma = stated;
  if (file_gamma != kSrgbFileGamma) png_set_gamma_fixed(s.png, PNG_GAMMA_sRGB, file_gamma);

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
  png_read_end(s.png, nullptr);
  return true;
}

[[noreturn]] void Fail(const ReadState& s) { throw Error(ErrorCode::Codec, std::string("PNG error: ") + s.message); }

}  // namespace

bool HasPngSignature(std::span<const std::uint8_t> data) {
  return data.size() >= 8 && std::memcmp(data.data(), kPngSignature, 8) == 0;
}

Bitmap DecodePng(std::span<const std::uint8_t> data) {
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
  Bitmap bitmap(static_cast<int>(h.width), static_cast<int>(h.height), h.alpha ? PixelFormat::k32 : PixelFormat::k24);
  if (h.row_bytes != std::size_t{h.width} * (h.alpha ? 4 : 3))
    throw Error(ErrorCode::Codec, "PNG error: unexpected row layout after the conversions");
  std::vector<png_bytep> rows(h.height);
  for (png_uint_32 y = 0; y < h.height; ++y) rows[y] = bitmap.row(static_cast<int>(y));
  if (!ReadRows(s, rows.data())) Fail(s);
  return bitmap;
}

}  // namespace vistrel
