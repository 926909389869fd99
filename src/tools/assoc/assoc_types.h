// Vistrel - picture viewer and organiser.
// The file types the associations dialog offers and the desktop files made from them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel::assoc {

// One row of the associations dialog.
struct FileType {
  std::string_view extension;    // ".JPG", as the row shows it
  std::string_view description;  // "JPEG Images"
  std::string_view mime_type;    // the freedesktop MIME type of such files
};

// The 23 original rows in the dialog's order, then those of the formats read through outside libraries.
std::span<const FileType> FileTypes();

// ".JPG JPEG Images": the extension, one blank and the description.
std::string RowText(const FileType& type);

// A MIME type that desktops lack, or lack the glob of, and that the program's MIME package
// supplies: its own container formats, the camera thumbnails and the ".dicom" spelling.
struct OwnMimeType {
  std::string_view mime_type;
  std::string_view glob;          // "*.ilib"; globs match without regard to case
  std::string_view comment;
  std::string_view generic_icon;  // a standard icon name
};
std::span<const OwnMimeType> OwnMimeTypes();

inline constexpr std::string_view kDesktopId = "vistrel.desktop";
inline constexpr std::string_view kIconName = "vistrel";
inline constexpr std::string_view kMimePackageName = "vistrel.xml";

// The MIME types the desktop entry declares: every row's, once each, in row order.
std::vector<std::string> DeclaredMimeTypes();

// `program` as one argument of a desktop entry's Exec line: quoted when it holds a reserved
// character, "%" doubled, and written with the escapes of a desktop entry string. Throws Error
// (InvalidArgument) for a name a desktop entry cannot hold: not UTF-8, or control characters.
std::string ExecArgument(const std::string& program);

// The desktop entry that starts `program` (a full path, or a name looked up on the search path)
// with the opened files, declaring every row's MIME type.
std::string DesktopEntryText(const std::string& program);

// A shared-mime-info package that defines `types`.
std::string MimePackageXml(std::span<const OwnMimeType> types);

}  // namespace vistrel::assoc
