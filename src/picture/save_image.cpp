// Vistrel - picture viewer and organiser.
#include "picture/save_image.h"

#include "formats/bmp.h"
#include "formats/pcx.h"
#include "formats/tiff.h"
#include "formats/ico.h"
#include "formats/tga.h"
#include "formats/wbmp.h"
#include "picture/bitmap_qimage.h"
#include <QPainter>
#include "formats/jpeg.h"
#include "formats/metafile/metafile_writer.h"
#include "picture/raster_graphic.h"
#include "picture/gif_graphic.h"
#include "picture/huge_picture.h"
#include "picture/network_graphic.h"
#include "picture/render.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel {

// The result is a copy, so callers may change it without touching the graphic. Its pixel format
// varies: a raster picture keeps its own, while a rendered one is 24-bit. A writer that depends on
// depth must therefore ask the returned bitmap, as the PCX writer does.
Bitmap GraphicAsBitmap(const Graphic& graphic) {
  const Bitmap* bitmap = graphic.bitmap();
  const GraphicKind kind = graphic.kind();
  const bool alpha_kind = kind == GraphicKind::Png || kind == GraphicKind::WebP || kind == GraphicKind::Avif || kind == GraphicKind::Heif ||
                          kind == GraphicKind::Jxl;
  // Both conditions matter: a 24-bit PNG has no alpha to compose and is copied as it is, and so is
  // a 32-bit bitmap of a kind not listed above. Only a 32-bit bitmap of a listed kind is rendered.
  const bool straight_alpha = alpha_kind && bitmap && bitmap->format() == PixelFormat::k32;
  if (bitmap && !straight_alpha) return *bitmap;
  return RenderToBitmap24(graphic);
}

namespace {

std::vector<std::uint8_t> WriteBmpGraphic(const Graphic& graphic, const std::string&) {
  return WriteBmp(GraphicAsBitmap(graphic));
}

std::vector<std::uint8_t> WriteJpegGraphic(const Graphic& graphic, const std::string&) {
  // An unchanged JPEG picture is written exactly as it was read.
  if (const auto* huge = dynamic_cast<const HugeJpegGraphic*>(&graphic)) return *huge->bytes();
  // The cast relies on graphics of kind Jpeg being RasterGraphic objects. A HugeJpegGraphic has
  // already returned above, so it cannot reach the cast whatever kind it reports.
  if (graphic.kind() == GraphicKind::Jpeg) {
    const auto& raster = static_cast<const RasterGraphic&>(graphic);
    // Returning the stored bytes avoids a second lossy compression. Without stored bytes there is
    // nothing to copy, and the pixels are encoded below.
    if (!raster.sourceBytes().empty()) return raster.sourceBytes();
  }
  return EncodeJpeg(GraphicAsBitmap(graphic), 90);
}

// PCX keeps the bitmap's depth: the image type follows its pixel format.
std::vector<std::uint8_t> WritePcxGraphic(const Graphic& graphic, const std::string&) {
  const Bitmap bitmap = GraphicAsBitmap(graphic);
  return EncodePcx(bitmap, PcxImageTypeFor(bitmap.format()));
}

std::vector<std::uint8_t> WriteTiffGraphic(const Graphic& graphic, const std::string&) {
  return EncodeTiff(GraphicAsBitmap(graphic));
}

std::vector<std::uint8_t> WriteWbmpGraphic(const Graphic& graphic, const std::string&) {
  return WriteWbmp(GraphicAsBitmap(graphic));
}

std::vector<std::uint8_t> WriteTgaGraphic(const Graphic& graphic, const std::string&) {
  return WriteTga(GraphicAsBitmap(graphic));
}

// Draws the graphic stretched over a canvas of the given size and colour.
Bitmap DrawOnto(const Graphic& graphic, int width, int height, Qt::GlobalColor background) {
  Bitmap canvas(width, height, PixelFormat::k24);
  // The view has to share the canvas's memory: all painting goes through the QImage, but the
  // bitmap is what gets returned.
  QImage view = BitmapImageView(canvas);
  // The fill must come before drawing, because it is what shows through wherever the graphic is
  // transparent or paints nothing.
  view.fill(background);
  QPainter painter(&view);
  // QPainter does not throw when it cannot start on an image, it just stays inactive. Without this
  // test the plain background would be saved as if it were the picture.
  if (!painter.isActive()) throw Error(ErrorCode::Codec, "The picture cannot be drawn");
  graphic.draw(painter, QRectF(0, 0, width, height));
  painter.end();
  return canvas;
}

std::vector<std::uint8_t> WriteIcoGraphic(const Graphic& graphic, const std::string&) {
  // The icon is 32 by 32 whatever the picture's shape, so a 640 by 320 picture is scaled by 1/20
  // across and 1/10 down.
  return WriteIco(DrawOnto(graphic, 32, 32, Qt::white));
}

// A bitmap keeps its pixel format; any other kind is drawn onto black, which is where a
// network graphic's transparency ends up.
std::vector<std::uint8_t> WriteDibGraphic(const Graphic& graphic, const std::string&) {
  // The kind is tested as well as the bitmap, so a JPEG or PNG that holds a bitmap still takes the
  // drawing path and comes out 24-bit. A transparent 32-bit PNG thus lands on black as ".dib" but
  // on white as ".bmp".
  if (graphic.kind() == GraphicKind::Bitmap && graphic.bitmap()) return WriteBmp(*graphic.bitmap());
  if (graphic.width() <= 0 || graphic.height() <= 0)
    throw Error(ErrorCode::InvalidArgument, "The picture has no size to save");
  return WriteBmp(DrawOnto(graphic, graphic.width(), graphic.height(), Qt::black));
}

// The picture as one embedded bitmap: WMF with the placeable header for ".wmf", else EMF.
std::vector<std::uint8_t> WriteMetafileGraphic(const Graphic& graphic, const std::string& path) {
  const Bitmap pixels = RenderToBitmap24(graphic);
  // One writer serves two table rows, so it has to look at the name again. The extension is
  // lowered first, as in FindWriter, so "A.WMF" does not end up with EMF content.
  if (ToLowerAscii(FileExtension(path)) == ".wmf") return WriteWmfImage(pixels);
  return WriteEmfImage(pixels);
}

}  // namespace

const std::vector<WriterEntry>& WriterTable() {
  static const std::vector<WriterEntry> table = {
      {".bmp", WriteBmpGraphic},
      {".jpeg", WriteJpegGraphic},
      {".jpg", WriteJpegGraphic},
      {".jp2", WriteJpeg2000Graphic},
      {".jpc", WriteJpeg2000Graphic},
      {".wbmp", WriteWbmpGraphic},
      {".gif", WriteGifGraphic},
      {".png", WritePngGraphic},
      {".ico", WriteIcoGraphic},
      {".wmf", WriteMetafileGraphic},
      {".emf", WriteMetafileGraphic},
      {".tga", WriteTgaGraphic},
      {".pcx", WritePcxGraphic},
      {".dib", WriteDibGraphic},
      {".tif", WriteTiffGraphic},
  };
  return table;
}

ImageWriter FindWriter(const std::string& path) {
  const std::string ext = ToLowerAscii(FileExtension(path));
  // A row with a null writer and an extension without a row both give null, so callers cannot tell
  // them apart.
  for (const WriterEntry& entry : WriterTable())
    if (ext == entry.extension) return entry.writer;  // null: known but not writable
  return nullptr;
}

SaveOutcome SaveImageByExtension(const std::string& path, const Graphic& graphic) {
  const ImageWriter writer = FindWriter(path);
  if (!writer) return SaveOutcome::ExtensionNotSaved;
  // The whole file is encoded in memory before the target is touched, so an encoder that throws
  // leaves nothing half written.
  const std::vector<std::uint8_t> bytes = writer(graphic, path);
  WriteFileAtomically(path, bytes);
  return SaveOutcome::Saved;
}

bool SavesWithoutPixels(const std::string& path, const Graphic& graphic) {
  // Comparing the writer rather than the extension covers both ".jpg" and ".jpeg". A JPEG row with
  // a different writer would not match and would need its own case here.
  return dynamic_cast<const HugeJpegGraphic*>(&graphic) && FindWriter(path) == WriteJpegGraphic;
}

}  // namespace vistrel
