// Vistrel - picture viewer and organiser.
#pragma once

#include <Qt>

namespace vistrel {

// Step size for a press on Back or Next: Alt 3, else Shift 5, else Ctrl 10, else 1.
int StepCountFor(Qt::KeyboardModifiers modifiers);

// New index after stepping back: below 0 lands on the last entry (not a modular wrap).
int StepBackIndex(int index, int step, int count);
// New index after stepping forward: past the end lands on entry 0.
int StepForwardIndex(int index, int step, int count);

// Turns wheel turns into steps: one per full notch of 120 units of angle delta. High-resolution
// wheels and touchpads send many small deltas; they add up, and a turn the other way starts the
// count afresh, so a notch never skips and a swipe does not race through the folder.
class WheelAccumulator {
 public:
  // Adds one event's delta; gives the steps it completes, positive away from the user.
  int add(int delta);

 private:
  int pending_ = 0;
};

// What a key does in the picture area where no menu shortcut claims it.
enum class ViewerKey { None, Forward, Back, First, Last, ToggleFullScreen, Escape };
// Right, Space and Page Down step forward; Left, Backspace and Page Up back; Home and End go to
// the ends; F11 and Escape as in other viewers. The arrows scroll instead when the picture is
// wider than the view (`scrolls_sideways`). Keys with Ctrl, Alt or Shift are left alone.
ViewerKey ViewerKeyFor(int key, Qt::KeyboardModifiers modifiers, bool scrolls_sideways);

}  // namespace vistrel
