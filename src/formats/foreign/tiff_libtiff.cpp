// Vistrel - picture viewer and organiser.
#include "formats/foreign/tiff_libtiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "formats/photo/photo_finish.h"
#include "formats/tiff.h"
#include "util/error.h"

namespace vistrel {

namespace {

// The file in memory as libtiff's client I/O, and the first error libtiff reported on it.
struct MemoryFile {
  std::span<const std::uint8_t> data;
  std::uint64_t position = 0;
  std::string first_error;
};

tmsize_t ReadProc(thandle_t handle, void* into, tmsize_t size) {
  auto* f = static_cast<MemoryFile*>(handle);
  if (size <= 0 || f->position >= f->data.size()) return 0;
  const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), f->data.size() - f->position);
  std::memcpy(into, f->data.data() + f->position, static_cast<std::size_t>(n));
  f->position += n;
  return static_cast<tmsize_t>(n);
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(handle);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = f->position;
  else if (whence == SEEK_END) base = f->data.size();
  const std::uint64_t target = base + offset;
  if (target < base) return static_cast<toff_t>(-1);
  f->position = target;  // past the end is allowed; reads there return nothing
  return f->position;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->data.size(); }
// The bytes are in memory already: handing them over as a mapping spares libtiff a copy of every
// compressed strip. libtiff only reads through the mapping of a file opened for reading.
int MapProc(thandle_t handle, void** base, toff_t* size) {
  auto* f = static_cast<MemoryFile*>(handle);
  *base = const_cast<std::uint8_t*>(f->data.data());
  *size = f->data.size();
  return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}

int KeepFirstError(TIFF*, void* user_data, const char*, const char* format, va_list args) {
  auto* f = static_cast<MemoryFile*>(user_data);
  if (f->first_error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    f->first_error = text;
  }
  return 1;
}
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

[[noreturn]] void Fail(ErrorCode code, const std::string& reason) { throw Error(code, "TIFF: " + reason); }

// What libtiff said, or the given reason when it said nothing.
[[noreturn]] void FailWithLibraryReason(const MemoryFile& file, const std::string& fallback) {
  Fail(ErrorCode::Corrupt, file.first_error.empty() ? fallback : file.first_error);
}

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

struct Layout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bits = 1;
  std::uint16_t samples = 1;
  std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  std::uint16_t sample_format = SAMPLEFORMAT_UINT;
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  std::uint16_t extra_kind = EXTRASAMPLE_UNSPECIFIED;  // of the first extra sample, if any
  std::uint16_t extra_count = 0;
};

Layout ReadLayout(TIFF* tif) {
  Layout l;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.sample_format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric)) l.photometric = PHOTOMETRIC_MINISBLACK;
  std::uint16_t* kinds = nullptr;
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &l.extra_count, &kinds) && l.extra_count > 0 && kinds)
    l.extra_kind = kinds[0];
  else
    l.extra_count = 0;
  return l;
}

bool HasAlpha(const Layout& l) {
  return l.extra_count > 0 && (l.extra_kind == EXTRASAMPLE_ASSOCALPHA || l.extra_kind == EXTRASAMPLE_UNASSALPHA);
}

std::uint8_t Reduce16(std::uint16_t v) { return static_cast<std::uint8_t>((v + 128u) / 257u); }  // v / 257 rounded

// Undoes premultiplied colour: colour * 255 / alpha, rounded, at most 255.
void Unpremultiply(Bitmap& bgra) {
  for (int y = 0; y < bgra.height(); ++y) {
    std::uint8_t* p = bgra.row(y);
    for (int x = 0; x < bgra.width(); ++x, p += 4) {
      const int a = p[3];
      if (a == 0 || a == 255) continue;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::min(255.0, std::nearbyint(p[c] * 255.0 / a)));
    }
  }
}

// Grey or RGB samples of 8 or 16 bits, with an optional alpha sample, placed sample by sample
// from the decoded strips or tiles of either planar configuration. These are the forms whose
// 16-bit samples are reduced by rounding and whose unassociated alpha is kept as stored.
bool TakesDirectPath(const Layout& l) {
  const bool grey = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
  const int colours = grey ? 1 : l.photometric == PHOTOMETRIC_RGB ? 3 : 0;
  return colours > 0 && (l.bits == 8 || l.bits == 16) && l.sample_format == SAMPLEFORMAT_UINT &&
         l.samples >= colours && l.samples - colours == l.extra_count;
}

// Where the samples go: grey into all three colours (white-is-zero inverted), RGB reversed into
// blue, green, red, the first extra sample into alpha when it is alpha; other extras are skipped.
struct Destination {
  int colours = 1;
  bool alpha = false;
  bool invert = false;
  int pixel_bytes = 3;
};

std::uint8_t ToByte(std::uint8_t v) { return v; }
std::uint8_t ToByte(std::uint16_t v) { return Reduce16(v); }

// Whole pixels of contiguous samples, one row's run of `columns` pixels.
template <typename Sample>
void PlaceContiguousRun(const Destination& d, const Sample* in, int per_pixel, std::uint32_t columns, std::uint8_t* out) {
  for (std::uint32_t c = 0; c < columns; ++c, in += per_pixel, out += d.pixel_bytes) {
    if (d.colours == 3) {
      out[0] = ToByte(in[2]), out[1] = ToByte(in[1]), out[2] = ToByte(in[0]);
    } else {
      const std::uint8_t v = d.invert ? static_cast<std::uint8_t>(255 - ToByte(in[0])) : ToByte(in[0]);
      out[0] = out[1] = out[2] = v;
    }
    if (d.alpha) out[3] = ToByte(in[d.colours]);
  }
}

// One plane's samples (planar configuration 2) into their byte of each pixel.
template <typename Sample>
void PlacePlaneRun(const Destination& d, const Sample* in, int plane, std::uint32_t columns, std::uint8_t* out) {
  if (plane >= d.colours && !(plane == d.colours && d.alpha)) return;
  for (std::uint32_t c = 0; c < columns; ++c, out += d.pixel_bytes) {
    const std::uint8_t v = ToByte(in[c]);
    if (plane == d.colours) out[3] = v;
    else if (d.colours == 3) out[2 - plane] = v;
    else out[0] = out[1] = out[2] = d.invert ? static_cast<std::uint8_t>(255 - v) : v;
  }
}

// Places one decoded block (a strip or a tile) of `block_width` x `rows` pixels at (x0, y0):
// every sample of the pixel when contiguous, sample `plane` only when planes are separate.
// libtiff hands 16-bit samples over in this machine's byte order.
template <typename Sample>
void PlaceBlock(const Layout& l, const Destination& d, const std::uint8_t* data, std::size_t bytes, std::uint32_t x0,
                std::uint32_t y0, std::uint32_t block_width, std::uint32_t rows, int plane, Bitmap& out) {
  const int per_pixel = l.planar == PLANARCONFIG_CONTIG ? l.samples : 1;
  const std::size_t row_bytes = std::size_t{block_width} * per_pixel * sizeof(Sample);
  const std::uint32_t columns = std::min(block_width, l.width - x0);
  std::vector<Sample> aligned(std::size_t{block_width} * per_pixel);
  for (std::uint32_t r = 0; r < rows && y0 + r < l.height; ++r) {
    if ((r + 1) * row_bytes > bytes) return;  // the rest of the block was not decoded
    const Sample* in = reinterpret_cast<const Sample*>(data + r * row_bytes);
    if (reinterpret_cast<std::uintptr_t>(in) % alignof(Sample) != 0) {
      std::memcpy(aligned.data(), data + r * row_bytes, row_bytes);
      in = aligned.data();
    }
    std::uint8_t* target = out.row(static_cast<int>(y0 + r)) + std::size_t{x0} * d.pixel_bytes;
    if (l.planar == PLANARCONFIG_CONTIG) PlaceContiguousRun(d, in, per_pixel, columns, target);
    else PlacePlaneRun(d, in, plane, columns, target);
  }
}

void ReadDirect(TIFF* tif, MemoryFile& file, const Layout& l, Bitmap& out) {
  Destination dest;
  dest.colours = l.photometric == PHOTOMETRIC_RGB ? 3 : 1;
  dest.alpha = HasAlpha(l);
  dest.invert = l.photometric == PHOTOMETRIC_MINISWHITE;
  dest.pixel_bytes = out.bitsPerPixel() / 8;
  auto place = [&](const std::uint8_t* data, std::size_t bytes, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                   std::uint32_t rows, int plane) {
    if (l.bits == 16) PlaceBlock<std::uint16_t>(l, dest, data, bytes, x, y, w, rows, plane, out);
    else PlaceBlock<std::uint8_t>(l, dest, data, bytes, x, y, w, rows, plane, out);
  };
  const int planes = l.planar == PLANARCONFIG_SEPARATE ? l.samples : 1;
  if (TIFFIsTiled(tif)) {
    std::uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    const tmsize_t tile_bytes = TIFFTileSize(tif);
    if (tw == 0 || th == 0 || tile_bytes <= 0) FailWithLibraryReason(file, "the tile size is invalid");
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(tile_bytes));
    for (int plane = 0; plane < planes; ++plane)
      for (std::uint32_t y = 0; y < l.height; y += th)
        for (std::uint32_t x = 0; x < l.width; x += tw) {
          const tmsize_t n = TIFFReadTile(tif, tile.data(), x, y, 0, static_cast<std::uint16_t>(plane));
          if (n < 0) FailWithLibraryReason(file, "a tile cannot be decoded");
          place(tile.data(), static_cast<std::size_t>(n), x, y, tw, th, plane);
        }
    return;
  }
  std::uint32_t rows_per_strip = l.height;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
  rows_per_strip = std::clamp<std::uint32_t>(rows_per_strip, 1, l.height);
  const tmsize_t strip_bytes = TIFFStripSize(tif);
  if (strip_bytes <= 0) FailWithLibraryReason(file, "the strip size is invalid");
  std::vector<std::uint8_t> strip(static_cast<std::size_t>(strip_bytes));
  for (int plane = 0; plane < planes; ++plane)
    for (std::uint32_t y = 0; y < l.height; y += rows_per_strip) {
      const std::uint32_t index = TIFFComputeStrip(tif, y, static_cast<std::uint16_t>(plane));
      const tmsize_t n = TIFFReadEncodedStrip(tif, index, strip.data(), strip_bytes);
      if (n < 0) FailWithLibraryReason(file, "a strip cannot be decoded");
      place(strip.data(), static_cast<std::size_t>(n), 0, y, l.width, rows_per_strip, plane);
    }
}

// Every other form libtiff knows (bilevel and fax, palettes, CMYK, YCbCr and JPEG, CIE L*a*b*,
// 2- and 4-bit samples) through its RGBA image, which comes out with premultiplied alpha. It is
// fetched in bands of rows, so the only whole-picture buffer is the bitmap itself.
void ReadThroughRgba(TIFF* tif, MemoryFile& file, const Layout& l, Bitmap& out) {
  char reason[1024] = {};
  if (!TIFFRGBAImageOK(tif, reason)) Fail(ErrorCode::Unsupported, reason);
  TIFFRGBAImage image{};
  if (!TIFFRGBAImageBegin(&image, tif, 0, reason)) Fail(ErrorCode::Unsupported, reason);
  struct End {
    TIFFRGBAImage* image;
    ~End() { TIFFRGBAImageEnd(image); }
  } end{&image};
  image.req_orientation = image.orientation;  // the rows as stored: the photo code turns them
  constexpr std::uint32_t kBandRows = 64;
  std::vector<std::uint32_t> band(std::size_t{l.width} * std::min(kBandRows, l.height));
  const int pixel_bytes = out.bitsPerPixel() / 8;
  for (std::uint32_t y0 = 0; y0 < l.height; y0 += kBandRows) {
    const std::uint32_t rows = std::min(kBandRows, l.height - y0);
    image.row_offset = static_cast<int>(y0);
    image.col_offset = 0;
    if (!TIFFRGBAImageGet(&image, band.data(), l.width, rows)) FailWithLibraryReason(file, "the picture cannot be decoded");
    for (std::uint32_t r = 0; r < rows; ++r) {
      const std::uint32_t* in = band.data() + std::size_t{r} * l.width;
      std::uint8_t* p = out.row(static_cast<int>(y0 + r));
      for (std::uint32_t x = 0; x < l.width; ++x, p += pixel_bytes) {
        p[0] = static_cast<std::uint8_t>(TIFFGetB(in[x]));
        p[1] = static_cast<std::uint8_t>(TIFFGetG(in[x]));
        p[2] = static_cast<std::uint8_t>(TIFFGetR(in[x]));
        if (pixel_bytes == 4) p[3] = static_cast<std::uint8_t>(TIFFGetA(in[x]));
      }
    }
  }
  if (out.bitsPerPixel() == 32) Unpremultiply(out);
}

// What the photo code applies: tag 274 and the embedded profile (tag 34675).
PhotoInfo ReadPhotoInfo(TIFF* tif) {
  PhotoInfo photo;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  if (TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation)) photo.orientation = ValidOrientation(orientation);
  std::uint32_t size = 0;
  const void* icc = nullptr;
  if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &size, &icc) && icc && size > 0) {
    const auto* bytes = static_cast<const std::uint8_t*>(icc);
    photo.icc.assign(bytes, bytes + size);
  }
  return photo;
}

}  // namespace

LibtiffPicture DecodeTiffWithLibtiff(std::span<const std::uint8_t> data, const DecodeOptions& decode) {
  MemoryFile file;
  file.data = data;
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
  if (!options) throw std::bad_alloc();
  // No single buffer of libtiff's may pass what a picture at the pixel limit could need.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kMaxPictureFileBytes));
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepFirstError, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, nullptr);
  TiffHandle tif(TIFFClientOpenExt("picture", "r", &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                   UnmapProc, options.get()));
  if (!tif) FailWithLibraryReason(file, "not a TIFF file");

  const Layout l = ReadLayout(tif.get());
  if (l.width == 0 || l.height == 0 || l.width > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ||
      l.height > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
    Fail(ErrorCode::Corrupt, "invalid picture size " + std::to_string(l.width) + " x " + std::to_string(l.height));
  if (std::uint64_t{l.width} * l.height > kMaxBitmapPixels)
    Fail(ErrorCode::TooLarge, "the picture of " + std::to_string(l.width) + " x " + std::to_string(l.height) +
                                  " pixels is larger than the program can hold");
  if (l.sample_format == SAMPLEFORMAT_IEEEFP) Fail(ErrorCode::Unsupported, "floating-point samples cannot be shown");

  LibtiffPicture picture;
  const PixelFormat format = HasAlpha(l) ? PixelFormat::k32 : PixelFormat::k24;
  const int width = static_cast<int>(l.width), height = static_cast<int>(l.height);
  if (TakesDirectPath(l)) {
    picture.bitmap = Bitmap(width, height, format);  // white where a short block leaves pixels unset
    ReadDirect(tif.get(), file, l, picture.bitmap);
    if (format == PixelFormat::k32 && l.extra_kind == EXTRASAMPLE_ASSOCALPHA) Unpremultiply(picture.bitmap);
  } else {
    picture.bitmap = Bitmap::Unfilled(width, height, format);  // every pixel comes from the raster
    ReadThroughRgba(tif.get(), file, l, picture.bitmap);
  }
  picture.bitmap = FinishPhoto(std::move(picture.bitmap), ReadPhotoInfo(tif.get()), decode);
  picture.page_count = std::max<int>(1, TIFFNumberOfDirectories(tif.get()));
  return picture;
}

}  // namespace vistrel
