// Vistrel - picture viewer and organiser.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/wallpaper_service.h"
#include "platform/xdg_folders.h"

namespace vistrel {

// The freedesktop side of file associations, kept to the user's own folders: files installed
// below the data folder (desktop entries, MIME packages, icons), the default application of a
// MIME type in the user's "mimeapps.list", and the refresh of the desktop and MIME databases.
// Every failure throws Error with a message for the user; nothing is written outside the user's
// data and settings folders.
class DesktopIntegration {
 public:
  DesktopIntegration(XdgFolders folders, std::shared_ptr<ProcessRunner> runner)
      : folders_(std::move(folders)), runner_(std::move(runner)) {}

  const XdgFolders& folders() const { return folders_; }
  QString applicationsFolder() const;  // <data home>/applications
  QString mimeFolder() const;          // <data home>/mime
  QString mimeAppsListPath() const;    // <config home>/mimeapps.list

  // Writes `content` as `relative` below the user's data folder ("applications/x.desktop"),
  // making the folders it needs; the old file, if any, is replaced whole or not at all.
  void writeDataFile(const QString& relative, const QByteArray& content) const;

  // Makes `desktop_id` the default application of each MIME type in the user's mimeapps.list,
  // in one safe rewrite that keeps every other line. A damaged or unreadable list is refused
  // and left as it is.
  void setDefaultApplication(const QStringList& mime_types, const QString& desktop_id) const;

  // True when a mimeapps.list of the lookup chain (the user's and the system's settings and data
  // folders; in each, the running desktop's own list before the common one) names a default
  // application for the type.
  bool hasDefaultApplication(const QString& mime_type) const;

  // True when a MIME database of the system data folders (the user's own left out) has the glob
  // pattern ("*.dicom"), letter case ignored.
  bool systemKnowsGlob(const QString& pattern) const;

  // Rebuilds the user's desktop-entry and MIME caches with update-desktop-database and
  // update-mime-database, each when the tool and its folder exist. Waits for both.
  void refreshDatabases() const;

  // The mimeapps.list files read for defaults, in lookup order.
  QStringList mimeAppsLookupChain() const;

 private:
  XdgFolders folders_;
  std::shared_ptr<ProcessRunner> runner_;
};

}  // namespace vistrel
