// Vistrel - picture viewer and organiser.
#include "tools/search/search_run.h"

#include <filesystem>

#include "tools/search/search_messages.h"
#include "tools/search/search_text.h"
#include "tools/search/tree_scanner.h"
#include "tools/transfer/file_transfer.h"

namespace vistrel::search {

namespace {

// Carries out one search and tells the observer what happens. RunSearch picks the file-list or the
// folder search; both test names with MatchCriterion and hand each hit to found, which either adds
// it to the viewer's list or works out a target folder and lets place copy or move it. A file-list
// search takes the criteria one by one over the entries, a folder search takes each file through
// the criteria, so results come in a different order. The observer's stopRequested is polled
// between steps, and its processEvents lets the user's request come in.
std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithSlash(std::string folder) {
  // The empty test has to come first, as back() on an empty string is undefined; an empty folder
  // comes out as "/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

class Search {
 public:
  Search(const SearchOptions& options, const std::vector<Criterion>& criteria, SearchObserver& observer)
      : options_(options), criteria_(criteria), observer_(observer) {}

  void inFileList(const std::vector<std::string>& file_list) {
    // A copy, so that clearing or filling the viewer's list through the observer cannot disturb
    // the loop below.
    const std::vector<std::string> entries = file_list;
    if (options_.action == SearchAction::NewFileList) observer_.clearFileList();
    for (const Criterion& criterion : criteria_) {
      for (const std::string& entry : entries) {
        if (!MatchCriterion(criterion, entry, options_.case_sensitive, true)) {
          observer_.setStatus(msg::kStatusSearchingFor);
          continue;
        }
        found(criterion, entry, true);
      }
      // Asked once per criterion, after its pass over the entries, so a pass that has begun is
      // finished.
      if (observer_.stopRequested()) break;
      observer_.processEvents();
    }
  }

  void inFolders() {
    observer_.clearFileList();
    ScanCallbacks callbacks;
    callbacks.folder_entered = [this] { observer_.processEvents(); };
    callbacks.stop_requested = [this] { return observer_.stopRequested(); };
    callbacks.name_passes = [](std::string_view name) { return ImageExtensionPasses(std::string(name)); };
    callbacks.file_found = [this](const std::string& file) { fileFound(file); };
    ScanTree(options_.search_folder, options_.type == SearchType::DirectoryAndSubs, callbacks);
  }

 private:
  // A file the scanner reported (its extension already passed).
  void fileFound(const std::string& file) {
    for (const Criterion& criterion : criteria_) {
      if (MatchCriterion(criterion, file, options_.case_sensitive, false)) found(criterion, file, false);
      else observer_.setStatus(msg::kStatusSearchingFor);
      if (observer_.stopRequested()) break;
      observer_.processEvents();
    }
  }

  void found(const Criterion& criterion, const std::string& file, bool file_list_search) {
    observer_.setStatus(msg::kStatusFound + NameOf(file));
    if (options_.action == SearchAction::NewFileList) {
      observer_.appendToFileList(file);
      return;
    }
    std::string folder = WithSlash(options_.output_folder);
    if (options_.folder_per_phrase) {
      // The phrase as it was tested: upper-cased unless the search is case-sensitive.
      const std::string phrase = options_.case_sensitive ? criterion.phrase : UpperText(criterion.phrase);
      // With "/out" and the phrase "cat" this gives "/out/CAT/", or "/out/cat/" when the search is
      // case-sensitive.
      folder = WithSlash(folder + PhraseFolderName(phrase));
    }
    // Only a file-list search without phrase folders skips this step and leaves the output folder
    // as it is.
    if (options_.folder_per_phrase || !file_list_search) {
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);  // a failure makes the copy fail
    }
    place(file, folder + NameOf(file), file_list_search);
  }

  void place(const std::string& file, const std::string& target, bool file_list_search) {
    // Found in the output folder itself: it is where it belongs, and must not be deleted.
    if (SameFile(file, target)) return;
    if (options_.action == SearchAction::Copy) {
      const TransferResult copy = CopyFileVerified(file, target, ReplaceMode::Allowed);
      if (!copy.ok) observer_.copyFailed(file, file_list_search);
      else if (copy.replaced) observer_.replaced(target);
      return;
    }
    const MoveResult move = MoveFileVerified(file, target, ReplaceMode::Allowed);
    if (move.outcome == MoveOutcome::Failed) {
      observer_.copyFailed(file, file_list_search);
      return;
    }
    if (move.replaced) observer_.replaced(target);
    // CopiedOnly means the copy is in place but the original remains, so it is reported apart from
    // a failed copy.
    if (move.outcome == MoveOutcome::CopiedOnly) observer_.deleteFailed(file);
  }

  // References only: the options, criteria and observer must outlive this object, which RunSearch
  // keeps as a local variable.
  const SearchOptions& options_;
  const std::vector<Criterion>& criteria_;
  SearchObserver& observer_;
};

}  // namespace

void RunSearch(const SearchOptions& options, const std::vector<Criterion>& criteria,
               const std::vector<std::string>& file_list, SearchObserver& observer) {
  observer.setStatus(msg::kStatusSearching);
  Search search(options, criteria, observer);
  if (options.type == SearchType::FileList) search.inFileList(file_list);
  else search.inFolders();
  observer.setStatus(msg::kStatusComplete);
}

}  // namespace vistrel::search
