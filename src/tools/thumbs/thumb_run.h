// Vistrel - picture viewer and organiser.
// The thumbnail run: files made on worker threads, written strictly in list order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel::thumbs {

// One file's thumbnail, ready to be written.
struct PreparedThumb {
  enum class State {
    Ready,       // `bytes` hold the encoded thumbnail
    NotLoaded,   // the picture could not be read: the file is skipped
    NotEncoded,  // the writer refused the thumbnail: the run stops here
  };
  State state = State::NotLoaded;
  std::string error;
  std::vector<std::uint8_t> bytes;
  Bitmap preview;  // the picture fitted into the preview box; empty when none was asked for
};

// What happened to one file of the list.
struct ThumbOutcome {
  enum class Kind {
    Written,          // a new file
    Replaced,         // a file of that name existed before the run
    ReplacedEarlier,  // an earlier file of this run gave the same name; `detail` names it
    Skipped,          // not loaded; `detail` is the reader's message
    Failed,           // not written; `detail` is the error; the run stopped here
  };
  Kind kind = Kind::Written;
  std::size_t index = 0;
  std::string input;
  std::string output;
  std::string detail;
};

struct ThumbJob {
  std::string input;
  std::string output;
  std::string folder;  // created, with missing parents, before the file is written
  // Made on the thread that runs the list rather than on a worker (pictures drawn with fonts).
  bool on_calling_thread = false;
};

// The caller's side of a run. All calls come on the thread that called RunThumbJobs.
class ThumbRunObserver {
 public:
  virtual ~ThumbRunObserver() = default;
  // Asked before each file is written and while waiting; true stops the run.
  virtual bool cancelled() { return false; }
  // Called now and then while the next file is still being made.
  virtual void waiting() {}
  // After each file, in list order.
  virtual void fileDone(const ThumbOutcome& /*outcome*/, const Bitmap& /*preview*/) {}
};

struct ThumbRunResult {
  std::vector<ThumbOutcome> outcomes;
  bool cancelled = false;
  bool failed = false;  // a thumbnail could not be written; the last outcome says which
  std::size_t written() const;
};

// Makes every job's thumbnail with `prepare` (called for different jobs at once on up to
// `threads` threads, so it must not share state between calls) and writes them in list order:
// the output folder is created as needed and each file written through a temporary file, so
// the result equals a one-thread run's. A later job with the same output name replaces the
// earlier file and is reported as such. `threads` 0 means one per processor.
ThumbRunResult RunThumbJobs(const std::vector<ThumbJob>& jobs,
                            const std::function<PreparedThumb(std::size_t index)>& prepare, int threads,
                            ThumbRunObserver& observer);

}  // namespace vistrel::thumbs
