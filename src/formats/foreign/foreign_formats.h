// Vistrel - picture viewer and organiser.
// The one table of the formats read through outside libraries, from which the folder list, the
// open dialog, drops, the search tool, the associations, the desktop files and the title-bar type
// texts learn them. Header only, so the plain tool cores use it without linking the codecs.
#pragma once

#include <algorithm>
#include <array>
#include <iterator>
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

// Camera RAW files, all read through LibRaw; MIME types as shared-mime-info names them
// (image/x-samsung-srw is newer than Debian 12's copy). Each row is also a row of the
// associations dialog, which shows all rows at once, so only today's common cameras are listed.
inline constexpr ForeignFormat kCameraRawFormats[] = {
    {".DNG", "Digital Negative (camera RAW)", "image/x-adobe-dng", "Digital Negative (camera RAW)"},
    {".CR2", "Canon RAW Image", "image/x-canon-cr2", "Canon RAW Image"},
    {".CR3", "Canon RAW Image", "image/x-canon-cr3", "Canon RAW Image"},
    {".NEF", "Nikon RAW Image", "image/x-nikon-nef", "Nikon RAW Image"},
    {".ARW", "Sony RAW Image", "image/x-sony-arw", "Sony RAW Image"},
    {".RAF", "Fujifilm RAW Image", "image/x-fuji-raf", "Fujifilm RAW Image"},
    {".ORF", "Olympus RAW Image", "image/x-olympus-orf", "Olympus RAW Image"},
    {".RW2", "Panasonic RAW Image", "image/x-panasonic-rw2", "Panasonic RAW Image"},
    {".PEF", "Pentax RAW Image", "image/x-pentax-pef", "Pentax RAW Image"},
    {".SRW", "Samsung RAW Image", "image/x-samsung-srw", "Samsung RAW Image"},
};

// Both tables in one, in order: what every list of extensions and types walks.
inline constexpr auto kAllForeignFormats = [] {
  std::array<ForeignFormat, std::size(kForeignFormats) + std::size(kCameraRawFormats)> all{};
  std::copy(std::begin(kCameraRawFormats), std::end(kCameraRawFormats),
            std::copy(std::begin(kForeignFormats), std::end(kForeignFormats), all.begin()));
  return all;
}();

// " .WEBP ...": a blank before each extension, the form of the program's extension list texts.
inline std::string ForeignExtensionList() {
  std::string list;
  for (const ForeignFormat& f : kAllForeignFormats) {
    list += ' ';
    list += f.extension;
  }
  return list;
}

}  // namespace vistrel
