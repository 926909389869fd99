// Vistrel - picture viewer and organiser.
// Search criteria and the test of one file name against one criterion.
#pragma once

#include <string>

namespace vistrel::search {

// The texts of a criterion's kind of test and of the part of the name it tests, as the dialog
// shows and the criteria files keep them. They are compared without regard to case.
inline constexpr const char* kTypeContaining = "Search Entries Containing Phrase";
inline constexpr const char* kTypeMatching = "Search Entries That Match Phrase";
inline constexpr const char* kUsingPath = "Path";
inline constexpr const char* kUsingFilename = "Filename";
inline constexpr const char* kUsingExtension = "Extension";
inline constexpr const char* kUsingFullFilename = "Full Filename";

// One row of the criteria list.
struct Criterion {
  std::string phrase;
  std::string type;          // kTypeContaining, kTypeMatching, or anything (which never matches)
  std::string search_using;  // kUsingPath ... kUsingFullFilename, or anything (which never matches)
  bool operator==(const Criterion&) const = default;
};

// The picture extensions the folder searches look at, with those of the outside libraries'
// formats (ForeignExtensionList); a name passes when its upper-cased extension occurs anywhere
// in this text (so ".JP" passes, a name without extension does not).
inline constexpr const char* kImageExtensionText =
    " .GIF .BMP .JPG .JPEG .WMF .EMF .ICO .PNG .TGA .PCX .DIB .JNG .MNG .TIF .TIFF .WBMP";
bool ImageExtensionPasses(const std::string& full_name);

// The part of a full file name a criterion tests: "Path" the folder with its trailing "/",
// "Filename" the name, "Extension" the extension with its dot ("" when none), "Full Filename"
// the whole. False for any other text.
bool ValueFor(const std::string& search_using, const std::string& full_name, std::string& value);

// Whether a file meets a criterion. Unless case-sensitive, phrase and value are upper-cased.
// "Containing": the phrase occurs in the value; in the file-list search the value is preceded
// by a blank, so a phrase that begins with a blank matches a value that begins with the rest.
// An empty phrase occurs nowhere. "Match": the phrase equals the value. Any other type: false.
bool MatchCriterion(const Criterion& criterion, const std::string& full_name, bool case_sensitive,
                    bool file_list_search);

}  // namespace vistrel::search
