// Vistrel - picture viewer and organiser.
#include "platform/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace vistrel {

namespace {

// The name under which a key's default (unnamed) value is kept, as in exported registry files.
const QString kDefaultValueName = QStringLiteral("@");

QString FullName(const QString& section, const QString& name) {
  // QSettings keeps top-level keys in a group it calls "General"; values stored in the key
  // itself go there.
  const QString stored = name.isEmpty() ? kDefaultValueName : name;
  // The slash is QSettings' group separator: section "Main" and name "Left" give "Main/Left", and
  // an unnamed value without a section is just "@".
  return section.isEmpty() ? stored : section + QLatin1Char('/') + stored;
}

// Builds the lookup key for the first `count` parts, which both folders_ and files_ use: for A, B,
// C and a count of 2 it is "/a/b". Parts hold no slash, as keyParts splits on it, so two different
// paths cannot fold to the same text by the way they are joined.
QString FoldedPath(const QStringList& parts, qsizetype count) {
  QString folded;
  for (qsizetype i = 0; i < count; ++i) folded += QLatin1Char('/') + parts[i].toCaseFolded();
  return folded;
}

}  // namespace

// One open settings file and whether its content may be used. The status is taken once, on
// opening; while usable is false, value() reports each entry as missing, and the first setValue()
// empties the file and sets it again.
struct IniSettingsStore::KeyFile {
  explicit KeyFile(const QString& path) : settings(path, QSettings::IniFormat) {
    // A damaged file must not feed half-parsed values into the program.
    usable = settings.status() == QSettings::NoError;
  }
  QSettings settings;
  bool usable = true;
};

IniSettingsStore::IniSettingsStore(QString root_folder) : root_(std::move(root_folder)) {}
IniSettingsStore::~IniSettingsStore() { sync(); }

QString IniSettingsStore::defaultRootFolder() {
  const QByteArray over = qgetenv("VISTREL_CONFIG_HOME");
  if (!over.isEmpty()) return QString::fromLocal8Bit(over);
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vistrel");
}

// Both kinds of slash separate parts, and empty parts, "." and ".." are dropped, so a key cannot
// name a folder above the root: "A\..\B" gives A and B.
QStringList IniSettingsStore::keyParts(const QString& key) {
  QString relative = key;
  relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QStringList parts;
  for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    if (part != QLatin1String(".") && part != QLatin1String("..")) parts << part;
  return parts;
}

// Finds the spelling to use for one part of a key, as keys ignore letter case while file names on
// Linux do not. Without it, "Abc" and "abc" would end up in two files.
QString IniSettingsStore::resolvePart(const QString& folder, const QString& folded_prefix, const QString& part) const {
  // A spelling this store already chose for the same key path wins: it may not be on disk yet.
  if (const auto known = folders_.constFind(folded_prefix); known != folders_.constEnd())
    return QFileInfo(*known).fileName();
  if (const auto file = files_.constFind(folded_prefix); file != files_.constEnd())
    return QFileInfo((*file)->settings.fileName()).completeBaseName();
  // Then a folder or key file on disk; an exact match before one that differs in case.
  const QStringList entries =
      QDir(folder).entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  QString match;
  for (const QString& entry : entries) {
    // A key file is compared without its ".ini"; a folder whose name ends that way keeps its full
    // name.
    const bool file = entry.endsWith(QLatin1String(".ini")) && QFileInfo(folder + QLatin1Char('/') + entry).isFile();
    const QString name = file ? entry.chopped(4) : entry;
    if (name == part) return part;
    // Entries come sorted by name, so of several that differ only in case the first is taken,
    // unless an exact match turns up later in the loop.
    if (match.isEmpty() && name.compare(part, Qt::CaseInsensitive) == 0) match = name;
  }
  return match.isEmpty() ? part : match;
}

QString IniSettingsStore::fileForKey(const QString& key) const {
  const QStringList parts = keyParts(key);
  if (const auto it = files_.constFind(FoldedPath(parts, parts.size())); it != files_.constEnd())
    return (*it)->settings.fileName();
  QString folder = root_;
  for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
    const QString prefix = FoldedPath(parts, i + 1);
    folder += QLatin1Char('/') + resolvePart(folder, prefix, parts[i]);
    folders_.insert(prefix, folder);
  }
  const QString name = parts.isEmpty() ? QString() : resolvePart(folder, FoldedPath(parts, parts.size()), parts.last());
  return folder + QLatin1Char('/') + name + QStringLiteral(".ini");
}

IniSettingsStore::KeyFile& IniSettingsStore::keyFile(const QString& key) const {
  const QStringList parts = keyParts(key);
  const QString folded = FoldedPath(parts, parts.size());
  auto it = files_.find(folded);
  // Files are opened on first use and then kept under the folded path, so spellings that differ in
  // case share one QSettings and see each other's unsaved values. The entries are shared pointers,
  // so the returned reference survives later insertions.
  if (it == files_.end()) it = files_.insert(folded, std::make_shared<KeyFile>(fileForKey(key)));
  return **it;
}

std::optional<QString> IniSettingsStore::value(const QString& key, const QString& section, const QString& name) const {
  KeyFile& file = keyFile(key);
  if (!file.usable) return std::nullopt;
  const QVariant v = file.settings.value(FullName(section, name));
  // An invalid variant means that the file has no such entry, which lets the caller apply its own
  // default.
  if (!v.isValid()) return std::nullopt;
  return v.toString();
}

void IniSettingsStore::setValue(const QString& key, const QString& section, const QString& name, const QString& value) {
  KeyFile& file = keyFile(key);
  if (!file.usable) {
    // Start the damaged file afresh rather than keep failing.
    file.settings.clear();
    file.usable = true;
  }
  // Folders are made on writing and not in fileForKey(), so that merely reading a key with no file
  // leaves the disk as it was.
  QDir().mkpath(QFileInfo(file.settings.fileName()).absolutePath());
  file.settings.setValue(FullName(section, name), value);
}

bool IniSettingsStore::sync() {
  bool ok = true;
  for (const auto& file : std::as_const(files_)) {
    // Each file is synced before ok is looked at, so a failure in one does not keep the rest from
    // being written. With no file open the result is true.
    file->settings.sync();
    ok = ok && file->settings.status() == QSettings::NoError;
  }
  return ok;
}

namespace {

// Folds the key alone; section and name stay sensitive to case. Slashes become backslashes, so
// "A/B" and "a\b" reach the same values.
QString MemoryName(const QString& key, const QString& section, const QString& name) {
  QString folded = key.toCaseFolded();
  folded.replace(QLatin1Char('/'), QLatin1Char('\\'));
  return folded + QLatin1Char('|') + section + QLatin1Char('|') + name;
}

}  // namespace

std::optional<QString> MemorySettingsStore::value(const QString& key, const QString& section, const QString& name) const {
  const auto it = values_.find(MemoryName(key, section, name));
  if (it == values_.end()) return std::nullopt;
  return *it;
}

void MemorySettingsStore::setValue(const QString& key, const QString& section, const QString& name, const QString& value) {
  values_.insert(MemoryName(key, section, name), value);
  // Counts calls, including those that store the value already there.
  ++writes_;
}

}  // namespace vistrel
