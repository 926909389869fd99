// Vistrel - picture viewer and organiser.
// Which decoder serves each picture kind, and the codecs' own registry rows.
#include "formats/bmp.h"
#include "formats/pcx.h"
#include "formats/pgm.h"
#include "formats/tiff.h"
#include "formats/foreign/foreign_formats.h"
#include "formats/foreign/tiff_libtiff.h"
#include "formats/ico.h"
#include "formats/tga.h"
#include "formats/wbmp.h"
#include "picture/foreign_loaders.h"
#include "picture/icon_graphic.h"
#include "formats/jpeg.h"
#include "picture/metafile/dxf_graphic.h"
#include "picture/metafile/metafile_graphic.h"
#include "picture/picture_format_registry.h"
#include "picture/raster_graphic.h"
#include "formats/png.h"
#include "picture/gif_graphic.h"
#include "picture/network_graphic.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel {

namespace {

// Turns a file's raw bytes into the graphic that shows them, and ties kinds and file extensions to
// the functions that do it. The loaders share one signature, so any of them can serve as a
// GraphicLoader; those whose decoder takes no options leave that parameter unnamed.
// LoaderForKind() picks a loader by kind, and RegisterCodecFormats() builds registry rows from its
// answer, except for the TIFF, PCX and Netpbm rows, which name their loader directly.
std::unique_ptr<Graphic> LoadBitmapFile(std::vector<std::uint8_t> bytes, const DecodeOptions&) {
  return std::make_unique<RasterGraphic>(GraphicKind::Bitmap, ReadBmp(bytes));
}

// Shares ReadBmp() with the Bitmap loader; only the kind stored in the graphic differs.
std::unique_ptr<Graphic> LoadDibFile(std::vector<std::uint8_t> bytes, const DecodeOptions&) {
  return std::make_unique<RasterGraphic>(GraphicKind::Dib, ReadBmp(bytes));
}

// The bytes are kept for the byte-for-byte save of an unchanged picture (save_image.cpp says why
// that copy, with its orientation and profile, still shows as the picture read).
std::unique_ptr<Graphic> LoadJpegFile(std::vector<std::uint8_t> bytes, const DecodeOptions& options) {
  std::vector<std::string> warnings;
  // The decode has to come first: the next statement moves `bytes` into the graphic, so nothing
  // after it may read them here.
  Bitmap pixels = DecodeJpeg(bytes, options, &warnings);
  auto graphic = std::make_unique<RasterGraphic>(GraphicKind::Jpeg, std::move(pixels), std::move(bytes));
  // A loader can return only the graphic, so the decoder's warnings travel on it.
  graphic->setDecodeWarnings(std::move(warnings));
  return graphic;
}

// Serves GraphicKind::Png, the kind under which library_entry.cpp also sends .mng and .jng entries
// here.
std::unique_ptr<Graphic> LoadNetworkGraphicFile(std::vector<std::uint8_t> bytes, const DecodeOptions& options) {
  return LoadNetworkGraphic(std::move(bytes), options);
}

// TIFF, PCX and Netpbm files loaded by extension become Bitmap-kind graphics. The registry path
// has no way to show notices, so a partly read TIFF just shows what was read. Forms the own TIFF
// reader refuses go to libtiff.
std::unique_ptr<Graphic> LoadTiffGraphic(std::vector<std::uint8_t> bytes, const DecodeOptions& options) {
  if (!OwnTiffReaderTakes(bytes)) return LoadLibtiffGraphic(bytes, options);
  return std::make_unique<RasterGraphic>(GraphicKind::Bitmap, DecodeTiffInMemory(bytes, bytes.size(), options).bitmap);
}
std::unique_ptr<Graphic> LoadPcxGraphic(std::vector<std::uint8_t> bytes, const DecodeOptions&) {
  return std::make_unique<RasterGraphic>(GraphicKind::Bitmap, DecodePcx(bytes));
}
// Only binary grey maps are read; other Netpbm variants (P1-P4, P6) are refused rather than
// misread as grey bytes.
std::unique_ptr<Graphic> LoadNetpbmGraphic(std::vector<std::uint8_t> bytes, const DecodeOptions&) {
  // Data shorter than two bytes, or not starting with 'P', passes this test and is left to
  // DecodePgm(). "P6" is refused here, "P5" goes on.
  if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] != '5')
    throw Error(ErrorCode::Unsupported, "Only binary grey-map (P5) Netpbm files can be read");
  return std::make_unique<RasterGraphic>(GraphicKind::Bitmap, DecodePgm(bytes));
}

// The extension is not passed in, so wmf and emf files, which both come here, can be told apart
// only by their bytes.
std::unique_ptr<Graphic> LoadMetafileFile(std::vector<std::uint8_t> bytes, const DecodeOptions&) {
  return MetafileGraphic::FromBytes(std::move(bytes));
}

std::unique_ptr<Graphic> LoadDxfFile(std::vector<std::uint8_t> bytes, const DecodeOptions&) { return DxfGraphic::FromBytes(bytes); }

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// GraphicKind grows. A new kind needs its case before a row or a library entry type can use it.
GraphicLoader LoaderForKind(GraphicKind kind) {
  switch (kind) {
    case GraphicKind::Bitmap: return LoadBitmapFile;
    case GraphicKind::Dib: return LoadDibFile;
    case GraphicKind::Jpeg: return LoadJpegFile;
    case GraphicKind::Png: return LoadNetworkGraphicFile;
    case GraphicKind::Icon:
      // The trailing return type makes the lambda return the base pointer, since make_unique alone
      // would give a unique_ptr<IconGraphic>. The GIF lambda needs none because LoadGifGraphic()
      // already returns the base pointer.
      return [](std::vector<std::uint8_t> bytes, const DecodeOptions&) -> std::unique_ptr<Graphic> { return std::make_unique<IconGraphic>(ReadIco(bytes)); };
    case GraphicKind::Metafile: return LoadMetafileFile;
    case GraphicKind::Gif:
      return [](std::vector<std::uint8_t> bytes, const DecodeOptions&) { return LoadGifGraphic(std::move(bytes)); };
    case GraphicKind::Targa:
      return [](std::vector<std::uint8_t> bytes, const DecodeOptions&) -> std::unique_ptr<Graphic> { return std::make_unique<RasterGraphic>(GraphicKind::Targa, ReadTga(bytes)); };
    case GraphicKind::Wbmp:
      return [](std::vector<std::uint8_t> bytes, const DecodeOptions&) -> std::unique_ptr<Graphic> { return std::make_unique<RasterGraphic>(GraphicKind::Wbmp, ReadWbmp(bytes)); };
    case GraphicKind::Dxf: return LoadDxfFile;
    case GraphicKind::WebP: return LoadWebpGraphic;
    case GraphicKind::Avif: return LoadAvifGraphic;
    case GraphicKind::Heif: return LoadHeifGraphic;
    case GraphicKind::Jxl: return LoadJxlGraphic;
    case GraphicKind::Raw: return LoadRawGraphic;
  }
  // Reached only for a value outside the enumerators, as each kind has a case above.
  // DecodeLibraryEntry() calls the result without a null test and relies on this.
  return nullptr;
}

// Extensions are written in lower case without the dot. Not every kind gets a row here: GIF, PNG,
// DIB, WBMP and DXF have none in this function, and neither has the plain jpg extension.
void RegisterCodecFormats(PictureFormatRegistry& registry) {
  // The loader is looked up from the kind, so a row added this way cannot pair a kind with another
  // kind's decoder.
  auto add = [&registry](const char* ext, const char* description, GraphicKind kind) {
    registry.add({ext, description, kind, LoaderForKind(kind)});
  };
  add("wmf", "Windows Metafile", GraphicKind::Metafile);
  add("emf", "Enhanced Metafile", GraphicKind::Metafile);
  add("ico", "Icon", GraphicKind::Icon);
  add("bmp", "Bitmaps", GraphicKind::Bitmap);
  add("rle", "Run length encoded bitmaps", GraphicKind::Bitmap);
  add("jpe", "JPEG image", GraphicKind::Jpeg);
  add("jfif", "JPEG image", GraphicKind::Jpeg);
  for (const char* ext : {"win", "vst", "vda", "icb"}) add(ext, "Targa image", GraphicKind::Targa);
  // add() would not do for these rows: kind Bitmap would bring LoadBitmapFile, and ReadBmp() would
  // be handed TIFF data. The same holds for the PCX and Netpbm rows.
  for (const char* ext : {"tif", "tiff", "fax"}) registry.add({ext, "TIFF image", GraphicKind::Bitmap, LoadTiffGraphic});
  for (const char* ext : {"pcx", "pcc", "scr"}) registry.add({ext, "PCX image", GraphicKind::Bitmap, LoadPcxGraphic});
  add("webp", "WebP image", GraphicKind::WebP);
  add("avif", "AVIF image", GraphicKind::Avif);
  add("heic", "HEIF image", GraphicKind::Heif);
  add("heif", "HEIF image", GraphicKind::Heif);
  add("jxl", "JPEG XL image", GraphicKind::Jxl);
  // substr(1) drops the first character of the table's extension, so that the row has the same
  // form as those above. An empty extension in the table would make substr() throw
  // std::out_of_range.
  for (const ForeignFormat& f : kCameraRawFormats)
    add(ToLowerAscii(std::string(f.extension.substr(1))).c_str(), "Camera RAW image", GraphicKind::Raw);
  // The loader goes by the magic number and not by the extension: a P5 file named .ppm opens,
  // while a P6 file has a row but is refused on loading.
  for (const char* ext : {"pgm", "ppm", "pbm"}) registry.add({ext, "Portable grey map", GraphicKind::Bitmap, LoadNetpbmGraphic});
}

}  // namespace vistrel
