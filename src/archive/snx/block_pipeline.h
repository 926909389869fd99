// Vistrel - picture viewer and organiser.
// Compresses a member's blocks on worker threads while the caller reads and writes them in
// order: every block is compressed by itself, so the bytes written are exactly those of a
// one-thread run. Memory stays at a fixed window of blocks whatever the file sizes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "archive/snx/block_codec.h"

namespace vistrel::snx {

class BlockPipeline {
 public:
  // Fills `buffer` with up to kBlockSize bytes and returns how many; fewer means the end.
  using Reader = std::function<std::size_t(std::uint8_t* buffer)>;
  // Gets each block in order: its length field, the bytes to write after it and how many input
  // bytes it covers. Returns false to stop.
  using Writer = std::function<bool(std::int32_t length, const std::uint8_t* bytes, std::size_t input_size)>;

  // `threads` <= 1 compresses on the calling thread.
  BlockPipeline(int zlib_level, int threads);
  ~BlockPipeline();
  BlockPipeline(const BlockPipeline&) = delete;
  BlockPipeline& operator=(const BlockPipeline&) = delete;

  // Runs one member's data through; false when the writer stopped it. Exceptions of the reader
  // and writer pass through; a zlib failure throws ZlibFailure.
  bool Run(const Reader& read, const Writer& write);

 private:
  struct Slot {
    std::uint8_t in[kBlockSize];
    std::uint8_t out[kBlockSize];
    std::size_t size = 0;
    std::int32_t length = 0;
    bool done = false;
    bool failed = false;
  };
  void Work();
  void Submit(Slot& slot);
  void WaitFor(Slot& slot);
  void Drain(std::size_t from, std::size_t to);

  int level_;
  std::unique_ptr<BlockDeflater> inline_deflater_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable slot_done_;
  std::deque<Slot*> queue_;
  bool stopping_ = false;
};

}  // namespace vistrel::snx
