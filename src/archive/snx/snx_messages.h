// Vistrel - picture viewer and organiser.
// The user-visible texts of the set archive, in one place so tests can compare them.
#pragma once

#include <string>

namespace vistrel::snx_msg {

// Error codes reported through TSHCArchive::OnError, with their texts.
inline constexpr int kCannotReadFile = 1;
inline constexpr int kOverwritingFailed = 2;
inline constexpr int kCannotReadArchive = 3;
inline constexpr int kCannotWriteArchive = 4;
inline constexpr int kInvalidArchiveType = 5;
inline constexpr int kCompressionError = 6;
inline constexpr int kCannotCreateFileIds = 7;

inline std::string ErrorText(int code) {
  switch (code) {
    case kCannotReadFile: return "Cannot read file";
    case kOverwritingFailed: return "Overwriting file failed";
    case kCannotReadArchive: return "Cannot read archive";
    case kCannotWriteArchive: return "Cannot write to archive";
    case kInvalidArchiveType: return "Invalid archive type";
    case kCompressionError: return "Compression error";
    case kCannotCreateFileIds: return "Cannot create temporary file to save the file IDs";
    default: return {};
  }
}

// "Please insert disk %s and click OK to continue." with the three-digit volume number.
inline std::string InsertDisk(const std::string& volume) {
  return "Please insert disk " + volume + " and click OK to continue.";
}

// A restore needs a folder to write into; the stored names are never used as they stand.
inline constexpr const char* kNoDestination = "No destination folder was given";

}  // namespace vistrel::snx_msg
