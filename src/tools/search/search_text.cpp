// Vistrel - picture viewer and organiser.
#include "tools/search/search_text.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>

#include "util/str_tools.h"

namespace vistrel::search {

namespace {

// glibc's C.UTF-8 locale carries the full Unicode case tables whatever locale the program runs in.
locale_t Utf8Locale() {
  // Created once on first use and kept until the program ends. newlocale gives null when the
  // system lacks this locale; UpperText then folds ASCII letters alone.
  static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

// Writes one code point as one to four bytes. Surrogates and values above 0x10FFFF are not checked
// here, so the caller must not pass them.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one well-formed UTF-8 sequence at text[i]; its length, or 0 when it is not one.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    // ASCII bytes end here too, as UpperText handles them before it calls this; so do stray
    // continuation bytes.
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b & 0x3F);
  }
  // Refuses overlong forms, surrogates and values past the end of Unicode: C0 AF decodes to 0x2F,
  // below the two-byte minimum of 0x80, and so does not pass as "/".
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string UpperText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const locale_t utf8 = Utf8Locale();
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t length = DecodeUtf8(text, i, cp);
    if (length == 0 || utf8 == static_cast<locale_t>(nullptr)) {
      // Keeps just this one byte and goes on with the next, so a broken sequence cannot swallow
      // valid text after it.
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const auto upper = static_cast<char32_t>(::towupper_l(static_cast<wint_t>(cp), utf8));
    // For the bytes C3 A9 cp is 0xE9 and upper is 0xC9, written as C3 89.
    AppendUtf8(out, upper > 0x10FFFF || (upper >= 0xD800 && upper <= 0xDFFF) ? cp : upper);
    // Advances by the bytes read, not written, as the upper-case form can be of another length.
    i += length;
  }
  return out;
}

std::string ChangeFileExt(const std::string& name, const std::string& extension) {
  const std::size_t slash = name.find_last_of('/');
  const std::size_t dot = name.find_last_of('.');
  // A dot before the last slash belongs to a folder: "a.b/set" gets the extension appended, while
  // "set.old.txt" loses only ".txt".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + extension;
  return name.substr(0, dot) + extension;
}

std::string CriteriaFileName(const std::string& typed) {
  std::string safe = SafeFileName(typed);
  // A NUL would end the name early in the system's file calls.
  std::replace(safe.begin(), safe.end(), '\0', '_');
  return ChangeFileExt(safe, ".vssh");
}

std::string PhraseFolderName(const std::string& phrase) {
  std::string safe = SafeFileName(phrase);
  std::replace(safe.begin(), safe.end(), '\0', '_');
  // Here ".." becomes "__", while ".jpg" stays, as the search stops at its "j".
  if (!safe.empty() && safe.find_first_not_of('.') == std::string::npos) safe.assign(safe.size(), '_');
  return safe;
}

}  // namespace vistrel::search
