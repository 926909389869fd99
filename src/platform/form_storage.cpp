// Vistrel - picture viewer and organiser.
#include "platform/form_storage.h"

namespace vistrel {

QString FormStorage::readString(const QString& name, const QString& fallback) const {
  return store_.value(key_, section_, name).value_or(fallback);
}

// Blanks around the number are allowed, but the rest must be a whole decimal number that fits an
// int: "12px" and "99999999999" both clear ok and give the fallback, not a partial value.
int FormStorage::readInt(const QString& name, int fallback) const {
  const auto text = store_.value(key_, section_, name);
  if (!text) return fallback;
  bool ok = false;
  const int v = text->trimmed().toInt(&ok);
  return ok ? v : fallback;
}

bool FormStorage::readBool(const QString& name, bool fallback) const {
  const auto text = store_.value(key_, section_, name);
  if (!text) return fallback;
  const QString t = text->trimmed().toLower();
  // Letter case and outer blanks are gone by now, so " TRUE " counts as true; "yes" or "2" matches
  // neither pair and gives the fallback.
  if (t == QLatin1String("1") || t == QLatin1String("true")) return true;
  if (t == QLatin1String("0") || t == QLatin1String("false")) return false;
  return fallback;
}

void FormStorage::writeString(const QString& name, const QString& value) { store_.setValue(key_, section_, name, value); }
void FormStorage::writeInt(const QString& name, int value) { writeString(name, QString::number(value)); }
void FormStorage::writeBool(const QString& name, bool value) { writeString(name, value ? QStringLiteral("1") : QStringLiteral("0")); }

std::optional<QRect> FormStorage::readPlacement() const {
  // INT_MIN marks a missing edge because -1 is a real position on a screen left of or above the
  // main one. A size has no such use for -1, so the test for positive sizes catches a missing one.
  const int left = readInt(QStringLiteral("Left"), INT_MIN);
  const int top = readInt(QStringLiteral("Top"), INT_MIN);
  const int width = readInt(QStringLiteral("Width"), -1);
  const int height = readInt(QStringLiteral("Height"), -1);
  if (left == INT_MIN || top == INT_MIN || width <= 0 || height <= 0 || width > 100000 || height > 100000)
    return std::nullopt;
  return QRect(left, top, width, height);
}

void FormStorage::writePlacement(const QRect& geometry) {
  writeInt(QStringLiteral("Left"), geometry.left());
  writeInt(QStringLiteral("Top"), geometry.top());
  // Width and height are stored, not the right and bottom edges, to match the QRect constructor in
  // readPlacement().
  writeInt(QStringLiteral("Width"), geometry.width());
  writeInt(QStringLiteral("Height"), geometry.height());
}

}  // namespace vistrel
