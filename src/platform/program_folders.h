// Vistrel - picture viewer and organiser.
#pragma once

#include <QString>

namespace vistrel {

// The folder for files the program keeps "beside itself" (the browse page, resize presets,
// search criteria): $VISTREL_DATA_DIR when set, else the program's own folder when it is
// writable, else the per-user data folder (~/.local/share/vistrel). Created when missing.
QString ProgramDataFolder();

// The program file's base name ("vistrel"), used to name files kept in the data folder.
QString ProgramBaseName();

// The folder the program file lives in.
QString ProgramFolder();

}  // namespace vistrel
