// Vistrel - picture viewer and organiser.
// The user-visible texts of the picture core, in one place so tests can compare them.
#pragma once

namespace vistrel::msg {

inline constexpr const char* kUnableToLoadImage = " - Unable To Load Image - ";
inline constexpr const char* kUnknownFileFormat = "Unknown File Format";
inline constexpr const char* kExtensionCannotBeSaved =
    "File Extension can not be saved.\n\rPlease use File Save As to save to another format";
inline constexpr const char* kUnableToSave = "Unable To Save";
inline constexpr const char* kImageTooLarge = "Image dimensions are too large";
inline constexpr const char* kInvalidImageSize = "Invalid image dimensions";

}  // namespace vistrel::msg
