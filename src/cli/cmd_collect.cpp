// Vistrel - picture viewer and organiser.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "cli/commands.h"
#include "tools/collect/collect_messages.h"
#include "tools/collect/collect_run.h"

namespace vistrel::cli {

namespace {

// Runs the collection tool once per CSV catalogue and prints its report rows to stdout as they
// come. Arguments before "--" are options and catalogues, and those after it are the files handed
// to each run. The runs share one options record, CRC cache and observer, and the loop changes
// only CsvFile between them. A catalogue that fails does not stop the next; the exit code is 1
// when a catalogue failed or a row carried a failure status.
int Usage() {
  std::fprintf(stderr, "usage: vistrel-cli collect --root DIR [--move] [--delete-duplicates] CSV... -- FILES...\n");
  return kExitUsage;
}

// Prints each report row as it is made: type, source, destination, status, tab-separated.
class PrintingObserver : public collect::CollectObserver {
 public:
  void setTitle(const std::string&) override {}
  void setProgressMaximum(int) override {}
  void setProgress(int) override {}
  int rowCount() const override { return rows_; }
  // Resets the count only; failed keeps its value, so an earlier failure still decides the exit
  // code.
  void clearRows() override { rows_ = 0; }
  void addRow(const collect::ReportRow& row) override {
    ++rows_;
    std::printf("%s\t%s\t%s\t%s\n", row.type.c_str(), row.source.c_str(), row.destination.c_str(), row.status.c_str());
    const std::string& s = row.status;
    // These three statuses make the command fail even when no exception is thrown.
    if (s == collect::msg::kStatusUnableToCopy || s == collect::msg::kStatusFailedToDelete ||
        s == collect::msg::kStatusCopyOnly)
      failed = true;
  }
  void runStarted() override {}
  void processEvents() override {}
  bool stopRequested() const override { return false; }
  void runFinished() override {}
  bool failed = false;

 private:
  int rows_ = 0;
};

}  // namespace

// Sorts FILES into the collections under DIR that the CSV catalogues describe, as the image
// collection tool's "&Go" does, and prints the report rows.
int RunCollect(const Args& args, const std::function<bool(const std::string&)>& recycle) {
  collect::TOptionRecord options;
  std::vector<std::string> catalogues;
  std::vector<std::string> files;
  bool have_root = false;
  bool after_separator = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Tested first, so that after "--" a file may be called "--move" or start with a dash.
    if (after_separator) {
      files.push_back(a);
    } else if (a == "--") {
      after_separator = true;
    } else if (a == "--root") {
      if (i + 1 >= args.size()) return Usage();
      options.RootDir = args[++i];
      have_root = true;
    } else if (a == "--move") {
      options.MoveFiles = true;
    } else if (a == "--delete-duplicates") {
      options.DeleteDuplicates = true;
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" does not come here; it is taken as a catalogue name.
      std::fprintf(stderr, "vistrel-cli: collect: unknown option '%s'\n", a.c_str());
      return Usage();
    } else {
      catalogues.push_back(a);
    }
  }
  // An empty FILES list is allowed; a missing or empty DIR, or no catalogue, is not.
  if (!have_root || options.RootDir.empty() || catalogues.empty()) return Usage();

  collect::CrcCache cache;
  collect::CollectServices services;
  services.cache = &cache;
  services.recycle = recycle;
  PrintingObserver observer;
  bool failed = false;
  for (const std::string& csv : catalogues) {
    options.CsvFile = csv;
    std::error_code ec;
    // The error-code overload makes a path that cannot be examined count as not found instead of
    // throwing.
    if (!std::filesystem::is_regular_file(csv, ec)) {
      PrintError(csv, "catalogue not found");
      failed = true;
      continue;
    }
    try {
      collect::CollectFromCsv(options, files, observer, services);
    } catch (const std::exception& e) {
      PrintError(csv, e.what());
      failed = true;
    }
  }
  std::fflush(stdout);
  return failed || observer.failed ? 1 : 0;
}

}  // namespace vistrel::cli
