// Vistrel - picture viewer and organiser.
// The user-visible texts of the pixel transforms, in one place so tests can compare them.
#pragma once

namespace vistrel::msg {

inline constexpr const char* kInvalidPixelformat = "Invalid Pixelformat";
inline constexpr const char* kBadDimension = "Bad dimension";
inline constexpr const char* kResampleSizeTooSmall = "The new width and height must be at least 1 pixel";
inline constexpr const char* kUnknownResampleFilter = "Unknown resampling filter";

}  // namespace vistrel::msg
