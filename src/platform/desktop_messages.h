// Vistrel - picture viewer and organiser.
// The desktop integration's user-visible texts ("%1", "%2": QString::arg), in one place so tests
// can compare them.
#pragma once

namespace vistrel::msg {

inline constexpr const char* kNoUserFolders =
    "The user's data and settings folders are unknown (neither XDG_DATA_HOME and XDG_CONFIG_HOME nor HOME is set). "
    "Nothing was changed on the desktop.";
inline constexpr const char* kMimeAppsDamaged =
    "The list of default applications \"%1\" cannot be read (line %2 is not valid). It was left unchanged; "
    "please repair or remove that line and try again.";
inline constexpr const char* kMimeAppsUnreadable =
    "The list of default applications \"%1\" cannot be read (%2). It was left unchanged.";
inline constexpr const char* kMimeAppsChanged =
    "The list of default applications \"%1\" was changed by another program while it was being updated. "
    "Nothing was written; please try again.";
inline constexpr const char* kFolderNotMade = "The folder \"%1\" could not be made.";

}  // namespace vistrel::msg
