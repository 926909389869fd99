// Vistrel - picture viewer and organiser.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/collect/crc32.h"

namespace vistrel::collect {

// Hashes the files of a list on worker threads a little ahead of the run that asks for them in
// order, so the run uses every core while it handles one file after another. The digests carry
// the identity of what was read; the caller checks that the file is still the same.
class CrcPrefetcher {
 public:
  // threads 0: one per core. At most `window` files are hashed ahead of the one asked for last.
  explicit CrcPrefetcher(std::vector<std::string> files, unsigned threads = 0, std::size_t window = 32);
  ~CrcPrefetcher();
  CrcPrefetcher(const CrcPrefetcher&) = delete;
  CrcPrefetcher& operator=(const CrcPrefetcher&) = delete;

  std::size_t size() const { return files_.size(); }

  // The digest of files[i]; calls for one prefetcher must ask for growing i. Waits until it is
  // ready, calling `waiting` about every 50 ms meanwhile (to keep a window responsive).
  FileDigest take(std::size_t i, const std::function<void()>& waiting = {});

 private:
  void work();

  const std::vector<std::string> files_;
  const std::size_t window_;
  std::vector<FileDigest> digests_;
  std::vector<char> done_;
  std::size_t next_ = 0;      // the next file a worker claims
  std::size_t consumed_ = 0;  // the file asked for last
  std::atomic<bool> cancel_{false};
  std::mutex mutex_;
  std::condition_variable ready_;    // a digest was stored
  std::condition_variable advance_;  // the window moved, or cancelled
  std::vector<std::thread> workers_;
};

}  // namespace vistrel::collect
