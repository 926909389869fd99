// Vistrel - picture viewer and organiser.
#include "app/extension_lists.h"

#include <QFileInfo>

namespace vistrel {

namespace {

// Tests a path's extension against blank-separated lists, either entry by entry or as a substring
// of the whole text. Entries drops the empty part that a list's leading blank produces, and the
// open dialog's patterns are built from its result.
QStringList Entries(const QString& list) {
  QStringList parts;
  SplitText(list, QLatin1Char(' '), parts);
  QStringList entries;
  for (const QString& part : std::as_const(parts))
    if (!part.trimmed().isEmpty()) entries << part.trimmed();
  return entries;
}

}  // namespace

QString UpperExtension(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  // Only the last dot counts: "a.tar.gz" gives ".GZ".
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot).toUpper();
}

bool ExtensionIsListed(const QString& path, const QString& list) {
  const QString ext = UpperExtension(path);
  // The comparison is case-sensitive, so list entries must be in upper case to match.
  return !ext.isEmpty() && Entries(list).contains(ext);
}

bool ExtensionOccursIn(const QString& path, const QString& list) {
  const QString ext = UpperExtension(path);
  return !ext.isEmpty() && list.contains(ext);
}

QString OpenDialogFilter() {
  QStringList patterns;
  for (const QString& entry : Entries(kKnownExtensions)) patterns << QLatin1Char('*') + entry;
  return QStringLiteral("All Known File Formats|") + patterns.join(QLatin1Char(';'));
}

void SplitText(const QString& text, QChar separator, QStringList& parts) {
  if (text.isEmpty()) return;
  parts.clear();
  qsizetype start = 0;
  for (qsizetype p = text.indexOf(separator); p >= 0; p = text.indexOf(separator, start)) {
    parts << text.mid(start, p - start);
    start = p + 1;
  }
  // For "a b " the loop leaves start at 4, the text's size, so no empty last part is added.
  if (start < text.size()) parts << text.mid(start);
}

}  // namespace vistrel
