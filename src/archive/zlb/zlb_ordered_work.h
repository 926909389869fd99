// Vistrel - picture viewer and organiser.
// Work on a list of items spread over threads, with the results taken strictly in list order.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vistrel::zlb {

// Runs produce(i) for every i in [0, count) on worker threads and hands each result to
// consume(i, result) on the calling thread, in index order. Workers start item i only while the
// weights (bytes held) of the items started but not yet consumed stay within `budget`, except
// for the item the caller waits for, which always starts: one large item never stalls the list,
// and memory stays bounded. produce must not throw (it records failures in its result); an
// exception from consume stops the workers and is passed on.
template <typename Result>
void RunOrdered(std::size_t count, int threads, std::uint64_t budget, const std::function<std::uint64_t(std::size_t)>& weight,
                const std::function<Result(std::size_t)>& produce,
                const std::function<void(std::size_t, Result&)>& consume) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<Result>> done(count);
  std::size_t next = 0;      // the next item a worker takes
  std::size_t consumed = 0;  // the item the caller waits for
  std::uint64_t held = 0;
  bool stop = false;

  const auto work = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stop || next >= count || next == consumed || held + weight(next) <= budget; });
      if (stop || next >= count) return;
      const std::size_t i = next++;
      held += weight(i);
      lock.unlock();
      Result result = produce(i);
      lock.lock();
      done[i].emplace(std::move(result));
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  struct Joiner {
    std::vector<std::thread>& workers;
    std::mutex& mutex;
    std::condition_variable& changed;
    bool& stop;
    ~Joiner() {
      {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
      }
      changed.notify_all();
      for (std::thread& w : workers) w.join();
    }
  } joiner{workers, mutex, changed, stop};
  for (int t = 0; t < std::max(1, threads); ++t) workers.emplace_back(work);

  for (std::size_t i = 0; i < count; ++i) {
    Result result;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return done[i].has_value(); });
      result = std::move(*done[i]);
      done[i].reset();
    }
    consume(i, result);
    {
      std::lock_guard<std::mutex> lock(mutex);
      held -= weight(i);
      consumed = i + 1;
    }
    changed.notify_all();
  }
}

// Worker threads for the container's parallel work: one per hardware thread, at least two.
inline int WorkerThreads() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 64u)); }

}  // namespace vistrel::zlb
