// Vistrel - picture viewer and organiser.
// A desktop of its own for a test: HOME, the XDG data and settings folders and the program's
// settings root all point into a temporary folder while the sandbox lives (Qt tests only).
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace vistrel::test {

class XdgSandbox {
 public:
  // `system_data`: further system data folders after the sandbox's own (such as "/usr/share",
  // read for the installed MIME database; nothing is written there).
  explicit XdgSandbox(const QStringList& system_data = {}) {
    set("HOME", path(QStringLiteral("home")));
    set("XDG_DATA_HOME", path(QStringLiteral("home/.local/share")));
    set("XDG_CONFIG_HOME", path(QStringLiteral("home/.config")));
    set("XDG_CONFIG_DIRS", path(QStringLiteral("etc/xdg")));
    set("XDG_DATA_DIRS", (QStringList{path(QStringLiteral("usr/share"))} + system_data).join(QLatin1Char(':')));
    set("VISTREL_CONFIG_HOME", path(QStringLiteral("home/.config/vistrel")));
    // Desktop-neutral: xdg-utils would otherwise ask a desktop's own tools.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "MATE_DESKTOP_SESSION_ID", "XDG_SESSION_DESKTOP"})
      set(name, std::nullopt);
    for (const char* folder : {"home", "etc/xdg", "usr/share"}) QDir().mkpath(path(QString::fromLatin1(folder)));
  }
  ~XdgSandbox() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) qputenv(it->first.constData(), *it->second);
      else qunsetenv(it->first.constData());
    }
  }
  XdgSandbox(const XdgSandbox&) = delete;
  XdgSandbox& operator=(const XdgSandbox&) = delete;

  QString root() const { return QString::fromStdString(dir_.path().string()); }
  QString path(const QString& relative) const { return root() + QLatin1Char('/') + relative; }
  // True when `p` lies inside the sandbox: tests check this before anything is written.
  bool contains(const QString& p) const { return !p.isEmpty() && QDir::cleanPath(p).startsWith(root() + QLatin1Char('/')); }

 private:
  void set(const char* name, const std::optional<QString>& value) {
    saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
    if (value) qputenv(name, value->toLocal8Bit());
    else qunsetenv(name);
  }

  TempDir dir_;
  std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

}  // namespace vistrel::test
