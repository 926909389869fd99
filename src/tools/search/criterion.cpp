// Vistrel - picture viewer and organiser.
#include "tools/search/criterion.h"

#include "formats/foreign/foreign_formats.h"

#include <cstring>

#include "tools/search/search_text.h"
#include "util/file_io.h"

namespace vistrel::search {

namespace {

// Decides whether one file name meets one search criterion. MatchCriterion has ValueFor pick the
// part of the name to test, folds case unless told not to, then tests the phrase against it; a
// type or part it does not recognise makes the answer false. ImageExtensionPasses is a separate
// filter on the extension alone.
bool SameTextIgnoringCase(const std::string& a, const char* b) { return ToUpperAscii(a) == ToUpperAscii(b); }

}  // namespace

bool ImageExtensionPasses(const std::string& full_name) {
  const std::string extension = ToUpperAscii(FileExtension(full_name));
  // find reports an empty string as present at position 0, so a name without extension must be
  // refused before the search below.
  if (extension.empty() || extension.find('\0') != std::string::npos) return false;
  static const std::string text = kImageExtensionText + ForeignExtensionList();
  return text.find(extension) != std::string::npos;
}

bool ValueFor(const std::string& search_using, const std::string& full_name, std::string& value) {
  const std::size_t slash = full_name.find_last_of('/');
  if (SameTextIgnoringCase(search_using, kUsingPath)) {
    // For "/pics/cat.jpg" the slash is at 5, so this gives "/pics/" and the Filename case gives
    // "cat.jpg".
    value = slash == std::string::npos ? std::string() : full_name.substr(0, slash + 1);
  } else if (SameTextIgnoringCase(search_using, kUsingFilename)) {
    value = slash == std::string::npos ? full_name : full_name.substr(slash + 1);
  } else if (SameTextIgnoringCase(search_using, kUsingExtension)) {
    value = FileExtension(full_name);
  } else if (SameTextIgnoringCase(search_using, kUsingFullFilename)) {
    value = full_name;
  } else {
    return false;  // no value of its own: never matches
  }
  return true;
}

bool MatchCriterion(const Criterion& criterion, const std::string& full_name, bool case_sensitive,
                    bool file_list_search) {
  std::string value;
  if (!ValueFor(criterion.search_using, full_name, value)) return false;
  std::string phrase = criterion.phrase;
  if (!case_sensitive) {
    phrase = UpperText(phrase);
    value = UpperText(value);
  }
  if (SameTextIgnoringCase(criterion.type, kTypeContaining)) {
    if (phrase.empty()) return false;
    // With this blank " CAT" finds "CAT.JPG" in a file-list search, but still not "BOBCAT.JPG".
    if (file_list_search) value.insert(value.begin(), ' ');
    return value.find(phrase) != std::string::npos;
  }
  if (SameTextIgnoringCase(criterion.type, kTypeMatching)) return phrase == value;
  return false;
}

}  // namespace vistrel::search
