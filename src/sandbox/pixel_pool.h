// Vistrel - picture viewer and organiser.
// The viewer's pool of shared pixel buffers. A decoder asks for one while it decodes, writes the
// picture straight into it, and the viewer's bitmap adopts the same pages: no copy, and since a
// buffer is mapped once on each side and kept for the next picture of its size, no page faults
// or unmapping per picture either. A buffer the viewer lets go of goes back to the pool; a few
// idle ones are kept, the rest are unmapped on a thread of their own.
//
// A decoder keeps a buffer it was lent mapped, so it could still write into a picture the viewer
// shows; it can only change pixel values, which the viewer never trusts for anything but colour.
// The memfds are sealed against shrinking and growing, so a mapping never loses its pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel::sandbox {

struct PoolBuffer {
  std::uint64_t id = 0;  // never reused within the viewer's run
  int fd = -1;           // the pool's own descriptor; duplicated when sent
  std::uint8_t* memory = nullptr;
  std::size_t capacity = 0;
};

class PixelPool {
 public:
  static PixelPool& Global();

  // A buffer of at least `bytes`, idle or new, now lent out. Throws Error(TooLarge) when no
  // memory can be had.
  PoolBuffer lend(std::size_t bytes);
  // The idle buffer used last, lent: the next picture is likely of its size. None when none is idle.
  std::optional<PoolBuffer> lendLastUsed();
  // A lent buffer that no picture came to use.
  void giveBack(std::uint64_t id);
  // The first `bytes` of a lent buffer as the pixels of a bitmap, which gives the buffer back when
  // it lets go of it.
  Bitmap adopt(std::uint64_t id, int width, int height, PixelFormat format, std::vector<PaletteColor> palette,
               std::size_t bytes);
  // Whether the buffer is still in the pool (lent or idle), so a decoder should keep it mapped.
  bool alive(std::uint64_t id) const;

  // For tests and benchmarks: buffers made so far, and idle now.
  int madeCount() const;
  int idleCount() const;

 private:
  PixelPool() = default;
  struct Entry {
    PoolBuffer buffer;
    bool lent = false;
    bool mapped_in = false;  // its page tables here are filled
    std::uint64_t last_use = 0;
  };
  static void ReleaseAdopted(void* memory, std::size_t bytes);
  void returned(void* memory);
  void trimIdle();  // with the lock held

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  std::uint64_t next_id_ = 1;
  std::uint64_t clock_ = 0;
  int made_ = 0;
};

// Unmaps on a thread of its own: unmapping a photo frees its pages one by one, tens of
// milliseconds that the thread letting go of it (the window's) should not wait for.
void UnmapLater(void* memory, std::size_t bytes, int fd_to_close = -1);

}  // namespace vistrel::sandbox
