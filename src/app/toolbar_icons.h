// Vistrel - picture viewer and organiser.
#pragma once

#include <QIcon>
#include <QString>

namespace vistrel {

// Toolbar glyphs drawn in code: grey normally, in colour under the mouse (QIcon::Active) and
// faded when disabled. Names: back, next, open, menu, reload, save, saveas, wallpaper, delete,
// copyfile, copyall, clipboard, print, zoomout, zoomin, play, stop, close.
QIcon ToolbarIcon(const QString& name);

}  // namespace vistrel
