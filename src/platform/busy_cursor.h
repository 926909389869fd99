// Vistrel - picture viewer and organiser.
#pragma once

#include <QGuiApplication>

namespace vistrel {

// Shows the busy cursor for the lifetime of the object, also when the work throws.
class BusyCursor {
 public:
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace vistrel
