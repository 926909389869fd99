// Vistrel - picture viewer and organiser.
// Turning the items of a backup list into the files to store.
#pragma once

#include <sys/types.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vistrel::snx {

// What the expansion of a whole list shares: the files taken so far and what to leave out.
struct ExpandContext {
  bool incremental = false;         // only files whose archive attribute is set
  std::string archive_path;         // the set being written is never stored in itself
  std::vector<std::string> files;   // full paths, in the order taken
  std::set<std::string> taken;      // the same paths, for the duplicate test
  std::set<std::pair<dev_t, ino_t>> excluded;  // identities never taken (the set's own files)
};

// Appends the files one item names. An item naming an existing file takes that file. Otherwise
// the item's last part is a file name or a mask ('*' any run of characters, '?' one character,
// ASCII letters matched without regard to case) looked up in the item's folder; an item that
// ends in " /s" searches that folder's subfolders as well, at any depth (symbolic links to
// folders are not entered). Only regular files are taken, hidden ones included, each once,
// folder by folder in name order. Relative items are taken from the current folder.
void ExpandFileSpec(const std::string& item, ExpandContext& context);

// The wildcard test used for masks.
bool MatchesMask(const std::string& mask, const std::string& name);

}  // namespace vistrel::snx
