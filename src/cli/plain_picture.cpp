// Vistrel - picture viewer and organiser.
#include "cli/plain_picture.h"

#include <cstdio>
#include <exception>

#include "archive/matrix/matrix_file.h"
#include "cli/commands.h"
#include "formats/bmp.h"
#include "formats/camera411.h"
#include "formats/dicom/dicom_reader.h"
#include "formats/gif.h"
#include "formats/jpeg.h"
#include "formats/jpeg2000.h"
#include "formats/load_route.h"
#include "formats/messages.h"
#include "formats/metafile/metafile_writer.h"
#include "formats/pcx.h"
#include "formats/pgm.h"
#include "formats/png_writer.h"
#include "formats/tga.h"
#include "formats/tiff.h"
#include "formats/wbmp.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel::cli {

namespace {

// Loads a picture by its route, or by its extension for the Registry route, and later encodes it
// by the output's extension and writes the file. "Needs drawing" travels up as plain values: a
// flag in PlainLoad, an empty optional or null pointer from the pixel helpers, false from a
// writer, an outcome in PlainEncoding and finally kDelegateToDrawing from SavePlain.
// NeedsFullProgram is the exception: it is thrown, and not being a std::exception it passes
// LoadPlain's handler. Encoding is finished before anything is printed or written, so a delegated
// command can start again from nothing.
RasterPicture AsBitmapKind(Bitmap pixels) { return {RasterKind::Bitmap, std::move(pixels), {}, {}}; }

// The route readers of the viewer's load that need no drawing (viewer_load.cpp): null for the
// icon route, which draws, and for the containers, which the commands open themselves.
void ReadByRoute(LoadRoute route, const std::string& path, int frame, PlainLoad& load) {
  // Cases that read a picture return. A case that breaks, or a route without a case, reaches the
  // needs_drawing line at the end.
  switch (route) {
    case LoadRoute::Pcx: {
      Bitmap bitmap;
      ReadPcxFile(path, bitmap);
      load.picture = AsBitmapKind(std::move(bitmap));
      return;
    }
    case LoadRoute::Camera411: load.picture = AsBitmapKind(Read411File(path)); return;
    case LoadRoute::Pgm: load.picture = AsBitmapKind(ReadPgmFile(path)); return;
    case LoadRoute::Matrix: load.picture = AsBitmapKind(ReadMatrixFile(path, std::string())); return;
    case LoadRoute::Dicom: {
      DicomImage dicom = ReadDicomFile(path, frame);
      load.frames = dicom.frames;
      load.picture = AsBitmapKind(std::move(dicom.bitmap));
      return;
    }
    case LoadRoute::Tiff: {
      // Forms the own reader cannot represent are libtiff's, which the full program loads.
      if (!OwnTiffReaderTakes(ReadFileBytes(path))) throw NeedsFullProgram{};
      TiffLoadResult tiff = LoadTiff(path, CommandDecodeOptions());
      bool failed = false;
      for (const TiffNotice& n : tiff.notices) {
        load.messages.push_back(n.text);
        // The notice is recognised by its text, so this test depends on the reader using the same
        // constant.
        failed = failed || n.text == kTiffReadFailedText;  // rows are missing, not just bytes at the end
      }
      // After a failed read the picture stays empty while the notices are kept, so the command
      // prints them and returns kExitFailed. Other notices come along with a usable picture.
      if (!failed) load.picture = AsBitmapKind(std::move(tiff.bitmap));
      return;
    }
    case LoadRoute::Library:
    // LoadPlain turns this into the load's message, with no picture.
    case LoadRoute::Comic: throw Error(ErrorCode::InvalidArgument, "Containers are opened in library mode");
    case LoadRoute::Icon:
    case LoadRoute::Registry: break;
  }
  load.needs_drawing = true;
}

// The picture layer's format table by extension, for the kinds that hold only pixels.
void ReadByExtension(const std::string& path, PlainLoad& load) {
  const RasterFormat* format = FindRasterFormat(FileExtension(path));
  if (!format) {
    load.needs_drawing = true;  // drawn kinds, and the message about an unknown extension
    return;
  }
  RasterPicture picture;
  // A format with a `takes` test needs the bytes in memory first. They are then passed on to
  // `read`, so the file is read only once.
  if (format->read_file && !format->takes) {
    picture = format->read_file(path, CommandDecodeOptions());
  } else {
    std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    // No message has been recorded yet, so the full program can take over silently.
    if (format->takes && !format->takes(bytes)) {
      load.needs_drawing = true;
      return;
    }
    picture = format->read(std::move(bytes), CommandDecodeOptions());
  }
  // Warnings only: the picture came out whole.
  for (std::string& warning : picture.warnings) load.messages.push_back(std::move(warning));
  // The strings were moved from above; clearing the list keeps emptied entries out of the picture.
  picture.warnings.clear();
  load.picture = std::move(picture);
}

// The colour of a palette index as the picture layer draws it: indexes past the palette are black.
void PutPaletteColour(const Bitmap& source, unsigned index, std::uint8_t* out) {
  const auto& palette = source.palette();
  const PaletteColor c = index < palette.size() ? palette[index] : PaletteColor{};
  // The order is blue, green, red, the same as the bytes PlainRender24 copies from 32-bit pixels.
  out[0] = c.blue;
  out[1] = c.green;
  out[2] = c.red;
}

using PlainWriter = bool (*)(const RasterPicture& picture, const std::string& path, PlainEncoding& out);

// The encoder is a template argument, so each instance is an ordinary function that fits the
// PlainWriter table. It receives the pixels in their own format, and a picture with straight alpha
// gives false, which means drawing.
template <std::vector<std::uint8_t> (*kWrite)(const Bitmap&)>
bool WritePixels(const RasterPicture& picture, const std::string&, PlainEncoding& out) {
  const Bitmap* pixels = PlainPixels(picture);
  if (!pixels) return false;
  out.bytes = kWrite(*pixels);
  return true;
}

// Like WritePixels, but the encoder is given 24-bit pixels whatever the source format: an 8-bit
// palette picture is expanded first. 15- and 16-bit pixels give false here, though WritePixels
// accepts them.
template <std::vector<std::uint8_t> (*kWrite)(const Bitmap&)>
bool WriteRendered(const RasterPicture& picture, const std::string&, PlainEncoding& out) {
  const std::optional<Bitmap> rendered = PlainRender24(picture);
  if (!rendered) return false;
  out.bytes = kWrite(*rendered);
  return true;
}

bool WriteBmpPlain(const RasterPicture& picture, const std::string&, PlainEncoding& out) {
  const Bitmap* pixels = PlainPixels(picture);
  if (!pixels) return false;
  out.bytes = BmpFileHead(*pixels);
  // Borrowed, not copied: the picture must stay alive and unchanged until SavePlain has written
  // the rows.
  out.bmp_rows = pixels;
  return true;
}

bool WriteJpegPlain(const RasterPicture& picture, const std::string&, PlainEncoding& out) {
  // An unchanged JPEG picture is written exactly as it was read.
  if (picture.kind == RasterKind::Jpeg && !picture.source_bytes.empty()) {
    // This relies on every change to the pixels either clearing source_bytes or turning the
    // picture into another kind, as the transforms and the resize do. A new operation must do the
    // same.
    out.bytes = picture.source_bytes;
    return true;
  }
  const Bitmap* pixels = PlainPixels(picture);
  if (!pixels) return false;
  out.bytes = EncodeJpeg(*pixels, 90);
  return true;
}

bool WriteJpeg2000Plain(const RasterPicture& picture, const std::string& path, PlainEncoding& out) {
  const Bitmap* pixels = PlainPixels(picture);
  if (!pixels) return false;
  // Only .jp2, .jpc reach this writer through the table, so the second choice means .jpc.
  const Jpeg2000Container container =
      ToLowerAscii(FileExtension(path)) == ".jp2" ? Jpeg2000Container::Jp2 : Jpeg2000Container::CodeStream;
  out.bytes = EncodeJpeg2000(pixels->toRgb24(), container);
  return true;
}

// Folds two steps into the one-argument form that WritePixels expects.
std::vector<std::uint8_t> EncodeGifOf(const Bitmap& pixels) { return EncodeGif(GifFromBitmap(pixels)); }

// Fills in the image type from the pixel format, again to fit WritePixels.
std::vector<std::uint8_t> EncodePcxOf(const Bitmap& pixels) { return EncodePcx(pixels, PcxImageTypeFor(pixels.format())); }

bool WriteMetafilePlain(const RasterPicture& picture, const std::string& path, PlainEncoding& out) {
  const std::optional<Bitmap> rendered = PlainRender24(picture);
  if (!rendered) return false;
  out.bytes = ToLowerAscii(FileExtension(path)) == ".wmf" ? WriteWmfImage(*rendered) : WriteEmfImage(*rendered);
  return true;
}

// A bitmap keeps its pixel format; other kinds are drawn onto black, which for opaque pixels is
// the 24-bit rendering.
bool WriteDibPlain(const RasterPicture& picture, const std::string&, PlainEncoding& out) {
  // The pixels are taken without asking PlainPixels, so straight alpha does not lead to drawing
  // here as it does for .bmp.
  if (picture.kind == RasterKind::Bitmap) {
    out.bytes = BmpFileHead(picture.pixels);
    out.bmp_rows = &picture.pixels;
    return true;
  }
  // Checked ahead of PlainRender24, which would throw for the same picture with a message about
  // rendering instead of saving.
  if (picture.pixels.width() <= 0 || picture.pixels.height() <= 0)
    throw Error(ErrorCode::InvalidArgument, "The picture has no size to save");
  // WriteRendered ignores its path, so an empty one will do.
  return WriteRendered<WriteBmp>(picture, "", out);
}

// An icon is drawn scaled onto 32 x 32.
bool NeedsDrawing(const RasterPicture&, const std::string&, PlainEncoding&) { return false; }

// Extensions are written in lower case with their dot, because EncodePlain lowers the path's
// extension and then compares exactly.
struct PlainWriterRow {
  const char* extension;
  PlainWriter writer;
};

// The picture layer's writer table (save_image.cpp), row for row.
const PlainWriterRow kWriters[] = {
    {".bmp", WriteBmpPlain},        {".jpeg", WriteJpegPlain},
    {".jpg", WriteJpegPlain},               {".jp2", WriteJpeg2000Plain},
    {".jpc", WriteJpeg2000Plain},           {".wbmp", WritePixels<WriteWbmp>},
    {".gif", WritePixels<EncodeGifOf>},     {".png", WriteRendered<EncodePng>},
    {".ico", NeedsDrawing},                 {".wmf", WriteMetafilePlain},
    {".emf", WriteMetafilePlain},           {".tga", WritePixels<WriteTga>},
    {".pcx", WritePixels<EncodePcxOf>},     {".dib", WriteDibPlain},
    {".tif", WritePixels<EncodeTiff>},
};

}  // namespace

PlainLoad LoadPlain(const std::string& path, int frame) {
  PlainLoad load;
  try {
    const LoadRoute route = RouteForFile(path);
    if (route == LoadRoute::Registry) ReadByExtension(path, load);
    else ReadByRoute(route, path, frame, load);
  } catch (const std::exception& e) {
    // Replaces any notices gathered before the failure, so only the error is reported.
    load.messages.assign(1, e.what());
    // An empty picture is how the callers recognise a failed read.
    load.picture.reset();
  }
  return load;
}

const Bitmap* PlainPixels(const RasterPicture& picture) {
  // Only the flag decides, not the pixel format: 15- and 16-bit pixels pass here although
  // PlainRender24 refuses them. The pointer is valid only as long as the picture.
  if (picture.straight_alpha) return nullptr;
  return &picture.pixels;
}

void PrintLoadMessages(const std::string& path, const PlainLoad& load) {
  for (const std::string& message : load.messages) PrintError(path, message);
}

std::optional<Bitmap> PlainRender24(const RasterPicture& picture) {
  const Bitmap& source = picture.pixels;
  if (source.width() <= 0 || source.height() <= 0)
    throw Error(ErrorCode::InvalidArgument, "The picture has no size to render");
  switch (source.format()) {
    // This copies the whole bitmap; ApplyTransform moves 24-bit pixels itself to avoid that.
    case PixelFormat::k24: return source;
    case PixelFormat::k32:
      if (picture.straight_alpha) return std::nullopt;  // composed over white by drawing
      break;
    case PixelFormat::k1:
    case PixelFormat::k4:
    case PixelFormat::k8: break;
    case PixelFormat::k15:
    case PixelFormat::k16: return std::nullopt;
  }
  // The loop below writes all three bytes of each pixel, so the pixels need no initial colour.
  Bitmap out = Bitmap::Unfilled(source.width(), source.height(), PixelFormat::k24);
  const int bits = source.bitsPerPixel();
  for (int y = 0; y < source.height(); ++y) {
    const std::uint8_t* s = source.row(y);
    std::uint8_t* d = out.row(y);
    for (int x = 0; x < source.width(); ++x, d += 3) {
      switch (bits) {
        case 32: d[0] = s[4 * x]; d[1] = s[4 * x + 1]; d[2] = s[4 * x + 2]; break;  // the fourth byte is unused
        case 8: PutPaletteColour(source, s[x], d); break;
        // Two pixels share a byte, the left one in the high half: for 0xA3, x = 0 gives index 10
        // and x = 1 gives index 3.
        case 4: PutPaletteColour(source, (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4), d); break;
        // Only 1-bit pixels get this far. The leftmost pixel is the highest bit: x = 10 reads byte
        // 1, shifted right by 7 - 2 = 5.
        default: PutPaletteColour(source, (s[x >> 3] >> (7 - (x & 7))) & 1, d); break;
      }
    }
  }
  return out;
}

PlainEncoding EncodePlain(const RasterPicture& picture, const std::string& path) {
  const std::string ext = ToLowerAscii(FileExtension(path));
  PlainEncoding encoding;
  for (const PlainWriterRow& row : kWriters) {
    // photo.PNG is lowered to .png and matches. An extension with no row falls out of the loop as
    // NotSaved.
    if (ext != row.extension) continue;
    if (!row.writer(picture, path, encoding)) encoding.outcome = PlainEncoding::Outcome::NeedsDrawing;
    return encoding;
  }
  encoding.outcome = PlainEncoding::Outcome::NotSaved;
  return encoding;
}

int SavePlain(const std::string& path, const RasterPicture& picture, const std::string& source, const PlainLoad* load) {
  // Runs once on every path except delegation, so the load's messages come before any message
  // about the output.
  const auto say_load = [&] {
    if (load) PrintLoadMessages(source, *load);
  };
  PlainEncoding encoding;
  try {
    // Encoding comes before the output is touched, so a failing encoder leaves an existing file at
    // that path alone.
    encoding = EncodePlain(picture, path);
  } catch (const std::exception& e) {
    say_load();
    PrintError(path, e.what());
    return kExitFailed;
  }
  // Must stay ahead of say_load: vistrel-cli-qt runs the command from the start, and messages
  // printed here could appear twice.
  if (encoding.outcome == PlainEncoding::Outcome::NeedsDrawing) return kDelegateToDrawing;
  say_load();
  if (encoding.outcome == PlainEncoding::Outcome::NotSaved) {
    PrintError(path, msg::kExtensionCannotBeSaved);
    // A usage error rather than a failure, since it is the output's name that cannot be accepted.
    return kExitUsage;
  }
  try {
    if (encoding.bmp_rows) {
      WriteFileAtomically(path, [&encoding](std::FILE* file) {
        // The headers in `bytes` must go first; the rows follow them directly in the same file.
        WriteAll(file, encoding.bytes.data(), encoding.bytes.size());
        WriteBmpRows(*encoding.bmp_rows, file);
      });
    } else {
      WriteFileAtomically(path, encoding.bytes);
    }
  } catch (const std::exception& e) {
    PrintError(path, e.what());
    return kExitFailed;
  }
  return kExitSuccess;
}

}  // namespace vistrel::cli
