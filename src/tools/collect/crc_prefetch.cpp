// Vistrel - picture viewer and organiser.
#include "tools/collect/crc_prefetch.h"

#include <algorithm>
#include <chrono>

namespace vistrel::collect {

// Hashes a list of files on worker threads while one consumer collects the digests in order.
// Workers claim indices through next_, staying within window_ of consumed_, and hash outside the
// lock; take moves consumed_ forward, which wakes them, and waits for the digest. The mutex guards
// both counters, the digests and the done flags.
CrcPrefetcher::CrcPrefetcher(std::vector<std::string> files, unsigned threads, std::size_t window)
    : files_(std::move(files)), window_(std::max<std::size_t>(window, 1)), digests_(files_.size()),
      done_(files_.size(), 0) {
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, files_.size()));
  for (unsigned t = 0; t < threads; ++t) workers_.emplace_back([this] { work(); });
}

CrcPrefetcher::~CrcPrefetcher() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that a worker about to sleep cannot miss the wake-up and block the
    // join.
    cancel_ = true;
  }
  advance_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void CrcPrefetcher::work() {
  for (;;) {
    std::size_t i;
    {
      std::unique_lock lock(mutex_);
      advance_.wait(lock, [this] { return cancel_ || next_ >= files_.size() || next_ < consumed_ + window_; });
      if (cancel_ || next_ >= files_.size()) return;
      i = next_++;
    }
    FileDigest digest = FileCrc32(files_[i], &cancel_);
    {
      std::lock_guard lock(mutex_);
      digests_[i] = digest;
      done_[i] = 1;
    }
    ready_.notify_all();
  }
}

FileDigest CrcPrefetcher::take(std::size_t i, const std::function<void()>& waiting) {
  if (i >= files_.size()) return {};
  std::unique_lock lock(mutex_);
  if (workers_.empty()) {
    lock.unlock();
    return FileCrc32(files_[i]);
  }
  // Indices may be skipped, so the window must move before waiting: with window 32, workers stop
  // at 31, and take(40) would otherwise wait forever.
  consumed_ = std::max(consumed_, i);
  advance_.notify_all();
  while (!done_[i]) {
    if (ready_.wait_for(lock, std::chrono::milliseconds(50)) == std::cv_status::timeout && waiting) {
      lock.unlock();
      waiting();
      lock.lock();
    }
  }
  consumed_ = std::max(consumed_, i + 1);
  advance_.notify_all();
  return digests_[i];
}

}  // namespace vistrel::collect
