// Vistrel - picture viewer and organiser.
// The search tool's user-visible texts, in one place so tests can compare them.
#pragma once

namespace vistrel::search::msg {

inline constexpr const char* kCaption = "Search Form";
inline constexpr const char* kEntryCaption = "Search Entry";
inline constexpr const char* kLoaderCaption = "Load Search Criteria";

inline constexpr const char* kStatusSearching = "Searching Files";
inline constexpr const char* kStatusSearchingFor = "Searching For Files";
inline constexpr const char* kStatusFound = "Found File ";                // + the file's name
inline constexpr const char* kStatusUnableToCopy = "Unable to copy file ";  // + the file's full name
inline constexpr const char* kStatusUnableToDelete = "Unable to delete file ";  // + the file's full name
inline constexpr const char* kStatusComplete = "Search Complete";

inline constexpr const char* kUnableToCopy = "Unable to copy file";  // + "\n\r" + the file's full name
inline constexpr const char* kLineBreak = "\n\r";

inline constexpr const char* kInputTitle = "Vistrel";
inline constexpr const char* kEnterCriteriaName = "Enter Criteria Name";
inline constexpr const char* kScriptExists = "Script Exists, overwrite current script?";
inline constexpr const char* kScriptNotSaved = "Script Not Saved";

inline constexpr const char* kNoOutputDirectory = "Please choose an Output Directory for the results.";
inline constexpr const char* kNoSearchDirectory = "The Search Directory does not exist:";  // + "\n\r" + folder
inline constexpr const char* kFilesReplaced = "These files in the output directory were replaced:";  // + names

}  // namespace vistrel::search::msg
