// Vistrel - picture viewer and organiser.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vistrel::search {

struct ScanCallbacks {
  // Called as each folder is entered, before its files are reported.
  std::function<void()> folder_entered;
  // Called for each file with its full name.
  std::function<void(const std::string&)> file_found;
  // Asked before each further folder is entered; true ends the scan there.
  std::function<bool()> stop_requested;
  // Optional: false when the name alone rules a file out. Such files are not reported, and an
  // entry whose kind the folder listing does not give is looked up on disk only when its name
  // passes or the scan must know whether it is a folder.
  std::function<bool(std::string_view name)> name_passes;
};

// Visits `folder` (empty: the current folder; a relative one is taken from the current folder)
// and, when `recursive`, its subfolders: each folder's files (hidden ones included; not folders,
// pipes or devices) in name order without regard to case, then each subfolder in the same
// order. A symbolic link to a file counts as a file; links to folders are not followed, so a
// link loop cannot trap the scan. Folders that cannot be read are passed over.
void ScanTree(const std::string& folder, bool recursive, const ScanCallbacks& callbacks);

}  // namespace vistrel::search
