// Vistrel - picture viewer and organiser.
#include <sys/stat.h>

#include <cstdio>

#include "cli/commands.h"
#include "tools/search/criterion.h"
#include "tools/search/search_run.h"
#include "util/file_io.h"

namespace vistrel::cli {

namespace {

// Turns the arguments into search options and a list of criteria, then runs the search tool with
// an observer that does the reporting. Each criterion is parsed as it is met and the combination
// is checked after the loop, so nothing is searched when the arguments are wrong. The observer
// prints names, reports failures and keeps a flag from which RunSearch takes the exit status.
int Usage() {
  std::fprintf(stderr,
               "usage: vistrel-cli search (--dir DIR | --tree DIR) --criterion 'PHRASE|TYPE|USING'...\n"
               "                          [--copy-to DIR | --move-to DIR] [--case] [--sub]\n"
               "  TYPE: contains | match;  USING: Path | Filename | Extension | Full Filename\n");
  return kExitUsage;
}

// "PHRASE|TYPE|USING": the last two bars divide, so the phrase may hold bars of its own.
bool ParseCriterion(const std::string& text, search::Criterion& criterion) {
  const std::size_t second = text.rfind('|');
  // With the last bar at position 0 there can be no earlier one, and second - 1 would wrap round
  // to npos and find the same bar again.
  if (second == std::string::npos || second == 0) return false;
  const std::size_t first = text.rfind('|', second - 1);
  if (first == std::string::npos) return false;
  // For "a|b|match|Path" the last bar stands before Path and the one before it ahead of match,
  // which leaves "a|b" as the phrase. A first bar at position 0 gives an empty phrase, which is
  // accepted here.
  criterion.phrase = text.substr(0, first);
  const std::string type = ToLowerAscii(text.substr(first + 1, second - first - 1));
  const std::string using_text = text.substr(second + 1);
  if (type == "contains") criterion.type = search::kTypeContaining;
  else if (type == "match") criterion.type = search::kTypeMatching;
  else return false;
  for (const char* known : {search::kUsingPath, search::kUsingFilename, search::kUsingExtension,
                            search::kUsingFullFilename}) {
    if (ToLowerAscii(using_text) == ToLowerAscii(known)) {
      // The comparison ignores case, but the criterion gets the known constant and not the text as
      // typed.
      criterion.search_using = known;
      return true;
    }
  }
  return false;
}

// Prints found names (one a line) and reports failed copies on standard error.
class PrintingObserver : public search::SearchObserver {
 public:
  void setStatus(const std::string&) override {}
  void clearFileList() override {}
  void appendToFileList(const std::string& name) override { std::printf("%s\n", name.c_str()); }
  void copyFailed(const std::string& file, bool) override {
    PrintError(file, "unable to copy file");
    failed = true;
  }
  void deleteFailed(const std::string& file) override {
    PrintError(file, "copied, but the original could not be deleted");
    failed = true;
  }
  // Goes to standard error like the failures but leaves the flag alone, so a replacement does not
  // change the exit status.
  void replaced(const std::string& target) override { PrintError(target, "replaced"); }
  void processEvents() override {}
  bool stopRequested() const override { return false; }
  // Set by both failure callbacks and never cleared, so one failure is enough for exit status 1.
  bool failed = false;
};

}  // namespace

// Finds pictures by name in a folder or folder tree as the search tool does; prints them or
// copies or moves them into a folder.
int RunSearch(const Args& args) {
  search::SearchOptions options;
  std::vector<search::Criterion> criteria;
  bool have_folder = false;
  bool have_output = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool takes_value = a == "--dir" || a == "--tree" || a == "--criterion" || a == "--copy-to" || a == "--move-to";
    // Checked once here, so that the branches below can take args[++i] without a bounds test of
    // their own.
    if (takes_value && i + 1 >= args.size()) return Usage();
    if (a == "--dir" || a == "--tree") {
      // --dir and --tree share this flag, so giving both, or one of them twice, is a usage error.
      if (have_folder) return Usage();
      have_folder = true;
      options.type = a == "--dir" ? search::SearchType::Directory : search::SearchType::DirectoryAndSubs;
      options.search_folder = args[++i];
    } else if (a == "--criterion") {
      search::Criterion criterion;
      if (!ParseCriterion(args[++i], criterion)) {
        std::fprintf(stderr, "vistrel-cli: search: bad criterion '%s'\n", args[i].c_str());
        return Usage();
      }
      criteria.push_back(criterion);
    } else if (a == "--copy-to" || a == "--move-to") {
      if (have_output) return Usage();
      have_output = true;
      options.action = a == "--copy-to" ? search::SearchAction::Copy : search::SearchAction::Move;
      options.output_folder = args[++i];
      if (options.output_folder.empty()) return Usage();
    } else if (a == "--case") {
      options.case_sensitive = true;
    } else if (a == "--sub") {
      options.folder_per_phrase = true;
    } else {
      std::fprintf(stderr, "vistrel-cli: search: unknown argument '%s'\n", a.c_str());
      return Usage();
    }
  }
  if (!have_folder || criteria.empty() || (options.folder_per_phrase && !have_output)) return Usage();
  struct stat st {};
  const std::string& folder = options.search_folder;
  // An empty folder name skips this check and reaches the search as it is. stat follows symbolic
  // links, so a link to a folder passes.
  if (!folder.empty() && (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    PrintError(folder, "no such folder");
    return kExitFailed;
  }
  PrintingObserver observer;
  search::RunSearch(options, criteria, {}, observer);
  std::fflush(stdout);
  return observer.failed ? 1 : 0;
}

}  // namespace vistrel::cli
