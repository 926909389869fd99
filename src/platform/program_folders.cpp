// Vistrel - picture viewer and organiser.
#include "platform/program_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vistrel {

QString ProgramFolder() { return QCoreApplication::applicationDirPath(); }

QString ProgramBaseName() {
  // Only the last suffix is dropped, so "viewer-2.1" gives "viewer-2". A name that is nothing but
  // a suffix, such as ".viewer", leaves an empty base and takes the fallback.
  const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  return name.isEmpty() ? QStringLiteral("vistrel") : name;
}

QString ProgramDataFolder() {
  QString folder = QString::fromLocal8Bit(qgetenv("VISTREL_DATA_DIR"));
  if (folder.isEmpty()) {
    const QFileInfo own(ProgramFolder());
    folder = own.isDir() && own.isWritable()
                 ? own.absoluteFilePath()
                 : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/vistrel");
  }
  // Runs on each call, so a folder deleted meanwhile is made again; mkpath() leaves an existing
  // one alone.
  QDir().mkpath(folder);
  return folder;
}

}  // namespace vistrel
