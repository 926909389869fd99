// Vistrel - picture viewer and organiser.
#include "picture/viewer_load.h"

#include "archive/matrix/matrix_file.h"
#include "formats/camera411.h"
#include "formats/pcx.h"
#include "formats/pgm.h"
#include "formats/tiff.h"
#include "formats/foreign/tiff_libtiff.h"
#include "picture/foreign_loaders.h"
#include "picture/bitmap_qimage.h"
#include "picture/dicom_viewer_load.h"
#include "picture/icon_graphic.h"
#include "picture/picture_format_registry.h"
#include <QPainter>
#include "picture/raster_graphic.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel {

namespace {

using RouteReader = LoadedImage (*)(const std::string& path, const ViewerLoadOptions& options);

LoadedImage ReadThroughRegistry(const std::string& path) {
  LoadedImage image;
  image.graphic = LoadGraphicFromFile(PictureFormatRegistry::global(), path);
  return image;
}

// The icon is drawn stretched over a white bitmap of its own size; the viewer shows that bitmap.
LoadedImage ReadIconAsBitmap(const std::string& path, const ViewerLoadOptions&) {
  const IconGraphic icon(ReadIco(ReadFileBytes(path)));
  Bitmap canvas(icon.width(), icon.height(), PixelFormat::k24);
  QImage view = BitmapImageView(canvas);
  QPainter painter(&view);
  if (!painter.isActive()) throw Error(ErrorCode::Codec, "The icon cannot be drawn");
  icon.draw(painter, QRectF(0, 0, canvas.width(), canvas.height()));
  painter.end();
  LoadedImage image;
  image.graphic = std::make_unique<RasterGraphic>(GraphicKind::Bitmap, std::move(canvas));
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
LoadedImage ReadDicomForViewer(const std::string& path, const ViewerLoadOptions&) { return LoadDicomForViewer(path); }
LoadedImage ReadTiffForViewer(const std::string& path, const ViewerLoadOptions&) {
  {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    if (!OwnTiffReaderTakes(bytes)) {
      LoadedImage image;
      image.graphic = LoadLibtiffGraphic(bytes);
      return image;
    }
  }
  TiffLoadResult tiff = LoadTiff(path);  // in-memory, then strip-wise on error
  LoadedImage image = AsBitmapImage(std::move(tiff.bitmap));
  for (TiffNotice& n : tiff.notices) {
    const bool failed = n.text == kTiffReadFailedText;  // rows are missing, not just bytes at the end
    image.notices.push_back({std::move(n.title), std::move(n.text), failed});
  }
  return image;
}

struct RouteRow {
  const char* extension;
  LoadRoute route;
  RouteReader reader;
};

// Tested in this order.
const RouteRow kRoutes[] = {
    {".pcx", LoadRoute::Pcx, ReadPcxForViewer},
    {".ico", LoadRoute::Icon, ReadIconAsBitmap},
    {".411", LoadRoute::Camera411, Read411ForViewer},
    {".pgm", LoadRoute::Pgm, ReadPgmForViewer},
    {".vsmax", LoadRoute::Matrix, ReadMatrixForViewer},
    {".dicom", LoadRoute::Dicom, ReadDicomForViewer},
    {".ilib", LoadRoute::Library, nullptr},
    {".cbz", LoadRoute::Comic, nullptr},
    {".tif", LoadRoute::Tiff, ReadTiffForViewer},
    {".tiff", LoadRoute::Tiff, ReadTiffForViewer},
};

}  // namespace

LoadRoute RouteForFile(const std::string& path) {
  const std::string ext = ToLowerAscii(FileExtension(path));
  for (const RouteRow& row : kRoutes)
    if (ext == row.extension) return row.route;
  return LoadRoute::Registry;
}

std::function<LoadedImage()> BindViewerLoad(const std::string& path) {
  const std::string ext = ToLowerAscii(FileExtension(path));
  for (const RouteRow& row : kRoutes) {
    if (ext != row.extension) continue;
    if (!row.reader) return [] () -> LoadedImage { throw Error(ErrorCode::InvalidArgument, "Containers are opened in library mode"); };
    return [reader = row.reader, path] { return reader(path, ViewerLoadOptions{}); };
  }
  return [registry = PictureFormatRegistry::global(), path] {
    LoadedImage image;
    image.graphic = LoadGraphicFromFile(registry, path);
    return image;
  };
}

LoadedImage LoadImageForViewer(const std::string& path, const ViewerLoadOptions& options) {
  const std::string ext = ToLowerAscii(FileExtension(path));
  for (const RouteRow& row : kRoutes) {
    if (ext != row.extension) continue;
    if (!row.reader) throw Error(ErrorCode::InvalidArgument, "Containers are opened in library mode");
    return row.reader(path, options);
  }
  return ReadThroughRegistry(path);
}

}  // namespace vistrel
