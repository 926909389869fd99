// Vistrel - picture viewer and organiser.
// The image collection tool's user-visible texts, in one place so tests can compare them.
#pragma once

namespace vistrel::collect::msg {

inline constexpr const char* kCaption = "Image Collections";
inline constexpr const char* kApplicationTitle = "Vistrel";

inline constexpr const char* kTitleLoading = "Loading CSV File";
inline constexpr const char* kTitleMakingCrcList = "Making CRC List";
inline constexpr const char* kTitleChecking = "Checking - (";  // + i + " / " + N + ") - " + catalogue name
inline constexpr const char* kTitleFinished = "Finished - ";   // + application title

inline constexpr const char* kRowDuplicate = "Duplicate";
inline constexpr const char* kRowFileFound = "File Found";

inline constexpr const char* kStatusDeleted = "Deleted";
inline constexpr const char* kStatusFailedToDelete = "Failed To Delete";
inline constexpr const char* kStatusLeft = "Left Due To Options";
inline constexpr const char* kStatusAlreadyInPlace = "Already In Place";
inline constexpr const char* kStatusCopied = "File Copied";
inline constexpr const char* kStatusMoved = "File Moved";
inline constexpr const char* kStatusCopyOnly = "Failed To Move, Copy Only";
inline constexpr const char* kStatusUnableToCopy = "Unable To Copy File";

inline constexpr const char* kNoRootDirectory = "Please choose a Root Directory for the collections.";

}  // namespace vistrel::collect::msg
