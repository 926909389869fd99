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
// key itself ("Control Panel\Desktop").
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::optional<QString> value(const QString& key, const QString& section, const QString& name) const = 0;
  virtual void setValue(const QString& key, const QString& section, const QString& name, const QString& value) = 0;
  // Writes pending values to their backing store; false when that failed.
  virtual bool sync() = 0;
};

// One INI file per key under a root folder: "Software\Tamberlyn\Vistrel" becomes
// <root>/Software/Tamberlyn/Vistrel.ini with one group per section. A missing, unreadable or
// malformed file reads as empty, so every value falls back to its default.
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

  QString root_;
  mutable QMap<QString, std::shared_ptr<KeyFile>> files_;
};

// Values kept in memory only, for tests and for runs that must not touch the user's settings.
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
