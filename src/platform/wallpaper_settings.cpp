// Vistrel - picture viewer and organiser.
#include "platform/wallpaper_settings.h"

namespace vistrel {

// Records the wallpaper choice as text values in the settings store; each function sets its values
// first and syncs once at the end, so a failed write shows in the returned result.
bool WriteWallpaperValues(SettingsStore& store, const QString& file, bool tiled, bool stretched) {
  store.setValue(kDesktopKey, QString(), QStringLiteral("Wallpaper"), file);
  store.setValue(kDesktopKey, QString(), QStringLiteral("TileWallpaper"), tiled ? QStringLiteral("1") : QStringLiteral("0"));
  if (stretched) {
    // Stretching wins over tiling: with both flags true, "TileWallpaper" goes from "1" to "0"
    // before the sync.
    store.setValue(kDesktopKey, QString(), QStringLiteral("TileWallpaper"), QStringLiteral("0"));
    store.setValue(kDesktopKey, QString(), QStringLiteral("WallpaperStyle"), QStringLiteral("2"));
  } else {
    store.setValue(kDesktopKey, QString(), QStringLiteral("WallpaperStyle"), QStringLiteral("0"));
  }
  return store.sync();
}

bool WriteCurrentWallpaperSet(SettingsStore& store, const QString& set_file) {
  store.setValue(kScenovarKey, kScenovarOptions, QStringLiteral("UseSet"), set_file);
  return store.sync();
}

}  // namespace vistrel
