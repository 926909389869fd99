// Vistrel - picture viewer and organiser.
#include "platform/mime_apps_list.h"

#include <algorithm>
#include <cstdint>

#include "util/file_io.h"
#include "util/str_tools.h"

namespace vistrel {

namespace {

bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }

// Strips more than TrimRight does, which takes only spaces and tabs. A control character at the
// end of a key therefore survives trimming, and HasControl then sees it: the key in "a\r=b" is
// refused.
std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (IsBlankChar(s.front()) || s.front() == '\r' || s.front() == '\n' || s.front() == '\f' ||
                        s.front() == '\v'))
    s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlankChar(s.back())) s.remove_suffix(1);
  return s;
}


bool HasControl(std::string_view s) {
  // Without the cast, the bytes of non-ASCII UTF-8 would be negative where char is signed and
  // would count as control characters.
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; });
}

// A list value: elements separated by ';', "\;" a literal semicolon, and the string escapes.
std::vector<std::string> DecodeList(std::string_view value) {
  std::vector<std::string> items;
  std::string current;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // A backslash that ends the value has nothing to escape; it fails this test and is kept as a
    // plain character below.
    if (c == '\\' && i + 1 < value.size()) {
      const char n = value[++i];
      switch (n) {
        case 's': current += ' '; break;
        case 'n': current += '\n'; break;
        case 't': current += '\t'; break;
        case 'r': current += '\r'; break;
        default: current += n; break;  // "\\", "\;" and anything else stand for themselves
      }
    } else if (c == ';') {
      // Empty elements are dropped, so "a;;b;" gives "a" and "b". The clear() after the move is
      // needed because a moved-from string has no defined content.
      if (!current.empty()) items.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  // The last element counts even without its closing semicolon.
  if (!current.empty()) items.push_back(std::move(current));
  return items;
}

// The inverse of DecodeList for the characters that would break a line or an element: the single
// item "a;b" becomes "a\;b;" and decodes back to one item. Each element gets a closing semicolon,
// and an empty list gives an empty value.
std::string EncodeList(const std::vector<std::string>& items) {
  std::string value;
  for (const std::string& item : items) {
    for (const char c : item) {
      switch (c) {
        case '\\': value += "\\\\"; break;
        case ';': value += "\\;"; break;
        case '\n': value += "\\n"; break;
        case '\t': value += "\\t"; break;
        case '\r': value += "\\r"; break;
        default: value += c; break;
      }
    }
    value += ';';
  }
  return value;
}

}  // namespace

MimeAppsList MimeAppsList::Parse(std::string_view text) {
  MimeAppsList list;
  const bool utf8 = IsValidUtf8(text);
  std::string current_group;
  bool in_group = false;
  std::size_t start = 0;
  int number = 0;
  // A line feed at the end of the text starts no further line. As text() ends each line with a
  // line feed, "a\nb" comes back as "a\nb\n".
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    Line line;
    line.raw = std::string(text.substr(start, end - start));
    ++number;
    // The first line alone decides which line ending new lines get; lines already present keep
    // their own in raw.
    if (number == 1 && !line.raw.empty() && line.raw.back() == '\r') list.crlf_ = true;
    std::string_view body = line.raw;
    if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
    body = TrimLeft(body);
    bool damaged = !utf8 || line.raw.find('\0') != std::string::npos;
    if (body.empty()) {
      line.kind = Kind::Blank;
    } else if (body.front() == '#') {
      line.kind = Kind::Comment;
    } else if (body.front() == '[') {
      const std::size_t close = body.find(']');
      // A header without its closing bracket is named by all that follows the opening one: "[Foo"
      // gives "Foo".
      const std::string_view name = close == std::string_view::npos ? body.substr(1) : body.substr(1, close - 1);
      const bool well_formed = close != std::string_view::npos && TrimRight(body.substr(close + 1)).empty() &&
                               !name.empty() && name.find('[') == std::string_view::npos && !HasControl(name);
      line.kind = Kind::Group;
      line.name = std::string(name);
      damaged = damaged || !well_formed;
      // Set for a malformed header too, so that the keys below it are not credited to the group
      // before it.
      current_group = line.name;
      in_group = true;
    } else if (const std::size_t eq = body.find('='); eq != std::string_view::npos) {
      const std::string_view key = TrimRight(body.substr(0, eq));
      line.kind = Kind::Key;
      line.name = std::string(key);
      line.group = current_group;
      // Only the blanks after '=' go; blanks at the end of the value are kept as part of its last
      // element.
      line.value = std::string(TrimLeft(body.substr(eq + 1)));
      damaged = damaged || !in_group || key.empty() || HasControl(key);
    } else {
      line.kind = Kind::Damaged;
      damaged = true;
    }
    if (damaged) {
      // A damaged group or key line changes kind, so lookups and edits pass it over while text()
      // still writes its raw form. Blank and comment lines keep their kind, though their number is
      // recorded all the same.
      line.kind = line.kind == Kind::Blank || line.kind == Kind::Comment ? line.kind : Kind::Damaged;
      if (list.damaged_line_ == 0) list.damaged_line_ = number;
    }
    list.lines_.push_back(std::move(line));
    start = end + 1;
  }
  return list;
}

std::vector<std::string> MimeAppsList::applications(std::string_view group, std::string_view mime_type) const {
  const Line* found = nullptr;
  // No early exit: a later line for the same type must replace the one found before. Group names
  // are compared exactly, unlike types.
  for (const Line& line : lines_)
    if (line.kind == Kind::Key && line.group == group && EqualsIgnoringAsciiCase(line.name, mime_type)) found = &line;
  return found ? DecodeList(found->value) : std::vector<std::string>{};
}

MimeAppsList::Line MimeAppsList::makeKeyLine(std::string_view group, std::string_view key,
                                             const std::vector<std::string>& ids) const {
  Line line;
  line.kind = Kind::Key;
  line.name = std::string(key);
  line.group = std::string(group);
  line.value = EncodeList(ids);
  // raw has to be built along with the parsed fields because text() writes nothing else. It ends
  // in the carriage return, if any, but never in the line feed.
  line.raw = line.name + '=' + line.value + (crlf_ ? "\r" : "");
  return line;
}

void MimeAppsList::setApplications(std::string_view group, std::string_view mime_type,
                                   const std::vector<std::string>& ids) {
  bool found = false;
  for (auto it = lines_.begin(); it != lines_.end();) {
    if (it->kind == Kind::Key && it->group == group && EqualsIgnoringAsciiCase(it->name, mime_type)) {
      found = true;
      if (ids.empty()) {
        // erase() returns the line after the removed one, so the step at the end of the loop has
        // to be skipped or that line would go unchecked.
        it = lines_.erase(it);
        continue;
      }
      *it = makeKeyLine(group, it->name, ids);  // the key keeps its spelling
    }
    ++it;
  }
  // With no line for the type, an empty list leaves nothing to write, and no group is added for
  // it.
  if (found || ids.empty()) return;

  // After the last key of the group's last instance, or right after its header.
  std::size_t insert_at = lines_.size() + 1;  // none yet
  // With the header at index 0, its keys at 1 and 2 and a blank at 3, insert_at goes 1, 2, 3, so
  // the new line lands before the blank. A later header of the same name starts the count again. A
  // header on the very last line gives lines_.size(), a valid place, which is why "none yet" is
  // one more than that.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::Group && lines_[i].name == group) insert_at = i + 1;
    if (insert_at <= lines_.size() && i >= insert_at && lines_[i].kind == Kind::Key && lines_[i].group == group)
      insert_at = i + 1;
  }
  if (insert_at <= lines_.size()) {
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), makeKeyLine(group, mime_type, ids));
    return;
  }
  // Sets the new group apart with a blank line unless the text is empty or already ends in one.
  if (!lines_.empty() && lines_.back().kind != Kind::Blank) lines_.push_back(Line{crlf_ ? "\r" : "", Kind::Blank, {}, {}, {}});
  Line header;
  header.kind = Kind::Group;
  header.name = std::string(group);
  header.raw = '[' + header.name + ']' + (crlf_ ? "\r" : "");
  lines_.push_back(std::move(header));
  lines_.push_back(makeKeyLine(group, mime_type, ids));
}

void MimeAppsList::makeDefault(std::string_view mime_type, std::string_view desktop_id) {
  for (const std::string_view group : {kDefaultApplications, kAddedAssociations}) {
    std::vector<std::string> ids = applications(group, mime_type);
    // Taking the ID out before putting it in front avoids listing it twice: making "b" the default
    // of "a;b;" gives "b;a;".
    std::erase(ids, std::string(desktop_id));
    ids.insert(ids.begin(), std::string(desktop_id));
    setApplications(group, mime_type, ids);
  }
  std::vector<std::string> removed = applications(kRemovedAssociations, mime_type);
  // Rewrites only when something was erased, so an unrelated line keeps its bytes. If the ID was
  // the sole entry, the list is now empty and setApplications deletes the line.
  if (std::erase(removed, std::string(desktop_id)) > 0) setApplications(kRemovedAssociations, mime_type, removed);
}

std::string MimeAppsList::text() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.raw;
    out += '\n';
  }
  return out;
}

}  // namespace vistrel
