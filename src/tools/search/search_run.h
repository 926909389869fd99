// Vistrel - picture viewer and organiser.
// One search of the search tool, shared by the dialog and the command line. Plain C++: the
// window reaches it through SearchObserver.
#pragma once

#include <string>
#include <vector>

#include "tools/search/criterion.h"

namespace vistrel::search {

enum class SearchType { Directory = 0, DirectoryAndSubs = 1, FileList = 2 };
enum class SearchAction { NewFileList = 0, Copy = 1, Move = 2 };

struct SearchOptions {
  SearchType type = SearchType::Directory;
  SearchAction action = SearchAction::NewFileList;
  std::string search_folder;  // the folder searches' start ("" = the current folder)
  std::string output_folder;  // copies and moves go here
  bool case_sensitive = false;
  bool folder_per_phrase = false;  // "Create sub directory for each seach"
};

class SearchObserver {
 public:
  virtual ~SearchObserver() = default;
  virtual void setStatus(const std::string& text) = 0;
  virtual void clearFileList() = 0;
  virtual void appendToFileList(const std::string& name) = 0;
  // A copy into the output folder failed (the file was then not deleted either).
  virtual void copyFailed(const std::string& file, bool file_list_search) = 0;
  // A moved file was copied but its original could not be deleted.
  virtual void deleteFailed(const std::string& file) = 0;
  // A copy replaced an existing file of the same name in the output folder.
  virtual void replaced(const std::string& target) = 0;
  // Lets pending user-interface events run (a click on "&Cancel" among them).
  virtual void processEvents() = 0;
  virtual bool stopRequested() const = 0;
};

// Runs one search. `file_list` is the viewer's list as it was when the search started.
void RunSearch(const SearchOptions& options, const std::vector<Criterion>& criteria,
               const std::vector<std::string>& file_list, SearchObserver& observer);

}  // namespace vistrel::search
