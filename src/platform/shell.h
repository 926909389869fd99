// Vistrel - picture viewer and organiser.
#pragma once

#include <QStringList>

class QMimeData;

namespace vistrel {

// Opens a document with the user's default program (the shell's "open" verb).
bool OpenDocument(const QString& path);

// The local file names carried by a drop, in order; other URLs are left out.
QStringList DroppedFileNames(const QMimeData* data);

}  // namespace vistrel
