// Vistrel - picture viewer and organiser.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vistrel {

// Where a process takes its large pixel buffers from instead of the C library: the decoder
// process decodes straight into memfds it then hands over whole. `allocate` may return null (the
// usual memory is used); `release` returns false for memory that is not its own. Set once, at
// start, before any bitmap exists.
struct PixelMemorySource {
  void* (*allocate)(std::size_t bytes) = nullptr;
  bool (*release)(void* memory) = nullptr;
  // Told every size CheckedPixelBufferSize passes (width x height): a reader checks the size its
  // header declares before it allocates, so the first of a decode is the picture's declared size.
  void (*checked)(std::uint64_t pixels) = nullptr;
};
void SetPixelMemorySource(PixelMemorySource source);

}  // namespace vistrel
