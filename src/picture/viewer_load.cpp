// Vistrel - picture viewer and organiser.
#include "picture/viewer_load.h"

#include <optional>

#include "archive/matrix/matrix_file.h"
#include "formats/camera411.h"
#include "formats/pcx.h"
#include "formats/pgm.h"
#include "formats/tiff.h"
#include "formats/foreign/tiff_libtiff.h"
#include "picture/foreign_loaders.h"
#include "picture/bitmap_qimage.h"
#include "picture/dicom_viewer_load.h"
#include "picture/huge_picture.h"
#include "picture/icon_graphic.h"
#include "picture/picture_format_registry.h"
#include <QPainter>
#include "picture/raster_graphic.h"
#include "picture/sandboxed_load.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel {

namespace {

using RouteReader = LoadedImage (*)(const std::string& path, const ViewerLoadOptions& options);

// The registry's graphic, with the decoder's warnings as notices.
LoadedImage ReadThroughRegistry(const PictureFormatRegistry& registry, const std::string& path,
                                const DecodeOptions& decode) {
  LoadedImage image;
  image.graphic = LoadGraphicFromFile(registry, path, decode);
  // Only a RasterGraphic carries decoder warnings; any other graphic leaves the notices empty. The
  // two flags mark the notice as a warning, not as a failed read.
  if (const auto* raster = dynamic_cast<const RasterGraphic*>(image.graphic.get()))
    for (const std::string& warning : raster->decodeWarnings()) image.notices.push_back({"Warning", warning, false, true});
  return image;
}

}  // namespace

Bitmap DrawIconFile(std::vector<std::uint8_t> bytes) {
  const IconGraphic icon(ReadIco(std::move(bytes)));
  // No fill is needed before drawing, because a new bitmap is already white; the icon's
  // transparent parts stay that colour.
  Bitmap canvas(icon.width(), icon.height(), PixelFormat::k24);
  QImage view = BitmapImageView(canvas);
  QPainter painter(&view);
  if (!painter.isActive()) throw Error(ErrorCode::Codec, "The icon cannot be drawn");
  icon.draw(painter, QRectF(0, 0, canvas.width(), canvas.height()));
  painter.end();
  return canvas;
}

namespace {

LoadedImage ReadIconAsBitmap(const std::string& path, const ViewerLoadOptions&) {
  LoadedImage image;
  image.graphic = std::make_unique<RasterGraphic>(GraphicKind::Bitmap, DrawIconFile(ReadFileBytes(path)));
  return image;
}

// The program's own readers: their bitmaps become Bitmap-kind graphics.
LoadedImage AsBitmapImage(Bitmap bitmap) {
  LoadedImage image;
  image.graphic = std::make_unique<RasterGraphic>(GraphicKind::Bitmap, std::move(bitmap));
  return image;
}
LoadedImage ReadPcxForViewer(const std::string& path, const ViewerLoadOptions&) {
  Bitmap bitmap;
  ReadPcxFile(path, bitmap);
  return AsBitmapImage(std::move(bitmap));
}
LoadedImage Read411ForViewer(const std::string& path, const ViewerLoadOptions&) { return AsBitmapImage(Read411File(path)); }
LoadedImage ReadPgmForViewer(const std::string& path, const ViewerLoadOptions&) { return AsBitmapImage(ReadPgmFile(path)); }
LoadedImage ReadMatrixForViewer(const std::string& path, const ViewerLoadOptions& options) {
  return AsBitmapImage(ReadMatrixFile(path, options.matrix_copy_path));
}
LoadedImage ReadDicomForViewer(const std::string& path, const ViewerLoadOptions& options) {
  return LoadDicomForViewer(path, options.dicom_frame);
}
LoadedImage ReadTiffForViewer(const std::string& path, const ViewerLoadOptions& options) {
  {
    // The inner block frees these bytes before LoadTiff opens the file by path, so the file is not
    // held in memory twice during that read.
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    // Files our own reader does not take go to libtiff with the same decode options. That branch
    // returns at once and adds no notices.
    if (!OwnTiffReaderTakes(bytes)) {
      LoadedImage image;
      image.graphic = LoadLibtiffGraphic(bytes, options.decode);
      return image;
    }
  }
  TiffLoadResult tiff = LoadTiff(path, options.decode);  // in-memory, then strip-wise on error
  LoadedImage image = AsBitmapImage(std::move(tiff.bitmap));
  for (TiffNotice& n : tiff.notices) {
    // This must be worked out before the next line moves the text away; afterwards the comparison
    // would see a moved-from string.
    const bool failed = n.text == kTiffReadFailedText;  // rows are missing, not just bytes at the end
    image.notices.push_back({std::move(n.title), std::move(n.text), failed});
  }
  return image;
}

// Links a route to the function that reads it. A null reader makes both load paths throw, while a
// route with no row at all falls through to the registry.
struct RouteRow {
  LoadRoute route;
  RouteReader reader;  // null for the containers
};

// The reader of each route that RouteForFile (formats/load_route.h) chooses.
const RouteRow kRoutes[] = {
    {LoadRoute::Pcx, ReadPcxForViewer},       {LoadRoute::Icon, ReadIconAsBitmap},
    {LoadRoute::Camera411, Read411ForViewer}, {LoadRoute::Pgm, ReadPgmForViewer},
    {LoadRoute::Matrix, ReadMatrixForViewer}, {LoadRoute::Dicom, ReadDicomForViewer},
    {LoadRoute::Library, nullptr},            {LoadRoute::Comic, nullptr},
    {LoadRoute::Tiff, ReadTiffForViewer},
};

// The row for a file; null for the registry.
const RouteRow* RowForFile(const std::string& path) {
  // The returned pointer refers to the static table, so it stays valid for the whole run of the
  // program.
  const LoadRoute route = RouteForFile(path);
  for (const RouteRow& row : kRoutes)
    if (row.route == route) return &row;
  return nullptr;
}

// A picture too large to hold whole is shown in parts (huge_picture.h); null otherwise.
std::optional<LoadedImage> HugeImage(const std::string& path, const DecodeOptions& decode) {
  // A null result is the ordinary answer for a picture that need not be shown in parts, and the
  // caller then goes on to the whole load. The decode options are passed along so that both ways
  // honour them.
  std::unique_ptr<Graphic> huge = OpenHugePicture(path, decode);
  if (!huge) return std::nullopt;
  LoadedImage image;
  image.graphic = std::move(huge);
  return image;
}

// Chooses the reader now and returns a closure that does the reading later. The choice is made in
// the order decoder process, route table, registry. Everything the closure needs is captured by
// value, so it does not depend on the caller's path or options still existing.
std::function<LoadedImage()> BindWholeLoad(const std::string& path, const DecodeOptions& decode) {
  // The closure holds its own shared pointer to the decoder, so a later SetViewerDecoder call
  // neither destroys the client under a waiting load nor redirects that load.
  if (std::shared_ptr<sandbox::DecoderClient> decoder = ViewerDecoder(); decoder && DecodesInDecoder(path))
    return [decoder, path, decode] { return LoadThroughDecoder(*decoder, path, DecoderOptionsFor(decode)); };
  if (const RouteRow* found = RowForFile(path)) {
    const RouteRow& row = *found;
    // The error is thrown when the closure runs, not while binding, so the caller meets it in the
    // same place as any other failed load.
    if (!row.reader) return [] () -> LoadedImage { throw Error(ErrorCode::InvalidArgument, "Containers are opened in library mode"); };
    return [reader = row.reader, path, decode] {
      // Only the decode options are filled in. The matrix copy path stays empty, so a bound load
      // writes no copy, and a DICOM file shows frame 0.
      ViewerLoadOptions options;
      options.decode = decode;
      return reader(path, options);
    };
  }
  return [registry = PictureFormatRegistry::global(), path, decode] { return ReadThroughRegistry(registry, path, decode); };
}

}  // namespace

std::function<LoadedImage()> BindViewerLoad(const std::string& path, const DecodeOptions& decode) {
  // The whole-picture reader is bound at once, but the check for a huge picture waits until the
  // closure runs, since it has to open the file. That check comes first, so a huge picture never
  // reaches the decoder process or a route reader.
  return [whole = BindWholeLoad(path, decode), path, decode] {
    if (std::optional<LoadedImage> huge = HugeImage(path, decode)) return std::move(*huge);
    return whole();
  };
}

// Follows the same order as BindViewerLoad: huge picture, decoder process, route table, registry.
// A change to the order in one has to be made in the other, or the same file could be read
// differently in the two.
LoadedImage LoadImageForViewer(const std::string& path, const ViewerLoadOptions& options) {
  if (std::optional<LoadedImage> huge = HugeImage(path, options.decode)) return std::move(*huge);
  if (std::shared_ptr<sandbox::DecoderClient> decoder = ViewerDecoder(); decoder && DecodesInDecoder(path)) {
    sandbox::DecodeOptions confined = DecoderOptionsFor(options.decode);
    // DecoderOptionsFor sees only the photo options, so the frame has to be added here; without it
    // the decoder would not learn which frame was asked for. The matrix copy path needs no such
    // step, as matrix files are read in the viewer.
    confined.dicom_frame = options.dicom_frame;
    return LoadThroughDecoder(*decoder, path, confined);
  }
  if (const RouteRow* found = RowForFile(path)) {
    const RouteRow& row = *found;
    if (!row.reader) throw Error(ErrorCode::InvalidArgument, "Containers are opened in library mode");
    return row.reader(path, options);
  }
  return ReadThroughRegistry(PictureFormatRegistry::global(), path, options.decode);
}

}  // namespace vistrel
