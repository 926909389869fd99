// Vistrel - picture viewer and organiser.
#pragma once

#include <QString>

namespace vistrel {

// Asks the desktop's file manager to show its properties window for one file
// (org.freedesktop.FileManager1.ShowItemProperties on the session bus). False when no file
// manager answered, so the caller can show its own properties box.
bool ShowPropertiesInFileManager(const QString& path);

}  // namespace vistrel
