// Vistrel - picture viewer and organiser.
#include "formats/raster_formats.h"

#include "formats/bmp.h"
#include "formats/jpeg.h"
#include "formats/pcx.h"
#include "formats/pgm.h"
#include "formats/png.h"
#include "formats/tga.h"
#include "formats/tiff.h"
#include "formats/wbmp.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel {

namespace {

// Maps a file extension to the function that decodes such a file into a RasterPicture. Small
// adapters give the codecs, whose signatures differ, the one signature the table needs, and tag
// the result with its kind. Some rows also carry a test of the file's bytes or a function that
// reads from a path. Callers look a row up by extension and call through its pointers; the table
// is constant, so rows handed out stay valid for the whole run.
template <RasterKind kKind, Bitmap (*kRead)(std::span<const std::uint8_t>)>
RasterPicture ReadPlain(std::vector<std::uint8_t> bytes, const DecodeOptions&) {
  return {kKind, kRead(bytes), {}, {}};
}

// Fills the read_file column. The kind is a template argument because the table holds plain
// function pointers, which cannot carry it along.
template <RasterKind kKind>
RasterPicture ReadBmpFileAs(const std::string& path, const DecodeOptions&) {
  return {kKind, ReadBmpFile(path), {}, {}};
}

RasterPicture ReadJpeg(std::vector<std::uint8_t> bytes, const DecodeOptions& options) {
  RasterPicture picture{RasterKind::Jpeg, {}, {}, {}};
  picture.pixels = DecodeJpeg(bytes, options, &picture.warnings);
  // Moved only after DecodeJpeg has read the bytes; the other way round it would see an empty
  // vector.
  picture.source_bytes = std::move(bytes);
  return picture;
}

RasterPicture ReadPng(std::vector<std::uint8_t> bytes, const DecodeOptions& options) {
  RasterPicture picture{RasterKind::Png, DecodePng(bytes, options), {}, {}};
  picture.straight_alpha = picture.pixels.format() == PixelFormat::k32;
  return picture;
}

bool TakesPng(std::span<const std::uint8_t> bytes) { return HasPngSignature(bytes); }

// As the registry reads TIFF: whatever came out, without notices.
RasterPicture ReadTiff(std::vector<std::uint8_t> bytes, const DecodeOptions& options) {
  // The size passed equals the bytes at hand, so the notice about a partly read file cannot arise;
  // one about missing rows is dropped with the rest of the result.
  return {RasterKind::Bitmap, DecodeTiffInMemory(bytes, bytes.size(), options).bitmap, {}, {}};
}

// Only binary grey maps; other Netpbm variants are refused rather than misread as grey bytes.
RasterPicture ReadNetpbm(std::vector<std::uint8_t> bytes, const DecodeOptions&) {
  // The test needs two bytes; shorter input, or input not starting with P, is left to DecodePgm.
  // The extension does not matter, so a P5 file named .ppm is read.
  if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] != '5')
    throw Error(ErrorCode::Unsupported, "Only binary grey-map (P5) Netpbm files can be read");
  return {RasterKind::Bitmap, DecodePgm(bytes), {}, {}};
}

constexpr auto kBmp = ReadPlain<RasterKind::Bitmap, ReadBmp>;
constexpr auto kDib = ReadPlain<RasterKind::Dib, ReadBmp>;
constexpr auto kTga = ReadPlain<RasterKind::Targa, ReadTga>;
constexpr auto kWbmp = ReadPlain<RasterKind::Wbmp, ReadWbmp>;
constexpr auto kPcx = ReadPlain<RasterKind::Bitmap, DecodePcx>;

// Extensions must be lower case, without a dot and unique, because the search compares exactly and
// stops at the first match. Rows with four values leave read_file null.
const RasterFormat kFormats[] = {
    {"bmp", RasterKind::Bitmap, kBmp, nullptr, ReadBmpFileAs<RasterKind::Bitmap>},
    {"rle", RasterKind::Bitmap, kBmp, nullptr, ReadBmpFileAs<RasterKind::Bitmap>},
    {"dib", RasterKind::Dib, kDib, nullptr, ReadBmpFileAs<RasterKind::Dib>},
    {"jpg", RasterKind::Jpeg, ReadJpeg, nullptr},
    {"jpeg", RasterKind::Jpeg, ReadJpeg, nullptr}, {"jpe", RasterKind::Jpeg, ReadJpeg, nullptr},
    {"jfif", RasterKind::Jpeg, ReadJpeg, nullptr}, {"png", RasterKind::Png, ReadPng, TakesPng},
    {"tga", RasterKind::Targa, kTga, nullptr},     {"win", RasterKind::Targa, kTga, nullptr},
    {"vst", RasterKind::Targa, kTga, nullptr},     {"vda", RasterKind::Targa, kTga, nullptr},
    {"icb", RasterKind::Targa, kTga, nullptr},     {"wbmp", RasterKind::Wbmp, kWbmp, nullptr},
    {"tif", RasterKind::Bitmap, ReadTiff, nullptr}, {"tiff", RasterKind::Bitmap, ReadTiff, nullptr},
    {"fax", RasterKind::Bitmap, ReadTiff, nullptr}, {"pcx", RasterKind::Bitmap, kPcx, nullptr},
    {"pcc", RasterKind::Bitmap, kPcx, nullptr},    {"scr", RasterKind::Bitmap, kPcx, nullptr},
    {"pgm", RasterKind::Bitmap, ReadNetpbm, nullptr}, {"ppm", RasterKind::Bitmap, ReadNetpbm, nullptr},
    {"pbm", RasterKind::Bitmap, ReadNetpbm, nullptr},
};

}  // namespace

const char* RasterKindName(RasterKind kind) {
  switch (kind) {
    case RasterKind::Bitmap: return "bitmap";
    case RasterKind::Jpeg: return "jpeg";
    case RasterKind::Png: return "png";
    case RasterKind::Targa: return "targa";
    case RasterKind::Dib: return "dib";
    case RasterKind::Wbmp: return "wbmp";
  }
  return "unknown";
}

std::span<const RasterFormat> RasterFormats() { return kFormats; }

const RasterFormat* FindRasterFormat(const std::string& extension) {
  std::string ext = ToLowerAscii(extension);
  // One leading dot is dropped, so ".JPG" finds the "jpg" row.
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  for (const RasterFormat& f : kFormats)
    if (ext == f.extension) return &f;
  return nullptr;
}

}  // namespace vistrel
