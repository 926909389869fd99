// Vistrel - picture viewer and organiser.
// The decoder process's side: answers requests one at a time until the viewer closes the socket.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "formats/bitmap.h"
#include "sandbox/confinement.h"
#include "sandbox/decoder_memory.h"
#include "sandbox/wire.h"

namespace vistrel::sandbox {

struct DecodedFrame {
  Bitmap pixels;
  int delay_ms = 0;
};

struct DecodedPicture {
  int kind = 0;
  std::vector<DecodedFrame> frames;  // none for a header-only decode
  std::vector<Notice> notices;
  std::vector<std::string> listing;  // a DICOM file's header lines
  int frames_in_file = 1;
  int picture_width = 0;  // the whole picture's size as shown, when the reader tells it
  int picture_height = 0;
  int loop_count = 0;
};

// Turns a file's bytes into frames; throws Error (or anything) on failure.
// The bytes are the entry's to keep (a reader that wants them in a vector of its own takes them
// without a copy).
using DecodeEntry = std::function<DecodedPicture(std::vector<std::uint8_t> bytes, const std::string& name,
                                                 const DecodeOptions& options)>;

struct ServiceLimits {
  int cpu_seconds_per_request = 30;
  MemoryBudget memory;
  int statm = -1;  // /proc/self/statm, opened before confinement: the heap limit follows the budget
};

// Serves on `socket` (already confined). Returns when the viewer has gone.
void RunDecoderService(int socket, const DecodeEntry& decode, const ServiceLimits& limits,
                       const ConfinementReport& confinement);

}  // namespace vistrel::sandbox
