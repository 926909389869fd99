// Vistrel - picture viewer and organiser.
#include "formats/picture/save_image.h"

#include "formats/bmp.h"
#include "formats/jpeg.h"
#include "formats/picture/raster_graphic.h"
#include "formats/picture/render.h"
#include "util/file_io.h"

namespace vistrel {

// Turns a graphic into file bytes in the format the path's extension selects, and writes them out.
// SaveImageByExtension gets a writer from WriterTable through FindWriter, runs it, and then writes
// the result. Pixels come from GraphicAsBitmap, which copies the graphic's own bitmap or renders
// one if it has none.
Bitmap GraphicAsBitmap(const Graphic& graphic) {
  if (const Bitmap* bitmap = graphic.bitmap()) return *bitmap;
  return RenderToBitmap24(graphic);
}

namespace {

std::vector<std::uint8_t> WriteBmpGraphic(const Graphic& graphic, const std::string&) {
  return WriteBmp(GraphicAsBitmap(graphic));
}

std::vector<std::uint8_t> WriteJpegGraphic(const Graphic& graphic, const std::string&) {
  // An unchanged JPEG picture is written exactly as it was read.
  if (graphic.kind() == GraphicKind::Jpeg) {
    // The cast is unchecked: it relies on every graphic of kind Jpeg being a RasterGraphic.
    const auto& raster = static_cast<const RasterGraphic&>(graphic);
    if (!raster.sourceBytes().empty()) return raster.sourceBytes();
  }
  return EncodeJpeg(GraphicAsBitmap(graphic), 90);
}

}  // namespace

const std::vector<WriterEntry>& WriterTable() {
  static const std::vector<WriterEntry> table = {
      {".bmp", WriteBmpGraphic},
      {".jpeg", WriteJpegGraphic},
      {".jpg", WriteJpegGraphic},
      {".jp2", nullptr},
      {".jpc", nullptr},
      {".wbmp", nullptr},
      {".gif", nullptr},
      {".png", nullptr},
      {".ico", nullptr},
      {".wmf", nullptr},
      {".emf", nullptr},
      {".tga", nullptr},
      {".pcx", nullptr},
      {".dib", nullptr},
      {".tif", nullptr},
  };
  return table;
}

ImageWriter FindWriter(const std::string& path) {
  // Table entries must be lower case with their dot, because the comparison is exact and only the
  // path's side is lowered.
  const std::string ext = ToLowerAscii(FileExtension(path));
  for (const WriterEntry& entry : WriterTable())
    if (ext == entry.extension) return entry.writer;  // null: known but not writable
  return nullptr;
}

SaveOutcome SaveImageByExtension(const std::string& path, const Graphic& graphic) {
  const ImageWriter writer = FindWriter(path);
  // Listed formats without a writer and unknown extensions both end here, before the file is
  // touched.
  if (!writer) return SaveOutcome::ExtensionNotSaved;
  const std::vector<std::uint8_t> bytes = writer(graphic, path);
  WriteFileAtomically(path, bytes);
  return SaveOutcome::Saved;
}

}  // namespace vistrel
