// Vistrel - picture viewer and organiser.
// Wallpaper set files for the companion program: one full file name a line.
#pragma once

#include <QString>
#include <QStringList>

namespace vistrel {

// The names whose extension equals one of the wallpaper set extensions, in list order.
QStringList WallpaperSetEntries(const QStringList& files);

// The set file's text: each name followed by a carriage return and a line feed.
QByteArray WallpaperSetText(const QStringList& entries);

// Writes the set file (beside the target, then renamed over it). Throws Error on failure.
void WriteWallpaperSetFile(const QString& path, const QStringList& entries);

}  // namespace vistrel
