// Vistrel - picture viewer and organiser.
#include "tools/thumbs/thumb_run.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "util/error.h"
#include "util/file_io.h"

namespace vistrel::thumbs {

namespace {

// How long the calling thread waits for a worker before it lets the caller run its events.
constexpr std::chrono::milliseconds kWaitSlice{25};

PreparedThumb PrepareSafely(const std::function<PreparedThumb(std::size_t)>& prepare, std::size_t index) {
  try {
    return prepare(index);
  } catch (const std::exception& e) {
    PreparedThumb failed;
    failed.state = PreparedThumb::State::NotLoaded;
    failed.error = e.what();
    return failed;
  }
}

void CreateFolder(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw Error(ErrorCode::Io, "Cannot create folder " + folder + ": " + ec.message());
}

// Writes one prepared thumbnail and says what happened. `written` maps each output name written
// in this run to the job that wrote it.
ThumbOutcome Commit(const std::vector<ThumbJob>& jobs, std::size_t index, const PreparedThumb& item,
                    std::map<std::string, std::size_t>& written) {
  const ThumbJob& job = jobs[index];
  ThumbOutcome outcome{ThumbOutcome::Kind::Written, index, job.input, job.output, {}};
  if (item.state == PreparedThumb::State::NotLoaded) {
    outcome.kind = ThumbOutcome::Kind::Skipped;
    outcome.detail = item.error;
    return outcome;
  }
  if (item.state == PreparedThumb::State::NotEncoded) {
    outcome.kind = ThumbOutcome::Kind::Failed;
    outcome.detail = item.error;
    return outcome;
  }
  try {
    CreateFolder(job.folder);
    std::error_code ec;
    const bool existed = std::filesystem::exists(job.output, ec);
    WriteFileAtomically(job.output, item.bytes);
    const auto earlier = written.find(job.output);
    if (earlier != written.end()) {
      outcome.kind = ThumbOutcome::Kind::ReplacedEarlier;
      outcome.detail = jobs[earlier->second].input;
    } else if (existed) {
      outcome.kind = ThumbOutcome::Kind::Replaced;
    }
    written[job.output] = index;
  } catch (const std::exception& e) {
    outcome.kind = ThumbOutcome::Kind::Failed;
    outcome.detail = e.what();
  }
  return outcome;
}

// The jobs shared between the calling thread and the workers.
class WorkQueue {
 public:
  WorkQueue(const std::vector<ThumbJob>& jobs, const std::function<PreparedThumb(std::size_t)>& prepare,
            std::size_t look_ahead)
      : jobs_(jobs), prepare_(prepare), slots_(jobs.size()), look_ahead_(look_ahead) {}

  // A worker: takes the next job it may make, never running more than `look_ahead` jobs past the
  // last one written, until the list ends or the run stops.
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      while (next_ < jobs_.size() && jobs_[next_].on_calling_thread) ++next_;
      if (stop_ || next_ >= jobs_.size()) return;
      if (next_ >= committed_ + look_ahead_) {
        changed_.wait(lock);
        continue;
      }
      const std::size_t index = next_++;
      lock.unlock();
      PreparedThumb item = PrepareSafely(prepare_, index);
      lock.lock();
      slots_[index] = std::move(item);
      changed_.notify_all();
    }
  }

  // The made job, once a worker has it; nothing after `timeout`.
  std::optional<PreparedThumb> take(std::size_t index, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return slots_[index].has_value(); })) return std::nullopt;
    std::optional<PreparedThumb> item = std::move(slots_[index]);
    slots_[index].reset();
    return item;
  }

  void committed(std::size_t count) {
    std::lock_guard lock(mutex_);
    committed_ = count;
    changed_.notify_all();
  }

  void stop() {
    std::lock_guard lock(mutex_);
    stop_ = true;
    changed_.notify_all();
  }

 private:
  const std::vector<ThumbJob>& jobs_;
  const std::function<PreparedThumb(std::size_t)>& prepare_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<PreparedThumb>> slots_;
  std::size_t look_ahead_;
  std::size_t next_ = 0;
  std::size_t committed_ = 0;
  bool stop_ = false;
};

}  // namespace

std::size_t ThumbRunResult::written() const {
  return static_cast<std::size_t>(std::count_if(outcomes.begin(), outcomes.end(), [](const ThumbOutcome& o) {
    return o.kind == ThumbOutcome::Kind::Written || o.kind == ThumbOutcome::Kind::Replaced ||
           o.kind == ThumbOutcome::Kind::ReplacedEarlier;
  }));
}

ThumbRunResult RunThumbJobs(const std::vector<ThumbJob>& jobs,
                            const std::function<PreparedThumb(std::size_t index)>& prepare, int threads,
                            ThumbRunObserver& observer) {
  std::size_t workers = threads > 0 ? static_cast<std::size_t>(threads) : std::max(1u, std::thread::hardware_concurrency());
  workers = std::min(workers, jobs.size());
  // One worker would only hand the calling thread's work to another thread.
  if (workers < 2) workers = 0;

  WorkQueue queue(jobs, prepare, 2 * workers + 2);
  std::vector<std::thread> pool;
  // Stops and joins the workers however the loop below ends, an observer's exception included.
  struct Joiner {
    WorkQueue& queue;
    std::vector<std::thread>& pool;
    ~Joiner() {
      queue.stop();
      for (std::thread& t : pool) t.join();
    }
  } joiner{queue, pool};
  pool.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) pool.emplace_back([&queue] { queue.work(); });

  ThumbRunResult result;
  std::map<std::string, std::size_t> written;
  for (std::size_t i = 0; i < jobs.size() && !result.cancelled; ++i) {
    if (observer.cancelled()) {
      result.cancelled = true;
      break;
    }
    std::optional<PreparedThumb> item;
    if (workers == 0 || jobs[i].on_calling_thread) {
      item = PrepareSafely(prepare, i);
    } else {
      while (!(item = queue.take(i, kWaitSlice))) {
        observer.waiting();
        if (observer.cancelled()) {
          result.cancelled = true;
          break;
        }
      }
      if (!item) break;
    }
    ThumbOutcome outcome = Commit(jobs, i, *item, written);
    queue.committed(i + 1);
    result.outcomes.push_back(outcome);
    observer.fileDone(outcome, item->preview);
    if (outcome.kind == ThumbOutcome::Kind::Failed) {
      result.failed = true;
      break;
    }
  }
  return result;
}

}  // namespace vistrel::thumbs
