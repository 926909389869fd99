// Vistrel - picture viewer and organiser.
#include "archive/snx/block_pipeline.h"

namespace vistrel::snx {

namespace {

// Blocks in flight per worker: enough to keep every worker busy while the caller writes.
constexpr std::size_t kSlotsPerWorker = 8;

}  // namespace

// Without workers one slot is enough, because Submit finishes the block before it returns.
// Otherwise the window is eight slots per worker, 24 for three threads.
BlockPipeline::BlockPipeline(int zlib_level, int threads) : level_(zlib_level) {
  if (threads <= 1) {
    inline_deflater_ = std::make_unique<BlockDeflater>(zlib_level);
    slots_.push_back(std::make_unique<Slot>());
    return;
  }
  // Each worker builds its own deflater; a failure shows as a failed block.
  for (std::size_t i = 0; i < kSlotsPerWorker * static_cast<std::size_t>(threads); ++i)
    slots_.push_back(std::make_unique<Slot>());
  for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

BlockPipeline::~BlockPipeline() {
  {
    // Setting the flag under the mutex keeps a worker from missing the wake-up between testing its
    // condition and going to sleep.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void BlockPipeline::Work() {
  std::unique_ptr<BlockDeflater> deflater;
  bool broken = false;
  try {
    deflater = std::make_unique<BlockDeflater>(level_);
  } catch (const ZlibFailure&) {
    broken = true;
  }
  for (;;) {
    Slot* slot;
    {
      std::unique_lock lock(mutex_);
      work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Empty here means stopping, so blocks still queued are finished before a worker exits.
      if (queue_.empty()) return;
      slot = queue_.front();
      queue_.pop_front();
    }
    // A worker without a deflater still takes slots and marks them failed; otherwise Run would
    // wait for them forever.
    bool failed = broken;
    std::int32_t length = 0;
    if (!failed) {
      try {
        length = deflater->Compress(slot->in, slot->size, slot->out);
      } catch (const ZlibFailure&) {
        failed = true;
      }
    }
    {
      // The results are published under the mutex WaitFor uses, so whoever sees done also sees the
      // length and the output bytes.
      const std::lock_guard lock(mutex_);
      slot->length = length;
      slot->failed = failed;
      slot->done = true;
    }
    slot_done_.notify_all();
  }
}

void BlockPipeline::Submit(Slot& slot) {
  slot.done = false;
  slot.failed = false;
  if (inline_deflater_) {
    try {
      slot.length = inline_deflater_->Compress(slot.in, slot.size, slot.out);
    } catch (const ZlibFailure&) {
      slot.failed = true;
    }
    slot.done = true;
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(&slot);
  }
  work_ready_.notify_one();
}

void BlockPipeline::WaitFor(Slot& slot) {
  if (inline_deflater_) return;
  std::unique_lock lock(mutex_);
  slot_done_.wait(lock, [&slot] { return slot.done; });
}

// The bounds are running block numbers, mapped to slots by the remainder.
void BlockPipeline::Drain(std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) WaitFor(*slots_[i % slots_.size()]);
}

bool BlockPipeline::Run(const Reader& read, const Writer& write) {
  const std::size_t window = slots_.size();
  std::size_t submitted = 0, written = 0;
  bool at_end = false;
  try {
    for (;;) {
      // The difference is the number of blocks in flight. While it is below the window, the next
      // slot is free: with 24 slots, block 24 reuses slot 0 only after block 0 has been waited for
      // and written.
      while (!at_end && submitted - written < window) {
        Slot& slot = *slots_[submitted % window];
        slot.size = read(slot.in);
        if (slot.size < kBlockSize) at_end = true;
        // Data that ends exactly on a block boundary adds no empty block, and an empty member
        // never reaches the writer.
        if (slot.size == 0) break;
        Submit(slot);
        ++submitted;
      }
      if (written == submitted) return true;
      Slot& slot = *slots_[written % window];
      WaitFor(slot);
      // Counted before anything can throw or stop, so Drain covers just the blocks not yet waited
      // for.
      ++written;
      if (slot.failed) throw ZlibFailure{};
      // A positive length means the compressed stream in out; otherwise the input itself is
      // written.
      const bool go_on = slot.length > 0 ? write(slot.length, slot.out, slot.size) : write(slot.length, slot.in, slot.size);
      if (!go_on) {
        Drain(written, submitted);
        return false;
      }
    }
  } catch (...) {
    // Workers may still be filling slots of this run; they must be finished before the slots
    // are reused or the pipeline goes away.
    Drain(written, submitted);
    throw;
  }
}

}  // namespace vistrel::snx
