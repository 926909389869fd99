// Vistrel - picture viewer and organiser.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

// The freedesktop list of default and added applications per MIME type ("mimeapps.list"): a key
// file of "[Group]" lines and "type=a.desktop;b.desktop;" lines. Edits rewrite only the lines
// they must; every other line, comments and unknown groups included, is kept byte for byte.
// Plain C++, so that it can be fuzzed on its own.
class MimeAppsList {
 public:
  static constexpr std::string_view kDefaultApplications = "Default Applications";
  static constexpr std::string_view kAddedAssociations = "Added Associations";
  static constexpr std::string_view kRemovedAssociations = "Removed Associations";

  // Never fails: lines that fit no form of a key file are kept and reported by damagedLine().
  static MimeAppsList Parse(std::string_view text);

  // The 1-based number of the first line a key-file reader refuses (text that is not UTF-8, a
  // NUL byte, a line that is no group, key, comment or blank, a key before the first group);
  // 0 when the whole text is sound.
  int damagedLine() const { return damaged_line_; }

  // The desktop file IDs listed for a MIME type (compared without regard to case) in a group;
  // of several lines for the type, the last one counts, as in key-file readers.
  std::vector<std::string> applications(std::string_view group, std::string_view mime_type) const;

  // Sets the list for a MIME type in a group. Every line of the type in the group is rewritten
  // (removed when `ids` is empty); with none, a line goes after the last key of the group's last
  // instance, or a new group is added at the end.
  void setApplications(std::string_view group, std::string_view mime_type, const std::vector<std::string>& ids);

  // Makes `desktop_id` the default application: first in "Default Applications" and "Added
  // Associations" (the entries already there stay after it, as fallbacks) and no longer listed
  // in "Removed Associations".
  void makeDefault(std::string_view mime_type, std::string_view desktop_id);

  std::string text() const;

 private:
  enum class Kind { Blank, Comment, Group, Key, Damaged };
  struct Line {
    std::string raw;    // as read, without the line feed (a carriage return stays)
    Kind kind = Kind::Blank;
    std::string name;   // the group's name, or the key
    std::string group;  // for keys: the group they belong to
    std::string value;  // for keys: the raw value
  };
  Line makeKeyLine(std::string_view group, std::string_view key, const std::vector<std::string>& ids) const;

  std::vector<Line> lines_;
  int damaged_line_ = 0;
  bool crlf_ = false;  // the file's lines end in CR LF; new lines do too
};

}  // namespace vistrel
