// Vistrel - picture viewer and organiser.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vistrel::resize {

// A small INI-style settings file held in memory. Section and key names compare without regard
// to ASCII case; sections and keys keep the order in which they were first written. Written as
// "[section]", then "key=value" lines without blanks, then one empty line per section.
// Lines are at most 255 characters: longer lines are cut when read and refused when written.
class IniDocument {
 public:
  static constexpr std::size_t kMaxLine = 255;

  static IniDocument Parse(const std::string& text);
  // A missing file reads as an empty document; an unreadable one throws Error.
  static IniDocument Load(const std::string& path);

  std::string serialize() const;
  // Throws Error when a line would be too long or the file cannot be written (nothing changes then).
  void save(const std::string& path) const;

  std::optional<std::string> value(const std::string& section, const std::string& key) const;
  std::string readString(const std::string& section, const std::string& key, const std::string& fallback) const;
  // Decimal, or hexadecimal after "0x"; text that is neither gives the fallback.
  int readInteger(const std::string& section, const std::string& key, int fallback) const;
  bool readBool(const std::string& section, const std::string& key, bool fallback) const;

  void writeString(const std::string& section, const std::string& key, const std::string& value);
  void writeInteger(const std::string& section, const std::string& key, int value);
  void writeBool(const std::string& section, const std::string& key, bool value);  // "0" / "1"

  void deleteKey(const std::string& section, const std::string& key);
  void eraseSection(const std::string& section);
  // The keys of a section, in file order.
  std::vector<std::string> keys(const std::string& section) const;

  friend bool operator==(const IniDocument&, const IniDocument&) = default;

 private:
  struct Entry {
    std::string key;
    std::string value;
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
    friend bool operator==(const Section&, const Section&) = default;
  };
  Section* find(const std::string& section);
  const Section* find(const std::string& section) const;

  std::vector<Section> sections_;
};

}  // namespace vistrel::resize
