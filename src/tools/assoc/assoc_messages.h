// Vistrel - picture viewer and organiser.
// The associations dialog's user-visible texts, in one place so tests can compare them.
#pragma once

namespace vistrel::msg {

inline constexpr const char* kAssocCaption = "Associations";
// "%s" is the name of the value that could not be written; the dialog writes default values only.
inline constexpr const char* kFailedToSetData = "Failed to set data for '%s'";

}  // namespace vistrel::msg
