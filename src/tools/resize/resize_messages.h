// Vistrel - picture viewer and organiser.
// The resize dialog's user-visible texts, in one place so tests can compare them.
#pragma once

namespace vistrel::msg {

// Collects the resize tool's texts as plain C strings, some of them templates with %s or %d. The
// dialog fills its preset messages by text replacement, not with printf, so a changed text must
// keep the exact marker it is searched for.
inline constexpr const char* kResizeCaption = "Resize";
inline constexpr const char* kNotValidInteger = "'%s' is not a valid integer value";
inline constexpr const char* kNotValidFloat = "'%s' is not a valid floating point value";
inline constexpr const char* kFloatDivisionByZero = "Floating point division by zero";
inline constexpr const char* kInvalidFloatOperation = "Invalid floating point operation";
inline constexpr const char* kPresetInputTitle = "Vistrel";
inline constexpr const char* kPresetInputPrompt = "Please Enter Name";
inline constexpr const char* kSizeBelowOne = "The width and height must be at least 1 pixel.";
inline constexpr const char* kPresetSizeBelowOne = "The preset '%s' has a width or height below 1 pixel and was not applied.";
// The name is put in first, then the number: preset "Web" with filter 9 reads "The preset 'Web'
// names no known filter (9) and was not applied."
inline constexpr const char* kPresetBadFilter = "The preset '%s' names no known filter (%d) and was not applied.";
inline constexpr const char* kPresetNameReserved = "A preset cannot be named '%s'.";
inline constexpr const char* kPresetNameTooLong = "A preset name can have at most %d characters.";
inline constexpr const char* kPresetLineTooLong = "A line of the presets file would be longer than 255 characters";

}  // namespace vistrel::msg
