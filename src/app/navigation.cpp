// Vistrel - picture viewer and organiser.
#include "app/navigation.h"

namespace vistrel {

int StepCountFor(Qt::KeyboardModifiers modifiers) {
  if (modifiers & Qt::AltModifier) return 3;
  if (modifiers & Qt::ShiftModifier) return 5;
  if (modifiers & Qt::ControlModifier) return 10;
  return 1;
}

int StepBackIndex(int index, int step, int count) {
  const int next = index - step;
  return next < 0 ? count - 1 : next;
}

int StepForwardIndex(int index, int step, int count) {
  const int next = index + step;
  return next > count - 1 ? 0 : next;
}

}  // namespace vistrel
