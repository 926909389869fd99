// Vistrel - picture viewer and organiser.
#include "formats/jpeg.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>

#include "util/error.h"

namespace vistrel {

namespace {

// libjpeg reports fatal errors through error_exit; we jump back to the caller and throw there,
// so no C++ exception ever crosses libjpeg's C frames.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info) {
  auto* err = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr, int) {}  // warnings are not fatal; corrupt data shows as grey

struct Decompressor {
  jpeg_decompress_struct info{};
  ErrorManager err{};
  Decompressor() {
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
  }
  ~Decompressor() { jpeg_destroy_decompress(&info); }
};

struct Compressor {
  jpeg_compress_struct info{};
  ErrorManager err{};
  Compressor() {
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
  }
  ~Compressor() { jpeg_destroy_compress(&info); }
};

void ConvertCmykRow(const std::uint8_t* cmyk, std::uint8_t* bgr, int width, bool inverted) {
  for (int x = 0; x < width; ++x) {
    unsigned c = cmyk[4 * x], m = cmyk[4 * x + 1], y = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    bgr[3 * x] = static_cast<std::uint8_t>(y * k / 255);
    bgr[3 * x + 1] = static_cast<std::uint8_t>(m * k / 255);
    bgr[3 * x + 2] = static_cast<std::uint8_t>(c * k / 255);
  }
}

// Runs libjpeg calls; a libjpeg error comes back here by longjmp and leaves as Error. The body
// must own no objects with destructors, since the jump skips its frames.
template <typename Body>
void Guarded(ErrorManager& err, Body&& body) {
  if (setjmp(err.jump)) throw Error(ErrorCode::Codec, std::string("JPEG error: ") + err.message);
  body();
}

}  // namespace

namespace {

// Picks the smallest scale numerator over 8 whose output still covers the wanted size.
void ChooseScale(jpeg_decompress_struct& info, int min_width, int min_height) {
  for (unsigned num = 1; num <= 8; ++num) {
    info.scale_num = num;
    info.scale_denom = 8;
    jpeg_calc_output_dimensions(&info);
    if (info.output_width >= static_cast<JDIMENSION>(std::max(min_width, 1)) &&
        info.output_height >= static_cast<JDIMENSION>(std::max(min_height, 1)))
      return;
  }
}

Bitmap Decode(std::span<const std::uint8_t> data, int min_width, int min_height) {
  Decompressor d;
  Bitmap bitmap;
  std::vector<std::uint8_t> cmyk_row;
  bool cmyk = false;
  Guarded(d.err, [&] {
    jpeg_create_decompress(&d.info);
    jpeg_mem_src(&d.info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&d.info, TRUE);
    cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    d.info.dct_method = JDCT_ISLOW;
    if (min_width > 0 || min_height > 0)
      ChooseScale(d.info, min_width, min_height);
    else
      jpeg_calc_output_dimensions(&d.info);
  });
  // Checked against the pixel limit before anything is allocated. Left unfilled: every row is
  // written below (libjpeg pads a truncated file with grey rows rather than stopping short),
  // and a fatal error discards the bitmap.
  bitmap = Bitmap::Unfilled(static_cast<int>(d.info.output_width), static_cast<int>(d.info.output_height),
                            PixelFormat::k24);
  if (cmyk) cmyk_row.resize(static_cast<std::size_t>(bitmap.width()) * 4);
  Guarded(d.err, [&] {
    jpeg_start_decompress(&d.info);
    // Adobe writes CMYK inverted; its marker is what tells.
    const bool inverted = d.info.saw_Adobe_marker;
    while (d.info.output_scanline < d.info.output_height) {
      const int y = static_cast<int>(d.info.output_scanline);
      JSAMPROW row = cmyk ? cmyk_row.data() : bitmap.row(y);
      jpeg_read_scanlines(&d.info, &row, 1);
      if (cmyk) ConvertCmykRow(cmyk_row.data(), bitmap.row(y), bitmap.width(), inverted);
    }
    jpeg_finish_decompress(&d.info);
  });
  return bitmap;
}

}  // namespace

Bitmap DecodeJpeg(std::span<const std::uint8_t> data) { return Decode(data, 0, 0); }

JpegSize ReadJpegSize(std::span<const std::uint8_t> data) {
  Decompressor d;
  JpegSize size;
  Guarded(d.err, [&] {
    jpeg_create_decompress(&d.info);
    jpeg_mem_src(&d.info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&d.info, TRUE);
    size.width = static_cast<int>(d.info.image_width);
    size.height = static_cast<int>(d.info.image_height);
  });
  return size;
}

Bitmap DecodeJpegScaled(std::span<const std::uint8_t> data, int min_width, int min_height) {
  return Decode(data, std::max(min_width, 1), std::max(min_height, 1));
}

std::vector<std::uint8_t> EncodeJpeg(const Bitmap& source, int quality) {
  if (source.empty()) throw Error(ErrorCode::InvalidArgument, "Cannot encode an empty picture as JPEG");
  const Bitmap rgb = source.format() == PixelFormat::k24 ? Bitmap() : source.toRgb24();
  const Bitmap& pixels = source.format() == PixelFormat::k24 ? source : rgb;
  Compressor c;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  try {
    Guarded(c.err, [&] {
      jpeg_create_compress(&c.info);
      jpeg_mem_dest(&c.info, &buffer, &size);
      c.info.image_width = static_cast<JDIMENSION>(pixels.width());
      c.info.image_height = static_cast<JDIMENSION>(pixels.height());
      c.info.input_components = 3;
      c.info.in_color_space = JCS_EXT_BGR;
      jpeg_set_defaults(&c.info);
      jpeg_set_quality(&c.info, quality, TRUE);
      jpeg_start_compress(&c.info, TRUE);
      while (c.info.next_scanline < c.info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.row(static_cast<int>(c.info.next_scanline)));
        jpeg_write_scanlines(&c.info, &row, 1);
      }
      jpeg_finish_compress(&c.info);
    });
  } catch (...) {
    std::free(buffer);
    throw;
  }
  std::vector<std::uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace vistrel
