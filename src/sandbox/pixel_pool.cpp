// Vistrel - picture viewer and organiser.
#include "sandbox/pixel_pool.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <thread>

#include "sandbox/wire.h"
#include "util/error.h"

namespace vistrel::sandbox {

namespace {

// Idle buffers kept for the next pictures: the one shown, the ones read ahead and one more fit
// in the viewer's memory when it browses a folder of photos from one camera.
constexpr std::size_t kMaxIdleBuffers = 3;
constexpr std::size_t kMaxIdleBytes = std::size_t{384} << 20;
// Capacities are whole steps, so pictures of nearly the same size can share a buffer.
constexpr std::size_t kCapacityStep = std::size_t{1} << 20;


// Unmaps on one detached thread that lives as long as the process. Callers only queue a job, which
// hands over both the mapping and the descriptor.
class Unmapper {
 public:
  static Unmapper& Get() {
    static Unmapper* unmapper = new Unmapper;  // never destroyed: mappings may be let go at exit
    return *unmapper;
  }
  void push(void* memory, std::size_t bytes, int fd) {
    {
      const std::lock_guard lock(mutex_);
      pending_.push_back({memory, bytes, fd});
    }
    wake_.notify_one();
  }

 private:
  struct Job {
    void* memory;
    std::size_t bytes;
    int fd;
  };
  // The thread may run before the constructor returns; the members it uses are already constructed
  // by then.
  Unmapper() { std::thread([this] { run(); }).detach(); }
  [[noreturn]] void run() {
    for (;;) {
      std::vector<Job> batch;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !pending_.empty(); });
        // Takes the whole queue and drops the lock before unmapping, so push() does not wait for
        // an munmap.
        batch.swap(pending_);
      }
      for (const Job& job : batch) {
        ::munmap(job.memory, job.bytes);
        if (job.fd >= 0) ::close(job.fd);
      }
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Job> pending_;
};

}  // namespace

void UnmapLater(void* memory, std::size_t bytes, int fd_to_close) { Unmapper::Get().push(memory, bytes, fd_to_close); }

PixelPool& PixelPool::Global() {
  static PixelPool* pool = new PixelPool;  // never destroyed: bitmaps may give buffers back at exit
  return *pool;
}

// Picks the smallest idle buffer that PoolBufferFits accepts, otherwise makes one. The lock is not
// held while the memory is made, so two threads that both find nothing idle each make their own.
PoolBuffer PixelPool::lend(std::size_t bytes) {
  {
    const std::lock_guard lock(mutex_);
    Entry* best = nullptr;
    for (Entry& e : entries_)
      if (!e.lent && PoolBufferFits(e.buffer.capacity, bytes) && (!best || e.buffer.capacity < best->buffer.capacity)) best = &e;
    if (best) {
      best->lent = true;
      best->last_use = ++clock_;
      return best->buffer;
    }
  }
  // Rounds up to whole steps: 36,000,000 bytes become 35 MiB, or 36,700,160.
  const std::size_t capacity = (bytes + kCapacityStep - 1) / kCapacityStep * kCapacityStep;
  const int fd = ::memfd_create("vistrel-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) throw Error(ErrorCode::TooLarge, "No memory for the picture's pixels");
  // Sealed before any decoder sees it: its size is fixed, so the mapping here never loses pages.
  void* map = MAP_FAILED;
  // The size has to be set before the seals, since F_SEAL_GROW would refuse it afterwards.
  // F_SEAL_SEAL then keeps any holder of the descriptor from adding further seals.
  if (::ftruncate(fd, static_cast<off_t>(capacity)) == 0 &&
      ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0)
    map = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    ::close(fd);
    throw Error(ErrorCode::TooLarge, "No memory for the picture's pixels");
  }
  const std::lock_guard lock(mutex_);
  Entry e;
  // The entry joins the list already lent, so no other thread can take it or trim it in between.
  e.buffer = {next_id_++, fd, static_cast<std::uint8_t*>(map), capacity};
  e.lent = true;
  e.last_use = ++clock_;
  entries_.push_back(e);
  ++made_;
  return e.buffer;
}

// Goes by when a buffer was lent, not when it came back. The size is not checked here: the
// borrower must compare the capacity with what it needs.
std::optional<PoolBuffer> PixelPool::lendLastUsed() {
  const std::lock_guard lock(mutex_);
  Entry* last = nullptr;
  for (Entry& e : entries_)
    if (!e.lent && (!last || e.last_use > last->last_use)) last = &e;
  if (!last) return std::nullopt;
  last->lent = true;
  last->last_use = ++clock_;
  return last->buffer;
}

void PixelPool::giveBack(std::uint64_t id) {
  const std::lock_guard lock(mutex_);
  for (Entry& e : entries_)
    if (e.buffer.id == id) e.lent = false;
  trimIdle();
}

Bitmap PixelPool::adopt(std::uint64_t id, int width, int height, PixelFormat format, std::vector<PaletteColor> palette,
                        std::size_t bytes) {
  std::uint8_t* memory = nullptr;
  bool fill_page_tables = false;
  {
    const std::lock_guard lock(mutex_);
    // The id and size come from a decoder's reply, so an unknown id, an idle buffer or more bytes
    // than the capacity leaves `memory` null and is refused below.
    for (Entry& e : entries_)
      if (e.buffer.id == id && e.lent && bytes <= e.buffer.capacity) {
        memory = e.buffer.memory;
        // Noted under the lock, while the slow page mapping runs after it is released. The buffer
        // stays lent meanwhile, so it cannot be trimmed.
        fill_page_tables = !e.mapped_in;
        e.mapped_in = true;
      }
  }
  if (!memory) throw Error(ErrorCode::InvalidArgument, "Not a lent pixel buffer");
#ifdef MADV_POPULATE_READ
  // The decoder wrote the pages; one call maps them all here instead of a fault for each. A buffer
  // used before keeps its page tables.
  if (fill_page_tables) ::madvise(memory, bytes, MADV_POPULATE_READ);
#endif
  return Bitmap::AdoptPixels(width, height, format, std::move(palette), memory, bytes, ReleaseAdopted);
}

// A bitmap hands back only an address and a size, so the pool is reached through Global() and the
// buffer found by its address.
void PixelPool::ReleaseAdopted(void* memory, std::size_t) { Global().returned(memory); }

// An address names one entry only: a dropped buffer leaves the list before it is unmapped, so a
// new mapping cannot get its address while the old entry is still listed.
void PixelPool::returned(void* memory) {
  const std::lock_guard lock(mutex_);
  for (Entry& e : entries_)
    if (e.buffer.memory == memory) e.lent = false;
  trimIdle();
}

// Drops the idle buffer lent longest ago until both limits hold. Three idle buffers of 150 MiB
// pass the count but not the 384 MiB, so one goes; a single one of 400 MiB goes too. Lent buffers
// neither count nor get dropped.
void PixelPool::trimIdle() {
  for (;;) {
    // Counted afresh each round, because the erase below moves entries and makes `oldest` stale.
    std::size_t idle = 0, idle_bytes = 0;
    Entry* oldest = nullptr;
    for (Entry& e : entries_) {
      if (e.lent) continue;
      ++idle;
      idle_bytes += e.buffer.capacity;
      if (!oldest || e.last_use < oldest->last_use) oldest = &e;
    }
    if (!oldest || (idle <= kMaxIdleBuffers && idle_bytes <= kMaxIdleBytes)) return;
    // Queued before the erase, while `oldest` still points at the entry. The descriptor goes
    // along, so the pool keeps nothing of the buffer.
    UnmapLater(oldest->buffer.memory, oldest->buffer.capacity, oldest->buffer.fd);
    entries_.erase(entries_.begin() + (oldest - entries_.data()));
  }
}

// Ids are not reused, so false is final: a dropped buffer's id cannot come to mean a newer one.
bool PixelPool::alive(std::uint64_t id) const {
  const std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.buffer.id == id; });
}

int PixelPool::madeCount() const {
  const std::lock_guard lock(mutex_);
  return made_;
}

int PixelPool::idleCount() const {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.lent; }));
}

}  // namespace vistrel::sandbox
