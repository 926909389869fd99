// Vistrel - picture viewer and organiser.
#include "tools/assoc/assoc_types.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "formats/foreign/foreign_formats.h"

#include "util/error.h"
#include "util/str_tools.h"

namespace vistrel::assoc {

namespace {

// Holds the file types the program offers to open and turns them into the text of a desktop entry
// and a MIME package. FileTypes() joins this table with the outside formats, and the dialog's
// rows, the lookup by extension and the entry's MimeType line come from that joined list.
// kOwnMimeTypes is separate and feeds the package, so a new type that desktops lack needs a row
// there as well. Nothing is written to disk here; callers get strings.
constexpr FileType kFileTypes[] = {
    {".411", "411 Bitmap", "image/x-411"},
    {".BMP", "Windows Bitmaps", "image/bmp"},
    {".DCM", "DiCom Image Files", "application/dicom"},
    {".DIB", "Device Independant Bitmap", "image/bmp"},
    {".DIC", "DiCom Image Files", "application/dicom"},
    {".DICOM", "DiCom Image Files", "application/dicom"},
    {".EMF", "Windows Enhanced Meta File", "image/emf"},
    {".GIF", "Graphics Interchange File Format", "image/gif"},
    {".ICO", "Windows Icon", "image/vnd.microsoft.icon"},
    {".iLIB", "Image Library", "application/x-vistrel-image-library"},
    {".JNG", "JPEG Network Graphic", "image/x-jng"},
    {".JPEG", "JPEG Images", "image/jpeg"},
    {".JPG", "JPEG Images", "image/jpeg"},
    {".MNG", "Multiple Network Graphic", "video/x-mng"},
    {".PCX", "ZSoft Bitmap", "image/vnd.zbrush.pcx"},
    {".PNG", "Portable Network Graphic", "image/png"},
    {".VSMAX", "Vistrel Matrix File", "application/x-vistrel-matrix"},
    {".TGA", "Tagged Graphics File", "image/x-tga"},
    {".TIF", "Tagged Image Format", "image/tiff"},
    {".TIFF", "Tagged Image Format", "image/tiff"},
    {".WBMP", "WAP Bitmap Picture", "image/vnd.wap.wbmp"},
    {".SNX", "Scenovar Exportable Set", "application/x-scenovar-set"},
    {".WMF", "Windows Meta File", "image/wmf"},
};

// application/dicom is a standard type; desktops know it by "*.dcm" and may lack "*.dicom" and "*.dic".
constexpr OwnMimeType kOwnMimeTypes[] = {
    {"image/x-411", "*.411", "411 camera thumbnail", "image-x-generic"},
    {"application/dicom", "*.dicom", "DICOM image", "image-x-generic"},
    {"application/dicom", "*.dcm", "DICOM image", "image-x-generic"},
    {"application/dicom", "*.dic", "DICOM image", "image-x-generic"},
    {"application/x-vistrel-image-library", "*.ilib", "Vistrel image library", "package-x-generic"},
    {"application/x-vistrel-matrix", "*.vsmax", "Vistrel matrix file", "image-x-generic"},
    {"application/x-scenovar-set", "*.snx", "Scenovar exportable set", "package-x-generic"},
    // Newer shared-mime-info knows it; Debian 12's does not.
    {"image/x-samsung-srw", "*.srw", "Samsung raw image", "image-x-generic"},
};

// Characters that make an Exec argument need quotes.
constexpr std::string_view kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";

// The escapes of a desktop entry string value.
std::string EscapeString(std::string_view text) {
  std::string out;
  // One pass over the input, so the backslashes added here are not themselves escaped again.
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::string EscapeXml(std::string_view text) {
  std::string out;
  // An apostrophe may stay as it is, since the attributes built here stand in double quotation
  // marks.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c; break;
    }
  }
  return out;
}

void CheckProgramName(const std::string& program) {
  const bool control = std::any_of(program.begin(), program.end(), [](char c) {
    // Char may be signed: without the cast the bytes of a letter such as "é" would be negative,
    // fall below 0x20 and count as control characters.
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t' && c != '\n') || u == 0x7F;
  });
  if (program.empty() || control || !IsValidUtf8(program))
    throw Error(ErrorCode::InvalidArgument, "The program's file name cannot be written into a desktop entry: " + program);
}

}  // namespace

// The span stays valid because the vector is static and not changed after the first call builds
// it. The rows only view their text, so the strings of kAllForeignFormats must last as long.
std::span<const FileType> FileTypes() {
  // The original rows, then one per format of an outside library.
  static const std::vector<FileType> rows = [] {
    std::vector<FileType> all(std::begin(kFileTypes), std::end(kFileTypes));
    for (const ForeignFormat& f : kAllForeignFormats) all.push_back({f.extension, f.row_caption, f.mime_type});
    return all;
  }();
  return rows;
}

// The dialog reads the extension back as the text before the first blank, so it has to stand in
// front and hold no blank itself.
std::string RowText(const FileType& type) { return std::string(type.extension) + ' ' + std::string(type.description); }

std::span<const OwnMimeType> OwnMimeTypes() { return kOwnMimeTypes; }

std::vector<std::string> DeclaredMimeTypes() {
  std::vector<std::string> types;
  // .JPEG and .JPG leave one image/jpeg, at the place of the first.
  for (const FileType& t : FileTypes())
    if (std::find(types.begin(), types.end(), t.mime_type) == types.end()) types.emplace_back(t.mime_type);
  return types;
}

// Two layers in a fixed order: quoting for the Exec line first, string escapes last, as a desktop
// undoes them the other way round. /opt/my $app becomes "/opt/my \$app" and then "/opt/my \\$app",
// quotation marks included; a single backslash in the name ends up as four.
std::string ExecArgument(const std::string& program) {
  CheckProgramName(program);
  const bool quote = program.find_first_of(kReservedInExec) != std::string::npos;
  std::string argument = quote ? "\"" : "";
  for (const char c : program) {
    // A percent sign starts a field code such as %F, so a literal one is doubled, quoted or not:
    // 50%off gives 50%%off.
    if (c == '%') {
      argument += "%%";
    } else if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) {
      argument += '\\';
      argument += c;
    } else {
      argument += c;
    }
  }
  if (quote) argument += '"';
  return EscapeString(argument);
}

std::string DesktopEntryText(const std::string& program) {
  // Comes first so that an unusable name throws before any text is built. The check also covers
  // TryExec below, which holds a plain path and so gets the string escapes but neither quotes nor
  // doubled percent signs.
  const std::string exec = ExecArgument(program);
  std::string mime_types;
  // Each type ends in a semicolon, the last included: image/x-411;image/bmp; and so on.
  for (const std::string& type : DeclaredMimeTypes()) mime_types += type + ';';
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Vistrel\n"
         "GenericName=Picture Viewer\n"
         "Comment=View and organise pictures, image libraries and comic archives\n"
         "Icon=" + std::string(kIconName) + "\n"
         "TryExec=" + EscapeString(program) + "\n"
         "Exec=" + exec + " %F\n"
         "Terminal=false\n"
         "Categories=Graphics;Viewer;RasterGraphics;2DGraphics;\n"
         "Keywords=picture;image;photo;viewer;slideshow;\n"
         "MimeType=" + mime_types + "\n";
}

std::string MimePackageXml(std::span<const OwnMimeType> types) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  // Rows of one type (the spellings of DICOM files) make one element with a glob each.
  for (std::size_t i = 0; i < types.size(); ++i) {
    const OwnMimeType& t = types[i];
    bool seen = false;
    for (std::size_t j = 0; j < i; ++j) seen = seen || types[j].mime_type == t.mime_type;
    // Of the three application/dicom rows in kOwnMimeTypes the first writes the element with all
    // three globs, and the other two are skipped here. Comment and icon therefore come from a
    // type's first row.
    if (seen) continue;
    xml += "  <mime-type type=\"" + EscapeXml(t.mime_type) + "\">\n";
    xml += "    <comment>" + EscapeXml(t.comment) + "</comment>\n";
    xml += "    <generic-icon name=\"" + EscapeXml(t.generic_icon) + "\"/>\n";
    for (std::size_t j = i; j < types.size(); ++j)
      if (types[j].mime_type == t.mime_type) xml += "    <glob pattern=\"" + EscapeXml(types[j].glob) + "\"/>\n";
    xml += "  </mime-type>\n";
  }
  xml += "</mime-info>\n";
  return xml;
}

}  // namespace vistrel::assoc
