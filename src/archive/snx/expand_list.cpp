// Vistrel - picture viewer and organiser.
#include "archive/snx/expand_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "archive/snx/archive_flag.h"

namespace vistrel::snx {

namespace {

namespace fs = std::filesystem;

// Expands file names and masks into a list of files. ExpandFileSpec tries an item as an existing
// name first, then as a mask for SearchFolder, and both routes end in Take, which filters each
// candidate and appends it to the context. The context carries over between calls, so a path
// reached through two items is listed once.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& text) {
  std::size_t start = 0, end = text.size();
  while (start < end && IsBlank(text[start])) ++start;
  while (end > start && IsBlank(text[end - 1])) --end;
  return text.substr(start, end - start);
}

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Absolute(const std::string& path) {
  std::error_code ec;
  const fs::path full = fs::absolute(path, ec);
  return ec ? path : full.string();
}

// Exclusion goes by device and inode and so holds for any link to the file, while duplicates are
// judged by path text. The path is recorded last, only once it has passed the other checks.
void Take(const std::string& path, ExpandContext& context) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (context.excluded.count({st.st_dev, st.st_ino})) return;
  if (path == context.archive_path) return;
  if (context.incremental && !HasArchiveFlag(path)) return;
  if (!context.taken.insert(path).second) return;
  context.files.push_back(path);
}

// Sorting gives a stable order, as directory iteration promises none. An error ends the listing
// with the names read so far.
std::vector<std::string> SortedChildren(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void SearchFolder(const std::string& folder, const std::string& mask, bool recursive, ExpandContext& context) {
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  const std::vector<std::string> names = SortedChildren(folder);
  for (const std::string& name : names)
    if (MatchesMask(mask, name)) Take(base + name, context);
  if (!recursive) return;
  for (const std::string& name : names) {
    struct stat st {};
    // lstat does not follow links, so linked folders are not entered and a link to a parent cannot
    // cause endless recursion.
    if (::lstat((base + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) SearchFolder(base + name, mask, true, context);
  }
}

}  // namespace

bool MatchesMask(const std::string& mask, const std::string& name) {
  // "*.*" also matches names without a dot.
  if (mask == "*.*" || mask == "*") return true;
  // Iterative matching with one backtrack point for the last '*'.
  std::size_t m = 0, n = 0, star = std::string::npos, resume = 0;
  while (n < name.size()) {
    // On a mismatch the last '*' takes one more character and matching resumes after it: "a*bc"
    // against "abxbc" first tries the b at position 1, fails at x, and succeeds from position 3.
    if (m < mask.size() && (mask[m] == '?' || (mask[m] != '*' && Fold(mask[m]) == Fold(name[n])))) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (star != std::string::npos) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

void ExpandFileSpec(const std::string& item, ExpandContext& context) {
  struct stat st {};
  // An existing name is that file (or, for a folder, nothing), whatever characters it holds.
  if (::stat(item.c_str(), &st) == 0) {
    if (S_ISREG(st.st_mode)) Take(Absolute(item), context);
    return;
  }
  std::string name_or_mask = item;
  bool recursive = false;
  const std::string trimmed = Trim(item);
  if (trimmed.size() >= 3 && (trimmed.back() == 's' || trimmed.back() == 'S') && trimmed[trimmed.size() - 2] == '/' &&
      IsBlank(trimmed[trimmed.size() - 3])) {
    recursive = true;
    name_or_mask = Trim(trimmed.substr(0, trimmed.size() - 2));
  }
  if (name_or_mask.empty()) return;
  if (!recursive) {
    name_or_mask = Trim(name_or_mask);
    if (::stat(name_or_mask.c_str(), &st) == 0) {
      if (S_ISREG(st.st_mode)) Take(Absolute(name_or_mask), context);
      return;
    }
  }
  const fs::path full = Absolute(name_or_mask);
  // Only the last path component works as a mask; wildcards in the folder part are taken
  // literally.
  const std::string mask = full.filename().string();
  if (mask.empty()) return;
  SearchFolder(full.parent_path().string(), mask, recursive, context);
}

}  // namespace vistrel::snx
