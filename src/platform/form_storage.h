// Vistrel - picture viewer and organiser.
#pragma once

#include <QRect>
#include <QString>
#include <optional>

#include "platform/settings_store.h"

namespace vistrel {

inline const QString kVistrelKey = QStringLiteral("Software\\Tamberlyn\\Vistrel");

// A window's stored placement and named control values ("mnuAutoSize.Checked") in one section
// of the program's settings key. Reads fall back to the given default when a value is missing
// or unreadable.
class FormStorage {
 public:
  FormStorage(SettingsStore& store, QString section, QString key = kVistrelKey)
      : store_(store), key_(std::move(key)), section_(std::move(section)) {}

  QString readString(const QString& name, const QString& fallback) const;
  int readInt(const QString& name, int fallback) const;
  bool readBool(const QString& name, bool fallback) const;

  void writeString(const QString& name, const QString& value);
  void writeInt(const QString& name, int value);
  void writeBool(const QString& name, bool value);

  // The stored normal-state geometry; nullopt when absent or implausible.
  std::optional<QRect> readPlacement() const;
  void writePlacement(const QRect& geometry);

  bool sync() { return store_.sync(); }

 private:
  SettingsStore& store_;
  QString key_;
  QString section_;
};

}  // namespace vistrel
