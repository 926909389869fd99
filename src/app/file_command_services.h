// Vistrel - picture viewer and organiser.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "platform/file_properties.h"
#include "platform/wallpaper_service.h"

namespace vistrel {

// The outside services the file commands use; tests replace them with recording fakes.
struct FileCommandServices {
  std::shared_ptr<ProcessRunner> runner = std::make_shared<QProcessRunner>();  // wallpaper tools
  DesktopSession session = DesktopSession::FromEnvironment();
  QString wallpaper_folder;  // where the wallpaper bitmap goes; empty: the per-user data folder
  // The file manager's properties window; false when none answered.
  std::function<bool(const QString&)> show_properties = ShowPropertiesInFileManager;
};

}  // namespace vistrel
