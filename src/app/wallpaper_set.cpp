// Vistrel - picture viewer and organiser.
#include "app/wallpaper_set.h"

#include <vector>

#include "app/extension_lists.h"
#include "platform/native_names.h"
#include "util/file_io.h"

namespace vistrel {

// Filters a file list by extension, turns the names kept into lines of raw name bytes, and
// replaces the target file with them in one atomic write.
QStringList WallpaperSetEntries(const QStringList& files) {
  QStringList entries;
  for (const QString& file : files)
    if (ExtensionIsListed(file, kWallpaperSetExtensions)) entries << file;
  return entries;
}

// The last name gets its line ending too; an empty list gives empty text.
QByteArray WallpaperSetText(const QStringList& entries) {
  QByteArray text;
  for (const QString& entry : entries) text += NameToBytes(entry) + "\r\n";  // the names' own bytes
  return text;
}

void WriteWallpaperSetFile(const QString& path, const QStringList& entries) {
  const QByteArray text = WallpaperSetText(entries);
  WriteFileAtomically(NativePath(path), std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace vistrel
