// Vistrel - picture viewer and organiser.
// The one table of the formats read through outside libraries, from which the folder list, the
// open dialog, drops, the search tool, the associations, the desktop files and the title-bar type
// texts learn them. Header only, so the plain tool cores use it without linking the codecs.
#pragma once

#include <string>
#include <string_view>

namespace vistrel {

struct ForeignFormat {
  std::string_view extension;    // ".WEBP": upper case with its dot, as the extension lists hold them
  std::string_view type_name;    // the title bar's and `vistrel-cli info`'s type text
  std::string_view mime_type;    // the freedesktop MIME type of such files
  std::string_view row_caption;  // the associations dialog's row text after the extension
};

inline constexpr ForeignFormat kForeignFormats[] = {
    {".WEBP", "WebP Image", "image/webp", "WebP Image"},
    {".AVIF", "AV1 Image File Format", "image/avif", "AV1 Image File"},
    // shared-mime-info files .heic under image/heif (image/heic is its alias).
    {".HEIC", "High Efficiency Image File Format", "image/heif", "HEIC Image (iPhone photos)"},
    {".HEIF", "High Efficiency Image File Format", "image/heif", "HEIF Image"},
    {".JXL", "JPEG XL Image", "image/jxl", "JPEG XL Image"},
};

// " .WEBP ...": a blank before each extension, the form of the program's extension list texts.
inline std::string ForeignExtensionList() {
  std::string list;
  for (const ForeignFormat& f : kForeignFormats) {
    list += ' ';
    list += f.extension;
  }
  return list;
}

}  // namespace vistrel
