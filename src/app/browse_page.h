// Vistrel - picture viewer and organiser.
#pragma once

#include <QString>
#include <QStringList>

namespace vistrel {

// The HTML page of thumbnails for a file list, lines ended by CR LF. In each link "%", "#", "?"
// and bytes that are not UTF-8 are percent-encoded, and the name is escaped for the attribute it
// stands in, so no name can break its link or add markup to the page.
QString BrowsePageText(const QStringList& files);

// Writes the page to `path`, replacing an existing file. Throws Error when it cannot be written.
void WriteBrowsePageFile(const QString& path, const QStringList& files);

}  // namespace vistrel
