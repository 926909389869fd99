// Vistrel - picture viewer and organiser.
#pragma once

#include <QStringList>

namespace vistrel {

// Every file of one folder (not its sub-folders), hidden files included, folders excluded, as
// full names in ascending order compared without regard to letter case in the user's collation
// (also under the C locale). Names that are not UTF-8 are carried as native_names.h describes.
QStringList ScanFolderFiles(const QString& folder);

}  // namespace vistrel
