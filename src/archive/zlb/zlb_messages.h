// Vistrel - picture viewer and organiser.
// The user-visible texts of the image-library container, in one place so tests can compare them.
#pragma once

#include <string>

namespace vistrel::zlb_msg {

inline constexpr const char* kNoArchiveOpen = "No archive is currently open";
inline constexpr const char* kArchiveNotFound = "Archive file not found";
inline constexpr const char* kArchiveCorrupted = "The archive file appears to be corrupted";
inline constexpr const char* kUnreadableFileList = "Unable to read archive file list";
inline constexpr const char* kIndexOutOfBounds = "Index out of bounds";
inline constexpr const char* kUnableToCreateDestination = "Unable to create destination path";
inline constexpr const char* kFileAlreadyExists = "File already exists";
inline constexpr const char* kFileNotFoundInArchive = "File not found in archive";
inline constexpr const char* kExtractingRegistry = "Extracting archive registry";
inline constexpr const char* kWritingRegistry = "Writing archive registry";

// "Unable to open file (%s)"
inline std::string UnableToOpenFile(const std::string& name) { return "Unable to open file (" + name + ")"; }
// "File (%d) is corrupt"
inline std::string FileIsCorrupt(int index) { return "File (" + std::to_string(index) + ") is corrupt"; }
// "File (%d) failed CRC check"
inline std::string FileFailedCrc(int index) { return "File (" + std::to_string(index) + ") failed CRC check"; }
// "%s already exists in the archive"
inline std::string AlreadyInArchive(const std::string& name) { return name + " already exists in the archive"; }
inline std::string Extracting(const std::string& name) { return "Extracting " + name; }
inline std::string Updating(const std::string& name) { return "Updating " + name; }

// Failures the container reports beyond its classic set: writing the rebuilt archive, an entry
// whose name cannot become a file or would replace the archive itself, a file changed or locked
// by another program, and the 32-bit offset limit of the format.
inline std::string UnableToWriteFile(const std::string& name) { return "Unable to write file (" + name + ")"; }
inline std::string UnableToCreateFile(const std::string& name) { return "Unable to create file (" + name + ")"; }
inline std::string UnusableEntryName(int index) {
  return "File (" + std::to_string(index) + ") has a name that cannot be extracted";
}
inline std::string WouldReplaceArchive(const std::string& target) {
  return "Unable to create file (" + target + "): it is the archive being extracted";
}
inline std::string ArchiveChanged(const std::string& name) {
  return "The archive file was changed by another program since it was opened (" + name + "); nothing was written";
}
inline std::string ArchiveBusy(const std::string& name) {
  return "The archive file is being changed by another program (" + name + "); try again later";
}
inline std::string ArchiveTooLarge(const std::string& name) {
  return "Unable to add " + name + ": the archive cannot hold more than 4 GiB of data";
}

}  // namespace vistrel::zlb_msg
