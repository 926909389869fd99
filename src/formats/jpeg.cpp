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

#include "formats/jpeg_decompressor.h"
#include "formats/photo/colour_transform.h"
#include "formats/photo/orientation.h"
#include "formats/photo/photo_finish.h"
#include "formats/photo/photo_metadata.h"
#include "util/error.h"

namespace vistrel {

using namespace jpeg_detail;

namespace {

// Picks the smallest scale numerator over 8 whose output still covers the wanted size.
void ChooseScale(jpeg_decompress_struct& info, int min_width, int min_height) {
  // Scales are tried upwards, so the first that fits is the smallest. For 4000x3000 and a minimum
  // of 900x600, 1/8 gives 500x375 and 2/8 gives 1000x750, which is taken. If none fits, the loop
  // ends with 8/8 set.
  for (unsigned num = 1; num <= 8; ++num) {
    info.scale_num = num;
    info.scale_denom = 8;
    jpeg_calc_output_dimensions(&info);
    // Raising the minimum to 1 keeps a negative value from turning into a huge unsigned one.
    if (info.output_width >= static_cast<JDIMENSION>(std::max(min_width, 1)) &&
        info.output_height >= static_cast<JDIMENSION>(std::max(min_height, 1)))
      return;
  }
}

// libjpeg's progress monitor handing the percentage done to the caller's function, which may
// stop the decode: it then leaves libjpeg as an error would.
struct ProgressMonitor {
  // Must stay the first member: OnProgress casts libjpeg's pointer to it back to the whole struct.
  jpeg_progress_mgr base{};
  // Borrowed from the caller, so the function must outlive the decode.
  const std::function<bool(int)>* report = nullptr;
  ErrorManager* err = nullptr;
  // Tells a stop asked for by the caller from a real decoding error, as both leave Decode as
  // Error.
  bool stopped = false;
};

void OnProgress(j_common_ptr info) {
  auto* m = reinterpret_cast<ProgressMonitor*>(info->progress);
  const long passes = std::max(1, m->base.total_passes);
  // A limit of 0 counts as no progress within the pass, which avoids dividing by zero. With one of
  // 2 passes done and the next at 50 of 100, the result is 75 percent.
  const double within = m->base.pass_limit > 0 ? double(m->base.pass_counter) / double(m->base.pass_limit) : 0.0;
  const int percent = static_cast<int>(100.0 * (m->base.completed_passes + within) / double(passes));
  if ((*m->report)(std::clamp(percent, 0, 100))) return;
  // Set before the jump, which does not return here. Guarded then throws with the message copied
  // below.
  m->stopped = true;
  std::strcpy(m->err->message, "stopped");
  std::longjmp(m->err->jump, 1);
}

Bitmap Decode(std::span<const std::uint8_t> data, int min_width, int min_height, const DecodeOptions& options,
              std::vector<std::string>* warnings, ProgressMonitor* progress = nullptr) {
  // Orientation and profile come from the marker segments before the scan.
  JpegMetadata meta = ReadJpegMetadata(data);
  const int orientation = EffectiveOrientation(meta.orientation, options);
  // The wanted size is upright; libjpeg scales the stored picture.
  if (OrientationSwapsSides(orientation)) std::swap(min_width, min_height);
  // Lives outside the guarded bodies because a longjmp skips destructors. When Guarded throws,
  // normal unwinding releases libjpeg's memory.
  Decompressor d;
  Bitmap bitmap;
  bool cmyk = false, grey = false;
  Guarded(d.err, [&] {
    jpeg_create_decompress(&d.info);
    // Must come after the create call, which clears the struct and would wipe the progress
    // pointer.
    if (progress) {
      progress->base.progress_monitor = OnProgress;
      progress->err = &d.err;
      d.info.progress = &progress->base;
    }
    jpeg_mem_src(&d.info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&d.info, TRUE);
    cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    grey = d.info.jpeg_color_space == JCS_GRAYSCALE;
    // Set after the header is read, since that call fills in the default. libjpeg turns YCCK into
    // CMYK but not CMYK into RGB, so those files keep four channels until the rows are converted
    // below.
    d.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    d.info.dct_method = JDCT_ISLOW;
    // Both branches leave the output size filled in before decompression starts, so that the
    // bitmap can be made first.
    if (min_width > 0 || min_height > 0)
      ChooseScale(d.info, min_width, min_height);
    else
      jpeg_calc_output_dimensions(&d.info);
  });
  // Adobe writes CMYK inverted; its marker is what tells.
  const bool inverted = d.info.saw_Adobe_marker;
  std::shared_ptr<const ColourTransform> transform;
  if (!meta.icc.empty()) {
    PixelLayout layout;
    // Grey files come out of libjpeg as three equal bytes per pixel because BGR was asked for,
    // hence the 3 beside a grey profile.
    if (cmyk) layout = {SampleModel::Cmyk, 1, 4, false, inverted};
    else if (grey) layout = {SampleModel::Grey, 1, 3, false, false};
    transform = ColourTransform::ToSrgb(meta.icc, layout);
  }
  const int width = static_cast<int>(d.info.output_width), height = static_cast<int>(d.info.output_height);
  const bool swap = OrientationSwapsSides(orientation);
  // Checked against the pixel limit before anything is allocated. Left unfilled: every row is
  // written below (libjpeg pads a truncated file with grey rows rather than stopping short),
  // and a fatal error discards the bitmap.
  bitmap = Bitmap::Unfilled(swap ? height : width, swap ? width : height, PixelFormat::k24);

  // With nothing to convert or turn, libjpeg writes straight into the bitmap's rows.
  if (orientation == kUpright && !transform && !cmyk) {
    Guarded(d.err, [&] {
      jpeg_start_decompress(&d.info);
      while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = bitmap.row(static_cast<int>(d.info.output_scanline));
        jpeg_read_scanlines(&d.info, &row, 1);
      }
      jpeg_finish_decompress(&d.info);
    });
  } else {
    // Rows go through the finisher: colour to sRGB (through the profile, or the plain CMYK
    // formula without one) and placed upright, overlapping with the decoding on large pictures.
    RowFinisher::Convert convert;
    // With neither a profile nor CMYK, `convert` stays empty and the rows only need turning.
    if (transform) {
      // Holds a plain pointer; `transform` is declared before the finisher and so outlives it.
      convert = [t = transform.get()](const std::uint8_t* in, std::uint8_t* out, std::size_t n) { t->convert(in, out, n); };
    } else if (cmyk) {
      convert = [inverted](const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
        ConvertCmykRow(in, out, static_cast<int>(n), inverted);
      };
    }
    // Built outside the guarded body, so an error from libjpeg still runs its destructor.
    RowFinisher finisher(width, height, cmyk ? 4 : 3, std::move(convert), orientation, bitmap);
    JSAMPROW rows[RowFinisher::kBandRows];
    Guarded(d.err, [&] {
      jpeg_start_decompress(&d.info);
      while (d.info.output_scanline < d.info.output_height) {
        int filled = 0;
        // libjpeg may return fewer rows than asked for, so the band is topped up until it is full
        // or the picture ends. The last band may be short, which is why commit gets the count.
        while (filled < RowFinisher::kBandRows && d.info.output_scanline < d.info.output_height) {
          for (int k = filled; k < RowFinisher::kBandRows; ++k) rows[k] = finisher.bandRow(k);
          filled += static_cast<int>(
              jpeg_read_scanlines(&d.info, rows + filled, static_cast<JDIMENSION>(RowFinisher::kBandRows - filled)));
        }
        finisher.commit(filled);
      }
      jpeg_finish_decompress(&d.info);
    });
    // Work may still overlap the decoding, so the bitmap counts as complete only after this call.
    finisher.finish();
  }
  // Reached only on success: after a fatal error the collected warnings are not passed on.
  if (warnings)
    for (int i = 0; i < d.err.warning_count; ++i) warnings->emplace_back(std::string("JPEG warning: ") + d.err.warnings[i]);
  return bitmap;
}

}  // namespace

Bitmap DecodeJpeg(std::span<const std::uint8_t> data, const DecodeOptions& options, std::vector<std::string>* warnings) {
  return Decode(data, 0, 0, options, warnings);
}

Bitmap DecodeJpegWithProgress(std::span<const std::uint8_t> data, const DecodeOptions& options,
                              const std::function<bool(int percent)>& progress) {
  // Declared outside Decode so that `stopped` can still be read after the exception has unwound
  // it.
  ProgressMonitor monitor;
  monitor.report = &progress;
  try {
    return Decode(data, 0, 0, options, nullptr, &monitor);
  } catch (const Error&) {
    if (monitor.stopped) return Bitmap();
    throw;
  }
}

// Stops after the header, so no pixels are decoded. The sides are swapped when the orientation
// turns the picture by a quarter.
JpegSize ReadJpegSize(std::span<const std::uint8_t> data, const DecodeOptions& options) {
  Decompressor d;
  JpegSize size;
  Guarded(d.err, [&] {
    jpeg_create_decompress(&d.info);
    jpeg_mem_src(&d.info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&d.info, TRUE);
    size.width = static_cast<int>(d.info.image_width);
    size.height = static_cast<int>(d.info.image_height);
  });
  if (OrientationSwapsSides(EffectiveOrientation(ReadJpegMetadata(data).orientation, options)))
    std::swap(size.width, size.height);
  return size;
}

Bitmap DecodeJpegScaled(std::span<const std::uint8_t> data, int min_width, int min_height, const DecodeOptions& options) {
  // Two zeros would mean full size to Decode, so a minimum of 0 is raised to 1 and gives the
  // smallest scale instead.
  return Decode(data, std::max(min_width, 1), std::max(min_height, 1), options, nullptr);
}

std::vector<std::uint8_t> EncodeJpeg(const Bitmap& source, int quality) {
  if (source.empty()) throw Error(ErrorCode::InvalidArgument, "Cannot encode an empty picture as JPEG");
  // A 24-bit source is used in place; `rgb` then stays empty and no pixels are copied.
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
      // The defaults depend on the input colour space, so that is set first. The quality comes
      // after, because the defaults would reset it.
      jpeg_set_defaults(&c.info);
      jpeg_set_quality(&c.info, quality, TRUE);
      jpeg_start_compress(&c.info, TRUE);
      while (c.info.next_scanline < c.info.image_height) {
        // The cast only satisfies libjpeg's non-const interface; the encoder reads the row.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.row(static_cast<int>(c.info.next_scanline)));
        jpeg_write_scanlines(&c.info, &row, 1);
      }
      jpeg_finish_compress(&c.info);
    });
  } catch (...) {
    std::free(buffer);
    throw;
  }
  // The buffer was allocated by libjpeg with malloc, so it is copied into the vector and then
  // released with free.
  std::vector<std::uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace vistrel
