// Vistrel - picture viewer and organiser.
#include "platform/folder_scanner.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <vector>

#include "platform/native_names.h"

namespace vistrel {

QStringList ScanFolderFiles(const QString& folder) {
  const QString base = AbsoluteName(folder);
  struct Item {
    QString path;
    QCollatorSortKey key;
  };
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Under the C or POSIX locale Qt's sort keys are the names' plain bytes, whatever the case
  // setting, so upper case would sort before all lower case; folding the case first keeps the
  // order free of letter case there too.
  const bool plain_bytes = collator.locale().language() == QLocale::C;
  std::vector<Item> items;
  for (QString& path : ListFolderEntries(base)) {
    QCollatorSortKey key = collator.sortKey(plain_bytes ? path.toCaseFolded() : path);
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
