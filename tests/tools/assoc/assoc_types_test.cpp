// Vistrel - picture viewer and organiser.
// The associations' file-type table and the desktop files made from it.
#include <gtest/gtest.h>

#include <string>

#include "tools/assoc/assoc_types.h"
#include "util/error.h"

namespace vistrel::assoc {
namespace {

// Checks the table of file types and the texts built from it, all as plain strings without a
// sandbox or a desktop. The rows supply the declared MIME types, and these in turn make up the
// MimeType line of the desktop entry, so a changed row can fail several tests. Expected texts are
// mostly written out in full, which makes order and wording part of the check. The tests of the
// MIME package pass small lists of their own and do not depend on the table. No state is shared
// between the tests.
TEST(AssocTypes, TheDialogRowsInOrder) {
  std::string rows;
  // The bar marks where a row ends, so text that slips from one row into the next is noticed. The
  // dialog's tests address rows by their position in this order.
  for (const FileType& type : FileTypes()) rows += RowText(type) + "|";
  EXPECT_EQ(rows,
            ".411 411 Bitmap|.BMP Windows Bitmaps|.DCM DiCom Image Files|.DIB Device Independant Bitmap|"
            ".DIC DiCom Image Files|.DICOM DiCom Image Files|"
            ".EMF Windows Enhanced Meta File|.GIF Graphics Interchange File Format|.ICO Windows Icon|"
            ".iLIB Image Library|.JNG JPEG Network Graphic|.JPEG JPEG Images|.JPG JPEG Images|"
            ".MNG Multiple Network Graphic|.PCX ZSoft Bitmap|.PNG Portable Network Graphic|"
            ".VSMAX Vistrel Matrix File|.TGA Tagged Graphics File|.TIF Tagged Image Format|"
            ".TIFF Tagged Image Format|.WBMP WAP Bitmap Picture|.SNX Scenovar Exportable Set|.WMF Windows Meta File|"
            ".WEBP WebP Image|.AVIF AV1 Image File|.HEIC HEIC Image (iPhone photos)|.HEIF HEIF Image|.JXL JPEG XL Image|"
            ".DNG Digital Negative (camera RAW)|.CR2 Canon RAW Image|.CR3 Canon RAW Image|.NEF Nikon RAW Image|"
            ".ARW Sony RAW Image|.RAF Fujifilm RAW Image|.ORF Olympus RAW Image|.RW2 Panasonic RAW Image|"
            ".PEF Pentax RAW Image|.SRW Samsung RAW Image|");
}

TEST(AssocTypes, TheDesktopEntryDeclaresEachTypeOnce) {
  const std::vector<std::string> types = DeclaredMimeTypes();
  // The table has 38 rows, so six of them repeat a type that another row already gave. A new row
  // changes this number only if it brings a new type.
  EXPECT_EQ(types.size(), 32u);  // .DIB shares image/bmp, .JPEG .JPG and .TIF .TIFF share theirs
  // A count of 0 would be a type that was lost, 2 one that was declared twice.
  for (const FileType& row : FileTypes())
    EXPECT_EQ(std::count(types.begin(), types.end(), std::string(row.mime_type)), 1) << row.extension;
  // Every type the package defines is one a row uses.
  for (const OwnMimeType& own : OwnMimeTypes())
    EXPECT_NE(std::find(types.begin(), types.end(), std::string(own.mime_type)), types.end()) << own.mime_type;
}

// Two layers of escaping meet here. Quoting puts a backslash before $, `, " and \, then the
// desktop file's own string rules double each backslash. One backslash in a path thus becomes two
// and then four. A percent sign is doubled but needs no quotes, and UTF-8 letters pass unchanged.
// A newline gets quotes and is written as \n with a single backslash.
TEST(AssocTypes, ExecArgumentsAreQuotedOnlyWhenNeeded) {
  const struct {
    const char* program;
    const char* argument;  // as it stands in the file
  } cases[] = {
      {"/usr/bin/vistrel", "/usr/bin/vistrel"},
      {"vistrel", "vistrel"},
      {"/opt/My Apps/vistrel", "\"/opt/My Apps/vistrel\""},
      {"/opt/100%/vistrel", "/opt/100%%/vistrel"},
      {"/opt/a$b`c/\"v\"", "\"/opt/a\\\\$b\\\\`c/\\\\\"v\\\\\"\""},  // \$ \` \" with the backslash doubled once more
      {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},             // \\ inside quotes, each doubled again
      {"/opt/it's (mine)/v", "\"/opt/it's (mine)/v\""},
      {"/opt/new\nline", "\"/opt/new\\nline\""},
      {"/opt/caf\xc3\xa9/v", "/opt/caf\xc3\xa9/v"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExecArgument(c.program), c.argument) << c.program;
  // Refused are the empty name, control characters such as bell and DEL, and bytes that are not
  // UTF-8. The newline above is a control character that is accepted.
  for (const char* bad : {"", "/opt/bell\a", "/opt/\xff\xfe", "/opt/del\x7f"})
    EXPECT_THROW(ExecArgument(bad), Error) << bad;
}

TEST(AssocTypes, TheDesktopEntryStartsTheProgramWithTheFiles) {
  const std::string entry = DesktopEntryText("/opt/My Apps/vistrel");
  // rfind() with position 0 can match only at the very start, so this is a test for a prefix.
  EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
  // The newlines on both sides tie the match to a whole line. %F stands outside the quotes, as the
  // launcher replaces it with the files. TryExec holds the same path without quotes.
  EXPECT_NE(entry.find("\nExec=\"/opt/My Apps/vistrel\" %F\n"), std::string::npos);
  EXPECT_NE(entry.find("\nTryExec=/opt/My Apps/vistrel\n"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=vistrel\n"), std::string::npos);
  std::string mime_line = "\nMimeType=";
  for (const std::string& type : DeclaredMimeTypes()) mime_line += type + ";";
  // The newline directly after the last semicolon shows that no further type follows.
  EXPECT_NE(entry.find(mime_line + "\n"), std::string::npos);
  // The line above is built from the same function as the entry, so a wrong type would appear in
  // both. These literals pin names and order independently.
  EXPECT_NE(mime_line.find(";image/webp;image/avif;image/heif;image/jxl;image/x-adobe-dng;image/x-canon-cr2;"), std::string::npos);
  EXPECT_NE(mime_line.find(";image/x-nikon-nef;image/x-sony-arw;image/x-fuji-raf;image/x-olympus-orf;"), std::string::npos);
}

TEST(AssocTypes, TheMimePackageDefinesTheGivenTypes) {
  // The description holds &, < and > to show that text is escaped for XML.
  const OwnMimeType types[] = {{"application/x-a", "*.a", "A & <B>", "package-x-generic"}};
  EXPECT_EQ(MimePackageXml(types),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <mime-type type=\"application/x-a\">\n"
            "    <comment>A &amp; &lt;B&gt;</comment>\n"
            "    <generic-icon name=\"package-x-generic\"/>\n"
            "    <glob pattern=\"*.a\"/>\n"
            "  </mime-type>\n"
            "</mime-info>\n");
}

TEST(AssocTypes, SpellingsOfOneTypeShareItsElement) {
  // The two DICOM rows are kept apart on purpose: joining only neighbours would not pass. The
  // element stands where the type first occurs and lists its patterns in row order.
  const OwnMimeType types[] = {{"application/dicom", "*.dicom", "DICOM image", "image-x-generic"},
                               {"application/x-a", "*.a", "A", "package-x-generic"},
                               {"application/dicom", "*.dcm", "DICOM image", "image-x-generic"}};
  const std::string xml = MimePackageXml(types);
  EXPECT_NE(xml.find("  <mime-type type=\"application/dicom\">\n"
                     "    <comment>DICOM image</comment>\n"
                     "    <generic-icon name=\"image-x-generic\"/>\n"
                     "    <glob pattern=\"*.dicom\"/>\n"
                     "    <glob pattern=\"*.dcm\"/>\n"
                     "  </mime-type>\n"
                     "  <mime-type type=\"application/x-a\">"),
            std::string::npos)
      << xml;
  // Searches again from one character past the first match; finding nothing means the type is
  // named just once.
  EXPECT_EQ(xml.find("application/dicom", xml.find("application/dicom") + 1), std::string::npos);
}

}  // namespace
}  // namespace vistrel::assoc
