// Vistrel - picture viewer and organiser.
// Image libraries and comic archives for info and convert: the entries as the viewer counts,
// names and decodes them.
#include "archive/comic/comic_archive.h"
#include "archive/zlb/zlb_archive.h"
#include "cli/commands.h"
#include "formats/bitmap.h"
#include "picture/graphic.h"
#include "picture/library_entry.h"
#include "picture/viewer_load.h"
#include "util/error.h"

namespace vistrel::cli {

int ComicEntryCount(const std::string& path) { return ComicArchive(path).MemberCount(); }

ContainerEntry ReadContainerEntry(const std::string& path, int index) {
  ContainerEntry entry;
  std::string type_name;  // the name whose extension chooses the picture type, as the viewer does
  if (RouteForFile(path) == LoadRoute::Comic) {
    const ComicArchive comic(path);
    entry.name = comic.MemberName(index);
    type_name = comic.IsFolder(index) ? std::string() : comic.MemberFileName(index);
    entry.bytes = comic.MemberBytes(index, kMaxPictureFileBytes);
  } else {
    TZLBArchive zlb;
    zlb.MaxStreamSize = kMaxPictureFileBytes;  // no entry inflates past what a picture can be
    zlb.OpenArchive(path);
    if (index >= zlb.FileCount())
      throw Error(ErrorCode::InvalidArgument, "There is no entry " + std::to_string(index) + " in the library");
    const TZLBEntry e = zlb.GetEntry(index);
    entry.name = e.Path + e.Name;
    type_name = e.Name;
    zlb.ExtractToStream(entry.bytes, index);
  }
  if (HasLibraryEntryType(type_name)) entry.picture = DecodeLibraryEntry(type_name, entry.bytes, CommandDecodeOptions());
  return entry;
}

}  // namespace vistrel::cli
