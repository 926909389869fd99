// Vistrel - picture viewer and organiser.
// Criteria files (".vssh"): the criteria list as plain text. The first line is the header
// "Vistrel search criteria 1"; then one line per criterion, in list order, holding its phrase,
// type text and "Search Using" text separated by tabs. Backslash, tab, line feed and carriage
// return inside a text are written as \\, \t, \n and \r.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/search/criterion.h"

namespace vistrel::search {

inline constexpr const char* kCriteriaHeader = "Vistrel search criteria 1";
inline constexpr const char* kCriteriaExtension = ".vssh";
// A criteria file larger than this is refused before it is read.
inline constexpr std::int64_t kMaxCriteriaBytes = 16 << 20;

std::string EncodeCriteria(const std::vector<Criterion>& criteria);

// Throws Error(Corrupt) with the line at fault when the text is not a criteria file.
std::vector<Criterion> ParseCriteria(std::string_view text);

// Writes the file safely (a temporary file renamed over it). Throws Error(Io).
void SaveCriteria(const std::string& path, const std::vector<Criterion>& criteria);

// Reads a criteria file; nullopt when it does not exist. Throws Error on an unreadable, too
// large or malformed file.
std::optional<std::vector<Criterion>> LoadCriteria(const std::string& path);

}  // namespace vistrel::search
