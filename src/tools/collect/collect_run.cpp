// Vistrel - picture viewer and organiser.
#include "tools/collect/collect_run.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "tools/collect/catalogue.h"
#include "tools/collect/collect_messages.h"
#include "tools/collect/crc_prefetch.h"
#include "tools/transfer/file_transfer.h"

namespace vistrel::collect {

namespace {

// Files pictures into a collection by matching them against one catalogue. CollectFromCsv reads
// the catalogue, has the files without a cached digest hashed ahead, and calls CatalogueRun::check
// for one file after another on the calling thread. check goes from digest to catalogue line to
// target path, then copies, moves or treats the file as a duplicate, and reports the outcome to
// the observer as a row. A file that matches no line leaves no row. CatalogueRun keeps only
// references, so the options, catalogue, observer and services must outlive it.
bool IsExistingFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Something other than a folder holds the name (a link, even a dangling one, counts).
bool TargetTaken(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Ends the run for the observer however the catalogue's run ends.
struct RunGuard {
  CollectObserver& observer;
  ~RunGuard() { observer.runFinished(); }
};

class CatalogueRun {
 public:
  CatalogueRun(const TOptionRecord& options, const Catalogue& catalogue, CollectObserver& observer,
               const CollectServices& services)
      : options_(options), catalogue_(catalogue), observer_(observer), services_(services) {}

  // Steps 6.3 to 6.6 for one file; `prefetched` is its digest when it was hashed ahead.
  void check(const std::string& source, const std::function<FileDigest()>& prefetched) {
    FileIdentity now;
    if (!StatIdentity(source, now)) return;  // missing: no row
    const std::optional<FileDigest> digest = digestOf(source, now, prefetched);
    if (!digest) return;  // unreadable: no row
    const std::optional<std::size_t> line = catalogue_.findCrc(digest->crc);
    if (!line) return;
    const CatalogueEntry entry = EntryFromLine(catalogue_.line(*line));

    FileIdentity still;
    // The file is looked at again because hashing may have taken a while. Sizes are compared as
    // text, so a listed "1024" matches a file of 1024 bytes but "01024" does not.
    if (!StatIdentity(source, still) || std::to_string(still.size) != entry.size_text) return;
    const CollectionTarget target = TargetFor(options_.RootDir, options_.CsvFile, entry);
    // This test has to stay ahead of create_directories, so that a refused line creates no folder.
    if (!target.safe) {
      row(msg::kRowFileFound, source, target.file, msg::kStatusUnableToCopy);
      return;
    }
    std::error_code ec;
    std::filesystem::create_directories(target.folder, ec);  // a failure makes the copy fail

    if (TargetTaken(target.file)) {
      duplicate(source, target.file);
      return;
    }
    if (!options_.MoveFiles) {
      const TransferResult copy = CopyFileVerified(source, target.file, ReplaceMode::Never);
      row(msg::kRowFileFound, source, target.file, copy.ok ? msg::kStatusCopied : msg::kStatusUnableToCopy);
      return;
    }
    const MoveResult move = MoveFileVerified(source, target.file, ReplaceMode::Never);
    const char* status = move.outcome == MoveOutcome::Moved        ? msg::kStatusMoved
                         : move.outcome == MoveOutcome::CopiedOnly ? msg::kStatusCopyOnly
                                                                   : msg::kStatusUnableToCopy;
    row(msg::kRowFileFound, source, target.file, status);
  }

 private:
  std::optional<FileDigest> digestOf(const std::string& source, const FileIdentity& now,
                                     const std::function<FileDigest()>& prefetched) {
    // A cached digest counts only while the file's identity is unchanged; otherwise the file is
    // hashed again and the store below overwrites the old entry.
    if (services_.cache) {
      if (const FileDigest* cached = services_.cache->find(source); cached && cached->identity == now) return *cached;
    }
    // `prefetched` is empty for files that had a cache entry when the run began, and calling an
    // empty std::function throws. The default digest has ok == false, which leads to direct
    // hashing below.
    FileDigest digest = prefetched ? prefetched() : FileDigest{};
    // Hashed before this run reached it: use it only if the file is still the one that was read.
    if (!digest.ok || digest.identity != now) digest = FileCrc32(source);
    // Failures are not cached, so a later catalogue's run tries the file again.
    if (!digest.ok) return std::nullopt;
    if (services_.cache) services_.cache->store(source, digest);
    return digest;
  }

  void duplicate(const std::string& source, const std::string& target) {
    // The listed file is the collection's own copy: it is no duplicate of itself.
    if (SameFile(source, target)) {
      row(msg::kRowDuplicate, source, {}, msg::kStatusAlreadyInPlace);
      return;
    }
    // Reached only after the SameFile test: in the other order, the collection's own copy could go
    // to the trash as its own duplicate.
    if (!options_.DeleteDuplicates) {
      row(msg::kRowDuplicate, source, {}, msg::kStatusLeft);
      return;
    }
    // Only the trash: a duplicate the trash does not take stays where it is.
    const bool deleted = services_.recycle && services_.recycle(source);
    row(msg::kRowDuplicate, source, {}, deleted ? msg::kStatusDeleted : msg::kStatusFailedToDelete);
  }

  void row(const char* type, const std::string& source, const std::string& destination, const char* status) {
    observer_.addRow({type, source, destination, status});
  }

  const TOptionRecord& options_;
  const Catalogue& catalogue_;
  CollectObserver& observer_;
  const CollectServices& services_;
};

}  // namespace

// The pointer survives later insertions, since unordered_map does not move its elements, but a
// store for the same path overwrites what it points to.
const FileDigest* CrcCache::find(const std::string& path) const {
  const auto it = digests_.find(path);
  return it == digests_.end() ? nullptr : &it->second;
}

void CollectFromCsv(const TOptionRecord& options, const std::vector<std::string>& file_list,
                    CollectObserver& observer, const CollectServices& services) {
  if (!IsExistingFile(options.CsvFile)) return;
  observer.setTitle(msg::kTitleLoading);
  const Catalogue catalogue = Catalogue::Read(options.CsvFile);
  // The run indexes its own copy, because processEvents can run handlers that change the caller's
  // list meanwhile.
  const std::vector<std::string> files = file_list;
  observer.setTitle(msg::kTitleMakingCrcList);
  observer.setProgressMaximum(static_cast<int>(catalogue.lineCount()) - 1);
  observer.runStarted();
  // Declared before the prefetcher and so destroyed after it: the workers have been joined by the
  // time runFinished is called. An error from Catalogue::Read comes earlier and triggers neither
  // runStarted nor runFinished.
  RunGuard guard{observer};

  // Files without a digest from an earlier catalogue are hashed ahead on the other cores.
  std::vector<std::string> to_hash;
  // SIZE_MAX marks a file that is not hashed ahead. With files a, b, c and b cached, to_hash is
  // {a, c} and the slots are 0, SIZE_MAX, 1.
  std::vector<std::size_t> hash_slot(files.size(), SIZE_MAX);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (services.cache && services.cache->find(files[i])) continue;
    hash_slot[i] = to_hash.size();
    to_hash.push_back(files[i]);
  }
  CrcPrefetcher prefetcher(std::move(to_hash), services.hash_threads);

  CatalogueRun run(options, catalogue, observer, services);
  const std::string catalogue_name = FileNameOf(options.CsvFile);
  const int count = static_cast<int>(files.size());
  observer.setProgress(0);
  for (int i = 0; i < count; ++i) {
    if (observer.rowCount() > kMaxReportRows) observer.clearRows();
    observer.setProgressMaximum(count - 1);
    const std::size_t slot = hash_slot[static_cast<std::size_t>(i)];
    std::function<FileDigest()> prefetched;
    // The captures by reference are sound because check uses the function within this iteration
    // only. Slots grow with i, as take requires; check may skip one when the file is missing.
    if (slot != SIZE_MAX) prefetched = [&] { return prefetcher.take(slot, [&] { observer.processEvents(); }); };
    run.check(files[static_cast<std::size_t>(i)], prefetched);
    observer.setProgress(i);
    observer.setTitle(msg::kTitleChecking + std::to_string(i) + " / " + std::to_string(count) + ") - " + catalogue_name);
    observer.processEvents();
    // A stop is acted on between files, so the file in hand is always finished first.
    if (observer.stopRequested()) break;
  }
  observer.setProgress(0);
  observer.setTitle(std::string(msg::kTitleFinished) + msg::kApplicationTitle);
}

}  // namespace vistrel::collect
