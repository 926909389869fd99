// Vistrel - picture viewer and organiser.
// The thumbnail export's user-visible texts, in one place so tests can compare them.
#pragma once

namespace vistrel::msg {

inline constexpr const char* kThumbsCaption = "Thumbnail Export";
inline constexpr const char* kNoOutputFolder = "Please enter the output directory.";
inline constexpr const char* kThumbSizeBelowOne = "The width and height must be at least 1 pixel.";
inline constexpr const char* kThumbTooLarge = "The thumbnail width and height are too large.";
inline constexpr const char* kUnknownOutputType = "Unknown output type.";
inline constexpr const char* kPictureHasNoSize = "The picture has no size";
// A file that could not be read: its name and the reader's message.
inline constexpr const char* kThumbSkipped = "%1: not loaded, no thumbnail written: %2";
// Two files of one run that give the same thumbnail name: the later one's thumbnail stays.
inline constexpr const char* kThumbReplacedEarlier = "%1: replaced the thumbnail of %2 (%3)";
// The dialog's closing report when files were skipped or names clashed.
inline constexpr const char* kThumbRunNotices = "Thumbnails written: %1 of %2.\n\n%3";

}  // namespace vistrel::msg
