// Vistrel - picture viewer and organiser.
#pragma once

#include <QString>

namespace vistrel {

// Moves one file to the user's trash (the freedesktop trash, through QFile::moveToTrash), with
// no question and no progress display; it can be restored from there. False when the file is
// missing or no usable trash could be found or made: the file then stays where it was.
bool RecycleFile(const QString& path);

// The trash folder the home trash lives in ($XDG_DATA_HOME/Trash).
QString HomeTrashFolder();

}  // namespace vistrel
