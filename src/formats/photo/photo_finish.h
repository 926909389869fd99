// Vistrel - picture viewer and organiser.
// The last steps of decoding a photo: its colours converted to sRGB through its embedded profile
// and its pixels turned upright by its orientation, so that every later step sees the picture as
// it is meant to be seen.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "formats/bitmap.h"
#include "formats/decode_options.h"
#include "formats/photo/colour_transform.h"
#include "formats/photo/photo_metadata.h"

namespace vistrel {

// What a decoder found in the file that changes how the pixels are shown.
struct PhotoInfo {
  int orientation = kUpright;
  std::vector<std::uint8_t> icc;
};

// The orientation to apply under the options: the file's, or upright when auto-rotation is off.
inline int EffectiveOrientation(int file_orientation, const DecodeOptions& options) {
  return options.auto_rotate ? ValidOrientation(file_orientation) : kUpright;
}

// Converts a decoded 8-bit bitmap (24 bits, or 32 with straight alpha) to sRGB in place when the
// profile is usable for it, then turns it upright. Other formats are returned turned only.
Bitmap FinishPhoto(Bitmap decoded, const PhotoInfo& info, const DecodeOptions& options);

// Receives a decoder's rows band by band, converts their colour to 8-bit blue, green, red and
// places them upright in the output bitmap. For a large picture that work runs on a second
// thread while the decoder goes on with the next band, so the two overlap; when the second
// thread falls behind (a busy machine), the decoder takes waiting bands itself rather than wait.
class RowFinisher {
 public:
  // `convert` turns `pixels` input pixels of `in_bytes` each into 3-byte output pixels; null
  // when the input already is blue, green, red. `out` has the upright size, 24 bits per pixel.
  using Convert = std::function<void(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels)>;
  RowFinisher(int width, int height, int in_bytes, Convert convert, int orientation, Bitmap& out);
  ~RowFinisher();  // waits for the worker
  RowFinisher(const RowFinisher&) = delete;
  RowFinisher& operator=(const RowFinisher&) = delete;

  // A quarter turn writes each band into runs of this many pixels in every upright row: longer
  // runs waste less of each cache line and page visit (32 measured best of 16 to 128).
  static constexpr int kBandRows = 32;
  // Row `k` (0 to kBandRows - 1) of the band to fill next.
  std::uint8_t* bandRow(int k) { return bands_[current_].data() + static_cast<std::size_t>(k) * in_stride_; }
  // The decoder filled `count` rows of the band, the next stored rows in order.
  void commit(int count);
  // Waits until every committed band is in the output.
  void finish();

 private:
  struct Job {
    int band;
    int first_row;
    int count;
  };
  void process(const Job& job, std::vector<std::uint8_t>& scratch);
  void run();
  // With the lock held: works through waiting bands on the calling thread until `done()` holds.
  template <typename Done>
  void helpUntil(std::unique_lock<std::mutex>& lock, Done done);

  int width_, height_, orientation_;
  std::size_t in_stride_;
  Convert convert_;
  Bitmap& out_;
  std::vector<std::vector<std::uint8_t>> bands_;
  int current_ = 0;
  int next_row_ = 0;
  std::vector<std::uint8_t> scratch_;  // the decoding thread's

  bool threaded_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Job> queue_;           // committed, not yet taken by either thread
  std::vector<char> band_busy_;      // per band: committed and not yet in the output
  int busy_count_ = 0;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace vistrel
