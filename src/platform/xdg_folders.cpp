// Vistrel - picture viewer and organiser.
#include "platform/xdg_folders.h"

#include <QDir>

namespace vistrel {

namespace {

QString Env(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// A single folder variable: absolute, or the fallback below the home folder.
QString UserFolder(const char* name, const QString& below_home) {
  const QString value = Env(name);
  if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
  const QString home = Env("HOME");
  if (home.isEmpty() || !QDir::isAbsolutePath(home)) return {};
  return QDir::cleanPath(home + QLatin1Char('/') + below_home);
}

// A colon-separated list of folders; relative entries are dropped.
QStringList FolderList(const char* name, const QStringList& fallback) {
  QStringList folders;
  for (const QString& part : Env(name).split(QLatin1Char(':'), Qt::SkipEmptyParts))
    if (QDir::isAbsolutePath(part)) folders << QDir::cleanPath(part);
  return folders.isEmpty() ? fallback : folders;
}

}  // namespace

XdgFolders XdgFolders::FromEnvironment() {
  XdgFolders f;
  f.data_home = UserFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
  f.config_home = UserFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
  f.data_dirs = FolderList("XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
  f.config_dirs = FolderList("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
  for (const QString& desktop : Env("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
    f.desktops << desktop.toLower();
  return f;
}

}  // namespace vistrel
