// Vistrel - picture viewer and organiser.
// Small text routines shared by the tools. Texts are single-byte; case folding is ASCII.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

inline constexpr std::uint8_t kReplaceAll = 1;  // flag bit 0: replace every occurrence

// Replaces the old pattern by the new one, comparing without regard to case. With kReplaceAll
// clear only the first occurrence is replaced. An empty pattern is never found.
std::string ReplaceIgnoreCase(const std::string& text, const std::string& old_pattern, const std::string& new_pattern,
                              std::uint8_t flags);

// Splits at every delimiter. An empty text leaves `parts` untouched; otherwise `parts` is
// replaced. Empty parts are kept except a trailing one.
void SplitByChar(std::vector<std::string>& parts, const std::string& text, char delimiter);

// Replaces each of * / \ ? < > : " | by an underscore.
std::string SafeFileName(const std::string& text);

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

}  // namespace vistrel
