// Vistrel - picture viewer and organiser.
#include "platform/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vistrel {

namespace {

// The trash's two folders must exist or be made (owner-only, as the trash wants them).
bool EnsureTrashFolders(const QString& trash) {
  for (const QString& folder : {trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
    const QFileInfo info(folder);
    if (info.isDir()) continue;
    if (info.exists() || info.isSymLink() || !QDir().mkdir(folder)) return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  return true;
}

}  // namespace

QString HomeTrashFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

bool RecycleFile(const QString& path) {
  const QFileInfo source(path);
  if (!source.exists() && !source.isSymLink()) return false;
  // Qt falls back to the home trash whenever it cannot use a trash on the file's own volume;
  // when it cannot make the home trash either, Qt 6.4 still reports success, having moved the
  // file into "files" of the current working folder. So the home trash must be usable first.
  const QString home_data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (home_data.isEmpty() || !QDir().mkpath(home_data) || !EnsureTrashFolders(HomeTrashFolder())) return false;

  const QString original = source.absoluteFilePath();
  QString in_trash;
  if (!QFile::moveToTrash(original, &in_trash)) return false;
  // A relative place in the trash is that fallback all the same: put the file back.
  if (in_trash.isEmpty() || QDir::isRelativePath(in_trash)) {
    const QString moved = QDir::current().absoluteFilePath(in_trash);
    if (!in_trash.isEmpty() && QFile::rename(moved, original)) {
      const QFileInfo files_folder(QFileInfo(moved).absolutePath());
      QFile::remove(files_folder.absolutePath() + QStringLiteral("/info/") + QFileInfo(moved).fileName() +
                    QStringLiteral(".trashinfo"));
    }
    return false;
  }
  const QFileInfo trashed(in_trash);
  return trashed.exists() || trashed.isSymLink();
}

}  // namespace vistrel
