// Vistrel - picture viewer and organiser.
// Finding a dialog's controls by object name and typing into them with real key events.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace vistrel::test {

// The child of that name and type; a missing one fails the test (and comes back null).
template <typename T>
T* Child(QWidget& parent, const char* name) {
  T* w = parent.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// Replaces the text of the named line edit as a person would: focus, select all, type.
inline void Type(QWidget& parent, const char* edit, const QString& text) {
  QLineEdit* e = Child<QLineEdit>(parent, edit);
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, text);
}

}  // namespace vistrel::test
