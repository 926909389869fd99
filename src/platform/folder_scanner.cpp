// Vistrel - picture viewer and organiser.
#include "platform/folder_scanner.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <algorithm>
#include <vector>

namespace vistrel {

QStringList ScanFolderFiles(const QString& folder) {
  const QString base = QDir(folder).absolutePath();
  QDirIterator it(base, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  struct Item {
    QString path;
    QCollatorSortKey key;
  };
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::vector<Item> items;
  while (it.hasNext()) {
    QString path = it.next();
    QCollatorSortKey key = collator.sortKey(path);
    items.push_back({std::move(path), std::move(key)});
  }
  // Sort keys are computed once per name; comparing them is a plain byte compare.
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    const int c = a.key.compare(b.key);
    return c != 0 ? c < 0 : a.path < b.path;  // names that collate equal still get a fixed order
  });
  QStringList result;
  result.reserve(static_cast<qsizetype>(items.size()));
  for (Item& item : items) result << std::move(item.path);
  return result;
}

}  // namespace vistrel
