// Vistrel - picture viewer and organiser.
#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace vistrel {

// Named values under a key path and a section, standing in for the current user's registry
// ("Software\Tamberlyn\Vistrel", section "Main"). An empty section means values stored in the
// key itself ("Control Panel\Desktop"); an empty name means the key's unnamed default value.
// Key paths are compared without regard to letter case, as registry keys are; the spelling a key
// was first stored with is kept.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::optional<QString> value(const QString& key, const QString& section, const QString& name) const = 0;
  virtual void setValue(const QString& key, const QString& section, const QString& name, const QString& value) = 0;
  // Writes pending values to their backing store; false when that failed.
  virtual bool sync() = 0;
};

// One INI file per key under a root folder: "Software\Tamberlyn\Vistrel" becomes
// <root>/Software/Tamberlyn/Vistrel.ini with one group per section, and a key's default value is
// stored under the name "@". A missing, unreadable or malformed file reads as empty, so every
// value falls back to its default. A key path given in another letter case finds the folders and
// file already on disk (or already used by this store).
class IniSettingsStore : public SettingsStore {
 public:
  explicit IniSettingsStore(QString root_folder);
  ~IniSettingsStore() override;

  // $VISTREL_CONFIG_HOME when set (tests point it at a temporary folder), else
  // $XDG_CONFIG_HOME/vistrel (~/.config/vistrel).
  static QString defaultRootFolder();
  QString fileForKey(const QString& key) const;

  std::optional<QString> value(const QString& key, const QString& section, const QString& name) const override;
  void setValue(const QString& key, const QString& section, const QString& name, const QString& value) override;
  bool sync() override;

 private:
  struct KeyFile;
  KeyFile& keyFile(const QString& key) const;
  // The key's components with "." and ".." left out, so no key walks out of the root folder.
  static QStringList keyParts(const QString& key);
  // The on-disk name of one component under `folder`, matched without regard to case.
  QString resolvePart(const QString& folder, const QString& folded_prefix, const QString& part) const;

  QString root_;
  mutable QMap<QString, std::shared_ptr<KeyFile>> files_;  // by case-folded key path
  mutable QMap<QString, QString> folders_;                 // case-folded key prefix -> folder on disk
};

// Values kept in memory only, for tests and for runs that must not touch the user's settings.
// Key paths compare without regard to case, as in the INI store.
class MemorySettingsStore : public SettingsStore {
 public:
  std::optional<QString> value(const QString& key, const QString& section, const QString& name) const override;
  void setValue(const QString& key, const QString& section, const QString& name, const QString& value) override;
  bool sync() override { return true; }
  int writeCount() const { return writes_; }

 private:
  QMap<QString, QString> values_;
  int writes_ = 0;
};

}  // namespace vistrel
