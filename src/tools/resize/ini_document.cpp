// Vistrel - picture viewer and organiser.
#include "tools/resize/ini_document.h"

#include <charconv>
#include <filesystem>

#include "tools/resize/resize_messages.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel::resize {

namespace {

// Parses INI text into ordered sections of key and value pairs, answers typed reads with
// fallbacks, and writes the pairs back as text. Load feeds a file's bytes to Parse; save sends the
// result of serialize to the file. Typed reads go through value() and typed writes through
// writeString, so lookup and replacement rules live in one place each. Names are matched by
// comparing lower-cased copies, which leaves the stored spelling untouched. Comments, blank lines
// and lines that do not parse are not kept, so loading and saving a file drops them.
bool SameName(const std::string& a, const std::string& b) { return ToLowerAscii(a) == ToLowerAscii(b); }

// Text made up of blanks and tabs gives an empty string; without that check substr would throw on
// npos.
std::string Trimmed(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  const auto end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

IniDocument IniDocument::Parse(const std::string& text) {
  IniDocument doc;
  Section* current = nullptr;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // A last line without a newline runs to the end of the text; pos then passes the size and ends
    // the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The cut comes before trimming, so leading blanks count towards the limit.
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    line = Trimmed(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // The last bracket closes the name: "[a]b]" names the section "a]b", and text after it is
      // ignored.
      const auto close = line.rfind(']');
      if (close == std::string::npos || close == 0) continue;
      const std::string name = Trimmed(line.substr(1, close - 1));
      // A header that appears again continues the earlier section, so the entries of both parts
      // are merged.
      current = doc.find(name);
      if (current == nullptr) {
        doc.sections_.push_back({name, {}});
        // push_back may move the sections in memory, so the pointer is taken again from the new
        // element.
        current = &doc.sections_.back();
      }
      continue;
    }
    // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c". Lines without one,
    // or ahead of any section, are dropped.
    const auto equals = line.find('=');
    if (current == nullptr || equals == std::string::npos) continue;
    const std::string key = Trimmed(line.substr(0, equals));
    const std::string value = Trimmed(line.substr(equals + 1));
    bool known = false;
    for (const Entry& e : current->entries) known = known || SameName(e.key, key);
    if (!known) current->entries.push_back({key, value});  // the first of duplicate keys counts
  }
  return doc;
}

IniDocument IniDocument::Load(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return {};
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  return Parse(std::string(bytes.begin(), bytes.end()));
}

std::string IniDocument::serialize() const {
  std::string out;
  auto line = [&out](const std::string& text) {
    // The limit applies to the whole line, brackets and '=' included: a key of 100 characters
    // leaves room for a value of 154.
    if (text.size() > kMaxLine) throw Error(ErrorCode::InvalidArgument, msg::kPresetLineTooLong);
    out += text;
    out += '\n';
  };
  for (const Section& s : sections_) {
    line("[" + s.name + "]");
    for (const Entry& e : s.entries) line(e.key + "=" + e.value);
    out += '\n';
  }
  return out;
}

void IniDocument::save(const std::string& path) const {
  // The text is complete before the file is touched, so a line that is too long throws with the
  // old file intact.
  const std::string text = serialize();
  WriteFileAtomically(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

IniDocument::Section* IniDocument::find(const std::string& section) {
  for (Section& s : sections_)
    if (SameName(s.name, section)) return &s;
  return nullptr;
}

const IniDocument::Section* IniDocument::find(const std::string& section) const {
  for (const Section& s : sections_)
    if (SameName(s.name, section)) return &s;
  return nullptr;
}

// Nothing means that the section or key is absent; a key written as "key=" gives an empty string,
// which readString returns instead of the fallback.
std::optional<std::string> IniDocument::value(const std::string& section, const std::string& key) const {
  if (const Section* s = find(section))
    for (const Entry& e : s->entries)
      if (SameName(e.key, key)) return e.value;
  return std::nullopt;
}

std::string IniDocument::readString(const std::string& section, const std::string& key, const std::string& fallback) const {
  return value(section, key).value_or(fallback);
}

int IniDocument::readInteger(const std::string& section, const std::string& key, int fallback) const {
  const std::optional<std::string> text = value(section, key);
  if (!text || text->empty()) return fallback;
  std::string t = *text;
  int base = 10;
  // "0x1F" becomes "1F" in base 16 and reads as 31. A bare "0x" fails the length test, is tried as
  // decimal and ends in the fallback.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    t.erase(0, 2);
    base = 16;
  }
  int result = 0;
  const char* end = t.data() + t.size();
  const auto [ptr, ec] = std::from_chars(t.data(), end, result, base);
  // Trailing text such as "12px" and numbers too large for int also give the fallback.
  if (ec != std::errc() || ptr != end) return fallback;
  return result;
}

bool IniDocument::readBool(const std::string& section, const std::string& key, bool fallback) const {
  // Any number other than 0 is true; words such as "yes" are not numbers and give the fallback.
  return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniDocument::writeString(const std::string& section, const std::string& key, const std::string& value) {
  Section* s = find(section);
  if (s == nullptr) {
    sections_.push_back({section, {}});
    s = &sections_.back();
  }
  for (Entry& e : s->entries) {
    if (SameName(e.key, key)) {
      // Replacing the value in place keeps the key's position and its first spelling.
      e.value = value;
      return;
    }
  }
  s->entries.push_back({key, value});
}

void IniDocument::writeInteger(const std::string& section, const std::string& key, int value) {
  writeString(section, key, std::to_string(value));
}

void IniDocument::writeBool(const std::string& section, const std::string& key, bool value) {
  writeString(section, key, value ? "1" : "0");
}

// The section stays even when its last key goes; an absent section or key is no error.
void IniDocument::deleteKey(const std::string& section, const std::string& key) {
  if (Section* s = find(section))
    std::erase_if(s->entries, [&](const Entry& e) { return SameName(e.key, key); });
}

void IniDocument::eraseSection(const std::string& section) {
  std::erase_if(sections_, [&](const Section& s) { return SameName(s.name, section); });
}

std::vector<std::string> IniDocument::keys(const std::string& section) const {
  std::vector<std::string> out;
  if (const Section* s = find(section))
    for (const Entry& e : s->entries) out.push_back(e.key);
  return out;
}

}  // namespace vistrel::resize
