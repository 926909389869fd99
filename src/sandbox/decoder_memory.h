// Vistrel - picture viewer and organiser.
// The decoder process's memory: where its pixels go and how much a decode may take.
//
// Large pixel buffers are borrowed from the viewer's pixel pool while the reader runs (a buffer
// request over the socket), so the picture is decoded straight into the pages the viewer shows.
// A borrowed buffer stays mapped here for the next pictures of its size (no new mapping, no page
// faults) until the viewer drops it from its pool or a few newer ones push it out.
//
// Each decode gets a memory budget: a base and a multiple of the file's size until the reader
// checks the size its header declares, then as much again per declared pixel (and per further
// frame of that size). The heap is held to it by RLIMIT_DATA, the borrowed buffers by counting;
// a reader that goes past it gets std::bad_alloc.
#pragma once

#include <cstdint>
#include <span>

#include "formats/bitmap.h"
#include "sandbox/wire.h"

namespace vistrel::sandbox {

struct MemoryBudget {
  std::uint64_t base_bytes = std::uint64_t{96} << 20;  // the program, the libraries' thread stacks
  std::uint64_t per_file_byte = 3;       // the file's bytes, a copy, and room to inflate
  std::uint64_t per_declared_pixel = 16;  // the picture at 32 bits, a converted copy, a turned copy, libraries' rows
};

// Takes over this process's pixel memory. `statm` is /proc/self/statm opened before confinement
// (-1: the heap is not limited, only counted buffers are); `socket` is the viewer's.
void InstallDecoderMemory(int socket, int statm, const MemoryBudget& budget);

// Around each request: before it, the buffers the viewer has dropped are unmapped and the budget
// starts over for a file of `file_bytes`; after it the buffers lent in it are the viewer's again.
// `spare` (its memfd `spare_fd`, taken over; -1 for none) is lent with the request and mapped
// only when a picture fits it.
void BeginRequest(std::uint64_t file_bytes, std::span<const std::uint64_t> forget, const BufferGrant& spare,
                  int spare_fd);
void EndRequest();

// The pool buffer, lent in this request, whose start holds these pixels; 0 when they are elsewhere.
std::uint64_t LentBufferHolding(const Bitmap& pixels);

// Small pixels copied into a sealed memfd of their own, for a frame that is not in a lent buffer.
// The bitmap is emptied. Throws std::bad_alloc or Error.
int PixelsToSealedMemfd(Bitmap& pixels);

}  // namespace vistrel::sandbox
