// Vistrel - picture viewer and organiser.
#pragma once

#include <QString>

namespace vistrel {

// The file commands' messages put the file name on a line of its own after this break.
inline const QString kLineBreak = QStringLiteral("\n\r");

// A folder name ready to have a file name appended.
inline QString WithTrailingSlash(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace vistrel
