// Vistrel - picture viewer and organiser.
#pragma once

#include <QString>
#include <QStringList>

namespace vistrel {

// The HTML page of thumbnails for a file list, lines ended by CR LF. File names are escaped
// for the attribute they stand in, so no name can add markup to the page.
QString BrowsePageText(const QStringList& files);

// Writes the page to `path`, replacing an existing file. Throws Error when it cannot be written.
void WriteBrowsePageFile(const QString& path, const QStringList& files);

}  // namespace vistrel
