// Vistrel - picture viewer and organiser.
#pragma once

#include <QString>

#include "platform/settings_store.h"

namespace vistrel {

// Where the desktop wallpaper is recorded, with the names the companion program reads.
inline const QString kDesktopKey = QStringLiteral("Control Panel\\Desktop");
inline const QString kScenovarKey = QStringLiteral("Software\\Tamberlyn\\Scenovar");
inline const QString kScenovarOptions = QStringLiteral("Options");

// "Wallpaper" := file; "TileWallpaper" := "1" when tiled, else "0"; "WallpaperStyle" := "2"
// when stretched (then "TileWallpaper" is "0" again), else "0". Returns the store's sync result.
bool WriteWallpaperValues(SettingsStore& store, const QString& file, bool tiled, bool stretched);

// The companion's current set: "UseSet" in "Options".
bool WriteCurrentWallpaperSet(SettingsStore& store, const QString& set_file);

}  // namespace vistrel
