// Vistrel - picture viewer and organiser.
#pragma once

#include <QString>
#include <QStringList>

namespace vistrel {

// The freedesktop base folders as the environment gives them. Relative values count as unset;
// a missing home folder leaves the user's folders empty, and nothing must then be written.
struct XdgFolders {
  QString data_home;         // $XDG_DATA_HOME, else ~/.local/share
  QString config_home;       // $XDG_CONFIG_HOME, else ~/.config
  QStringList data_dirs;     // $XDG_DATA_DIRS, else /usr/local/share and /usr/share
  QStringList config_dirs;   // $XDG_CONFIG_DIRS, else /etc/xdg
  QStringList desktops;      // $XDG_CURRENT_DESKTOP split at colons, lower-cased ("gnome")

  static XdgFolders FromEnvironment();
};

}  // namespace vistrel
