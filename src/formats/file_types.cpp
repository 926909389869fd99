// Vistrel - picture viewer and organiser.
#include "formats/file_types.h"

#include <utility>

#include "formats/foreign/foreign_formats.h"
#include "formats/messages.h"
#include "util/file_io.h"

namespace vistrel {

// Looks the extension up by linear search, first among the fixed rows here and then in the shared
// table of foreign formats, so a row here wins if both hold the same extension.
std::string DescribeFileType(const std::string& extension) {
  // Keys must be lower case with their dot: only the argument is folded before the comparison, so
  // a key with a capital would never match.
  static const std::pair<const char*, const char*> kTable[] = {
      {".jpg", "Joint Photographic Endeavors Group"},
      {".jpeg", "Joint Photographic Endeavors Group"},
      {".jp2", "JPEG 2000"},
      {".jpc", "JPEG 2000"},
      {".pcx", "ZSoft Paintbrush"},
      {".tga", "TrueVision Targa"},
      {".wbmp", "Wireless Application Protocol Bitmap"},
      {".gif", "CompuServe Graphics Interchange"},
      {".dib", "Device Independent Bitmap"},
      {".bmp", "Windows Bitmap"},
      {".wmf", "Windows Metafile"},
      {".emf", "Windows Enhanced Metafile"},
      {".ico", "Windows Icon"},
      {".tif", "Tagged Image File Format"},
      {".tiff", "Tagged Image File Format"},
      {".png", "Portable Network Graphics"},
      {".mng", "Multiple Image Network Graphics"},
      {".jng", "JPEG Network Graphics"},
      {".411", "411 Camera File"},
      {".dxf", "AutoCAD"},
      {".dicom", "DiCOM File"},
      {".dcm", "DiCOM File"},
      {".dic", "DiCOM File"},
      {".ilib", "Image Library"},
      {".vsmax", "Matrix File"},
      {".pgm", "Portable Graphics Map"},
  };
  const std::string ext = ToLowerAscii(extension);
  for (const auto& [key, text] : kTable)
    if (ext == key) return text;
  // This table holds its extensions in upper case, so each is lowered too: ".WebP" becomes
  // ".webp", misses the rows above and meets ".WEBP" here, giving "WebP Image".
  for (const ForeignFormat& f : kAllForeignFormats)
    if (ext == ToLowerAscii(std::string(f.extension))) return std::string(f.type_name);
  // Also reached by an empty extension or one without its dot, such as "jpg".
  return msg::kUnknownFileFormat;
}

}  // namespace vistrel
