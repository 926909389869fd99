// Vistrel - picture viewer and organiser.
#include "platform/shell.h"

#include <QDesktopServices>
#include <QMimeData>
#include <QUrl>

#include "platform/native_names.h"

namespace vistrel {

// Hands a local path to the desktop's default handler as a file URL, and reduces a drop to its
// local names, with an empty list for null data or data without URLs.
bool OpenDocument(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

QStringList DroppedFileNames(const QMimeData* data) {
  QStringList names;
  if (!data || !data->hasUrls()) return names;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) names << NameFromUrl(url);
  return names;
}

}  // namespace vistrel
