// Vistrel - picture viewer and organiser.
#include "app/navigation.h"

namespace vistrel {

// Turns modifiers, wheel movement and keys into steps and commands for moving through a list of
// pictures. When several modifiers are held, Alt wins over Shift and Shift over Control.
int StepCountFor(Qt::KeyboardModifiers modifiers) {
  if (modifiers & Qt::AltModifier) return 3;
  if (modifiers & Qt::ShiftModifier) return 5;
  if (modifiers & Qt::ControlModifier) return 10;
  return 1;
}

int StepBackIndex(int index, int step, int count) {
  // Stepping past the start lands on the last picture, without carrying the remainder: index 2
  // less 5 of 10 gives 9.
  const int next = index - step;
  return next < 0 ? count - 1 : next;
}

int StepForwardIndex(int index, int step, int count) {
  const int next = index + step;
  return next > count - 1 ? 0 : next;
}

int WheelAccumulator::add(int delta) {
  if (delta == 0) return 0;
  if ((delta > 0) != (pending_ > 0) && pending_ != 0) pending_ = 0;  // reversed: start again
  pending_ += delta;
  // Division truncates towards zero, so the remainder keeps its sign: 80 and 80 give one step and
  // leave 40, -130 gives -1 and leaves -10.
  const int steps = pending_ / 120;
  pending_ -= steps * 120;
  return steps;
}

ViewerKey ViewerKeyFor(int key, Qt::KeyboardModifiers modifiers, bool scrolls_sideways) {
  // The keypad modifier is not in this mask, so keypad keys still work.
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier))
    return ViewerKey::None;
  switch (key) {
    case Qt::Key_Right: return scrolls_sideways ? ViewerKey::None : ViewerKey::Forward;
    case Qt::Key_Left: return scrolls_sideways ? ViewerKey::None : ViewerKey::Back;
    case Qt::Key_Space:
    case Qt::Key_PageDown: return ViewerKey::Forward;
    case Qt::Key_Backspace:
    case Qt::Key_PageUp: return ViewerKey::Back;
    case Qt::Key_Home: return ViewerKey::First;
    case Qt::Key_End: return ViewerKey::Last;
    case Qt::Key_F11: return ViewerKey::ToggleFullScreen;
    case Qt::Key_Escape: return ViewerKey::Escape;
    default: return ViewerKey::None;
  }
}

}  // namespace vistrel
