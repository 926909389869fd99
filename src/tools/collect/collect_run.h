// Vistrel - picture viewer and organiser.
// One run of the image collection tool over one catalogue, shared by the dialog and the
// command line. Plain C++: the window reaches it through CollectObserver.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/collect/crc32.h"

namespace vistrel::collect {

// The options of one catalogue run.
struct TOptionRecord {
  std::string CsvFile;          // full name of the catalogue file
  std::string RootDir;          // root folder of the collections, as typed
  bool MoveFiles = false;       // the source is deleted after a successful copy
  bool DeleteDuplicates = false;
};

// One row of the report list.
struct ReportRow {
  std::string type;         // "Duplicate" or "File Found"
  std::string source;
  std::string destination;  // empty for duplicates
  std::string status;
  bool operator==(const ReportRow&) const = default;
};

// The report list holds at most this many rows before a file's check empties it.
inline constexpr int kMaxReportRows = 2000;

// What a run needs from the window that shows it.
class CollectObserver {
 public:
  virtual ~CollectObserver() = default;
  virtual void setTitle(const std::string& title) = 0;
  virtual void setProgressMaximum(int maximum) = 0;  // pbar, the files of the list
  virtual void setProgress(int position) = 0;
  virtual int rowCount() const = 0;
  virtual void clearRows() = 0;
  virtual void addRow(const ReportRow& row) = 0;
  // The run is in progress from here on; a stop asked for before is forgotten.
  virtual void runStarted() = 0;
  // Lets pending user-interface events run (a click on "&Cancel" among them).
  virtual void processEvents() = 0;
  virtual bool stopRequested() const = 0;
  // The run is over (also when it ended with an error).
  virtual void runFinished() = 0;
};

// Digests of the files, kept across the catalogues of one "&Go" so each file is read once while
// it stays the same file.
class CrcCache {
 public:
  const FileDigest* find(const std::string& path) const;
  void store(const std::string& path, const FileDigest& digest) { digests_[path] = digest; }

 private:
  std::unordered_map<std::string, FileDigest> digests_;
};

struct CollectServices {
  // Moves a duplicate to the trash; false when that failed (the file is then left alone).
  std::function<bool(const std::string&)> recycle;
  CrcCache* cache = nullptr;  // optional
  unsigned hash_threads = 0;  // 0: one per core
};

// Sorts the files of `file_list` that the catalogue lists (by CRC-32 and size) into the
// collection. Throws Error when the catalogue cannot be read; that ends this catalogue's run.
void CollectFromCsv(const TOptionRecord& options, const std::vector<std::string>& file_list,
                    CollectObserver& observer, const CollectServices& services);

}  // namespace vistrel::collect
