// Vistrel - picture viewer and organiser.
#include "sandbox/decoder_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "formats/pixel_memory_source.h"
#include "sandbox/wire.h"
#include "util/error.h"

namespace vistrel::sandbox {

namespace {

// Below this a buffer comes from the C library and a frame is copied into a memfd of its own:
// asking the viewer would cost more than the copy.
constexpr std::size_t kBorrowThreshold = std::size_t{1} << 20;
// Buffers kept mapped beyond those of the current request.
constexpr std::size_t kKeptBuffers = 3;
constexpr std::uint64_t kKeptBytes = std::uint64_t{512} << 20;

struct Borrowed {
  std::uint64_t id;
  int fd;
  std::uint8_t* memory;
  std::size_t capacity;
  bool lent = false;  // to this request
  std::size_t in_use = 0;  // bytes a bitmap holds now; 0: free
  std::uint64_t last_use = 0;
};

struct State {
  std::mutex mutex;
  int socket = -1;
  int statm = -1;
  MemoryBudget budget;
  std::vector<Borrowed> buffers;
  std::uint64_t clock = 0;
  // The current request.
  bool in_request = false;
  std::uint64_t data_at_start = 0;
  std::uint64_t allowed = 0;  // bytes of heap growth and borrowed pixels together
  std::uint64_t borrowed_in_use = 0;
  bool declared = false;
  std::size_t first_pixels_bytes = 0;
  std::size_t frames = 0;
};

State& S() {
  static State* state = new State;  // used until the process ends
  return *state;
}

// The process's data segment (what RLIMIT_DATA counts, with the stack), from /proc/self/statm.
std::uint64_t DataBytes(int statm) {
  if (statm < 0) return 0;
  char text[128] = {};
  const ssize_t got = ::pread(statm, text, sizeof text - 1, 0);
  if (got <= 0) return 0;
  unsigned long long fields[6] = {};
  const char* p = text;
  for (unsigned long long& f : fields) {
    char* end = nullptr;
    f = std::strtoull(p, &end, 10);
    p = end;
  }
  return fields[5] * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

void ApplyHeapLimit(State& s) {
  if (s.statm < 0) return;
  rlimit data{};
  if (::getrlimit(RLIMIT_DATA, &data) != 0) return;
  const std::uint64_t room = s.allowed > s.borrowed_in_use ? s.allowed - s.borrowed_in_use : 0;
  std::uint64_t soft = s.data_at_start + room;
  if (data.rlim_max != RLIM_INFINITY && soft > data.rlim_max) soft = data.rlim_max;
  data.rlim_cur = soft;
  ::setrlimit(RLIMIT_DATA, &data);
}

void Unmap(Borrowed& b) {
  if (b.memory) ::munmap(b.memory, b.capacity);
  ::close(b.fd);
}

// Keeps the buffers of this request and the few most recently used of the others.
void TrimKept(State& s) {
  for (;;) {
    std::size_t kept = 0;
    std::uint64_t kept_bytes = 0;
    Borrowed* oldest = nullptr;
    for (Borrowed& b : s.buffers) {
      if (b.lent) continue;
      ++kept;
      kept_bytes += b.capacity;
      if (!oldest || b.last_use < oldest->last_use) oldest = &b;
    }
    if (!oldest || (kept <= kKeptBuffers && kept_bytes <= kKeptBytes)) return;
    Unmap(*oldest);
    s.buffers.erase(s.buffers.begin() + (oldest - s.buffers.data()));
  }
}

// Maps a buffer new here once: its pages filled in one call rather than a fault each.
bool MapBuffer(Borrowed& b) {
  void* map = ::mmap(nullptr, b.capacity, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, b.fd, 0);
  if (map == MAP_FAILED) return false;
  b.memory = static_cast<std::uint8_t*>(map);
  return true;
}

// Asks the viewer for a buffer; null when it refuses.
Borrowed* Borrow(State& s, std::size_t bytes) {
  if (!SendMessage(s.socket, EncodeBufferRequest({bytes}), {})) return nullptr;
  Received in = ReceiveMessage(s.socket, 1);
  if (in.closed) return nullptr;
  const BufferGrant grant = BufferGrantBytes(in.bytes);
  const int fd = in.fds.empty() ? -1 : in.fds.front();
  if (!grant.ok || fd < 0 || grant.capacity < bytes) {
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  for (Borrowed& b : s.buffers)
    if (b.id == grant.id) {  // mapped here already: its pages and page tables are ready
      ::close(fd);
      b.lent = true;
      return &b;
    }
  s.buffers.push_back({grant.id, fd, nullptr, static_cast<std::size_t>(grant.capacity), true});
  if (MapBuffer(s.buffers.back())) return &s.buffers.back();
  ::close(fd);
  s.buffers.pop_back();
  return nullptr;
}

void OnChecked(std::uint64_t pixels) {
  State& s = S();
  const std::lock_guard lock(s.mutex);
  if (!s.in_request || s.declared || pixels == 0) return;
  s.declared = true;
  s.allowed += s.budget.per_declared_pixel * pixels;
  ApplyHeapLimit(s);
}

void* Allocate(std::size_t bytes) {
  State& s = S();
  const std::lock_guard lock(s.mutex);
  if (!s.in_request) return nullptr;
  // Every further frame the size of the first picture adds its own room.
  if (s.first_pixels_bytes == 0) {
    s.first_pixels_bytes = bytes;
  } else if (bytes == s.first_pixels_bytes && s.frames < kMaxFrames) {
    ++s.frames;
    s.allowed += bytes;
    ApplyHeapLimit(s);
  }
  if (bytes < kBorrowThreshold) return nullptr;
  const std::uint64_t data_now = DataBytes(s.statm);
  const std::uint64_t heap = data_now > s.data_at_start ? data_now - s.data_at_start : 0;
  if (heap + s.borrowed_in_use + bytes > s.allowed) throw std::bad_alloc();
  Borrowed* found = nullptr;
  for (Borrowed& b : s.buffers)
    if (b.lent && b.in_use == 0 && PoolBufferFits(b.capacity, bytes) && (!found || b.capacity < found->capacity)) found = &b;
  if (found && !found->memory && !MapBuffer(*found)) found = nullptr;
  if (!found) found = Borrow(s, bytes);
  if (!found) throw std::bad_alloc();
  found->in_use = bytes;
  found->last_use = ++s.clock;
  s.borrowed_in_use += bytes;
  ApplyHeapLimit(s);
  return found->memory;
}

bool Release(void* memory) {
  State& s = S();
  const std::lock_guard lock(s.mutex);
  for (Borrowed& b : s.buffers)
    if (b.memory == memory && b.in_use > 0) {
      s.borrowed_in_use -= std::min<std::uint64_t>(b.in_use, s.borrowed_in_use);
      b.in_use = 0;
      return true;
    }
  return false;
}

}  // namespace

void InstallDecoderMemory(int socket, int statm, const MemoryBudget& budget) {
  State& s = S();
  {
    const std::lock_guard lock(s.mutex);
    s.socket = socket;
    s.statm = statm;
    s.budget = budget;
    // The hard limit, which the process cannot raise again: room for the largest picture a
    // budget can reach. Each decode's own limit is set below it.
    if (statm >= 0) {
      const rlim_t wall = DataBytes(statm) + budget.base_bytes + budget.per_file_byte * kMaxPictureFileBytes +
                          budget.per_declared_pixel * kMaxBitmapPixels;
      const rlimit data{wall, wall};
      ::setrlimit(RLIMIT_DATA, &data);
    }
  }
  SetPixelMemorySource({Allocate, Release, OnChecked});
}

void BeginRequest(std::uint64_t file_bytes, std::span<const std::uint64_t> forget, const BufferGrant& spare,
                  int spare_fd) {
  State& s = S();
  const std::lock_guard lock(s.mutex);
  if (spare.ok && spare_fd >= 0) {
    auto known = std::find_if(s.buffers.begin(), s.buffers.end(), [&](const Borrowed& b) { return b.id == spare.id; });
    if (known != s.buffers.end()) {
      ::close(spare_fd);
      known->lent = true;
    } else {
      s.buffers.push_back({spare.id, spare_fd, nullptr, static_cast<std::size_t>(spare.capacity), true});
    }
  } else if (spare_fd >= 0) {
    ::close(spare_fd);
  }
  std::erase_if(s.buffers, [&](Borrowed& b) {
    const bool drop = !b.lent && std::find(forget.begin(), forget.end(), b.id) != forget.end();
    if (drop) Unmap(b);
    return drop;
  });
  s.in_request = true;
  s.data_at_start = DataBytes(s.statm);
  s.allowed = s.budget.base_bytes + s.budget.per_file_byte * file_bytes;
  s.borrowed_in_use = 0;
  s.declared = false;
  s.first_pixels_bytes = 0;
  s.frames = 0;
  ApplyHeapLimit(s);
}

void EndRequest() {
  State& s = S();
  const std::lock_guard lock(s.mutex);
  s.in_request = false;
  for (Borrowed& b : s.buffers) {
    b.lent = false;
    b.in_use = 0;
  }
  s.borrowed_in_use = 0;
  TrimKept(s);
}

std::uint64_t LentBufferHolding(const Bitmap& pixels) {
  State& s = S();
  const std::lock_guard lock(s.mutex);
  for (const Borrowed& b : s.buffers)
    if (b.lent && b.memory == pixels.data() && b.in_use == pixels.byteCount()) return b.id;
  return 0;
}

int PixelsToSealedMemfd(Bitmap& pixels) {
  const std::size_t size = pixels.byteCount();
  const int fd = ::memfd_create("vistrel-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) throw std::bad_alloc();
  void* map = ::ftruncate(fd, static_cast<off_t>(size)) == 0
                  ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                  : MAP_FAILED;
  if (map == MAP_FAILED) {
    ::close(fd);
    throw std::bad_alloc();
  }
  std::memcpy(map, pixels.data(), size);
  ::munmap(map, size);  // sealing against writes needs no writable mapping left
  pixels = Bitmap();
  // Sealed: once sent, neither side can shrink or change it, so the viewer's mapping stays valid.
  if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    ::close(fd);
    throw Error(ErrorCode::Io, "The pixel memory cannot be sealed");
  }
  return fd;
}

}  // namespace vistrel::sandbox
