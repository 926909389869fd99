// Vistrel - picture viewer and organiser.
#include "tools/search/tree_scanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tools/search/search_text.h"

namespace vistrel::search {

namespace {

// Walks folders depth first with an explicit stack instead of recursion and reports files through
// the callbacks. ScanTree takes one folder off the stack, has ListFolder split its entries into
// files and subfolders, orders both lists with EntryBefore, reports the files and stacks the
// subfolders for later. Each stacked path ends in a slash, so a full name is plain concatenation.
// A stop request takes effect only between folders, so the folder in hand is always reported to
// its end.
struct Entry {
  std::string key;  // the name upper-cased, the sort order
  std::string name;
};

bool EntryBefore(const Entry& a, const Entry& b) {
  const int c = a.key.compare(b.key);
  return c != 0 ? c < 0 : a.name < b.name;  // names equal but for case still get a fixed order
}

// With "/home/a" as the current folder, "pics" becomes "/home/a/pics/" and an empty name becomes
// "/home/a/". If the current folder cannot be read, "." stands in for it.
std::string StartFolder(const std::string& folder) {
  std::string start = folder;
  if (start.empty() || start.front() != '/') {
    // getcwd allocates the buffer with malloc when given null, so it must be released with free,
    // not delete.
    std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), std::free);
    const std::string here = cwd ? cwd.get() : ".";
    start = start.empty() ? here : here + "/" + start;
  }
  if (start.back() != '/') start += '/';
  return start;
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// Lists one folder: its files (filtered by name) and, when wanted, its subfolders.
void ListFolder(const std::string& folder, bool want_folders, const ScanCallbacks& callbacks,
                std::vector<Entry>& files, std::vector<Entry>& folders) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return;
  const int dir_fd = ::dirfd(dir.get());
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    const bool passes = !callbacks.name_passes || callbacks.name_passes(name);
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      // The listing did not say what it is: look only when the answer can matter.
      if (!passes && !want_folders) continue;
      struct stat st {};
      // The link itself is examined, not its target; otherwise a link to a folder would pass for a
      // real folder and be descended into.
      if (::fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      // The name filter is not applied to folders, since files inside may still match.
      if (want_folders) folders.push_back({UpperText(name), std::string(name)});
      continue;
    }
    if (!passes) continue;
    if (type == DT_LNK) {
      struct stat st {};
      // This time the link is followed: a dangling link fails the call, and a link to anything but
      // a regular file is dropped.
      if (::fstatat(dir_fd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    } else if (type != DT_REG) {
      continue;
    }
    files.push_back({UpperText(name), std::string(name)});
  }
}

}  // namespace

void ScanTree(const std::string& folder, bool recursive, const ScanCallbacks& callbacks) {
  // Folders still to visit, the next one last.
  std::vector<std::string> pending{StartFolder(folder)};
  std::vector<Entry> files;
  std::vector<Entry> folders;
  while (!pending.empty()) {
    if (callbacks.stop_requested && callbacks.stop_requested()) return;
    const std::string current = std::move(pending.back());
    pending.pop_back();
    if (callbacks.folder_entered) callbacks.folder_entered();
    files.clear();
    folders.clear();
    ListFolder(current, recursive, callbacks, files, folders);
    std::sort(files.begin(), files.end(), EntryBefore);
    for (const Entry& f : files)
      if (callbacks.file_found) callbacks.file_found(current + f.name);
    std::sort(folders.begin(), folders.end(), EntryBefore);
    // Pushed in reverse because the stack is read from its end: for A, B and C, C goes in first,
    // so A is visited next, with its whole subtree before B.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) pending.push_back(current + it->name + "/");
  }
}

}  // namespace vistrel::search
