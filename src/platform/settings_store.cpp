// Vistrel - picture viewer and organiser.
#include "platform/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace vistrel {

namespace {

QString GroupName(const QString& section) {
  // QSettings keeps top-level keys in a group it calls "General"; values stored in the key
  // itself go there.
  return section.isEmpty() ? QString() : section;
}

QString FullName(const QString& section, const QString& name) {
  const QString group = GroupName(section);
  return group.isEmpty() ? name : group + QLatin1Char('/') + name;
}

}  // namespace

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

QString IniSettingsStore::fileForKey(const QString& key) const {
  QString relative = key;
  relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (relative.endsWith(QLatin1Char('/'))) relative.chop(1);
  // Keep key names from walking out of the root folder.
  QStringList parts;
  for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    if (part != QLatin1String(".") && part != QLatin1String("..")) parts << part;
  return root_ + QLatin1Char('/') + parts.join(QLatin1Char('/')) + QStringLiteral(".ini");
}

IniSettingsStore::KeyFile& IniSettingsStore::keyFile(const QString& key) const {
  const QString path = fileForKey(key);
  auto it = files_.find(path);
  if (it == files_.end()) it = files_.insert(path, std::make_shared<KeyFile>(path));
  return **it;
}

std::optional<QString> IniSettingsStore::value(const QString& key, const QString& section, const QString& name) const {
  KeyFile& file = keyFile(key);
  if (!file.usable) return std::nullopt;
  const QVariant v = file.settings.value(FullName(section, name));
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
  QDir().mkpath(QFileInfo(file.settings.fileName()).absolutePath());
  file.settings.setValue(FullName(section, name), value);
}

bool IniSettingsStore::sync() {
  bool ok = true;
  for (const auto& file : std::as_const(files_)) {
    file->settings.sync();
    ok = ok && file->settings.status() == QSettings::NoError;
  }
  return ok;
}

std::optional<QString> MemorySettingsStore::value(const QString& key, const QString& section, const QString& name) const {
  const auto it = values_.find(key + QLatin1Char('|') + section + QLatin1Char('|') + name);
  if (it == values_.end()) return std::nullopt;
  return *it;
}

void MemorySettingsStore::setValue(const QString& key, const QString& section, const QString& name, const QString& value) {
  values_.insert(key + QLatin1Char('|') + section + QLatin1Char('|') + name, value);
  ++writes_;
}

}  // namespace vistrel
