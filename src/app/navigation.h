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

}  // namespace vistrel
