// Vistrel - picture viewer and organiser.
#include "formats/photo/photo_finish.h"

#include <algorithm>
#include <cstring>

#include "formats/photo/orientation.h"

namespace vistrel {

namespace {

// From this many pixels on, a second thread converts and places rows while the decoder decodes.
constexpr std::int64_t kThreadedPixels = 1 << 20;
constexpr int kBands = 4;

// Whether a 24-bit picture's colour samples are all grey (a grey file spread to blue, green, red):
// then a grey profile applies to it.
PixelLayout LayoutFor(const Bitmap& bitmap, const std::vector<std::uint8_t>& icc) {
  PixelLayout layout;
  layout.samples_per_pixel = bitmap.format() == PixelFormat::k32 ? 4 : 3;
  layout.alpha = bitmap.format() == PixelFormat::k32;
  // The profile's header names its colour space at bytes 16 to 19.
  if (icc.size() >= 20 && std::memcmp(icc.data() + 16, "GRAY", 4) == 0) layout.model = SampleModel::Grey;
  return layout;
}

}  // namespace

Bitmap FinishPhoto(Bitmap decoded, const PhotoInfo& info, const DecodeOptions& options) {
  const bool eight_bit = decoded.format() == PixelFormat::k24 || decoded.format() == PixelFormat::k32;
  if (!info.icc.empty() && eight_bit && !decoded.empty()) {
    if (const auto t = ColourTransform::ToSrgb(info.icc, LayoutFor(decoded, info.icc)))
      t->convertRows(decoded.row(0), decoded.stride(), decoded.row(0), decoded.stride(), decoded.width(),
                     decoded.height());
  }
  return ApplyOrientation(std::move(decoded), EffectiveOrientation(info.orientation, options));
}

RowFinisher::RowFinisher(int width, int height, int in_bytes, Convert convert, int orientation, Bitmap& out)
    : width_(width),
      height_(height),
      orientation_(ValidOrientation(orientation)),
      in_stride_(static_cast<std::size_t>(width) * static_cast<std::size_t>(in_bytes)),
      convert_(std::move(convert)),
      out_(out) {
  threaded_ = std::int64_t{width} * height >= kThreadedPixels && std::thread::hardware_concurrency() > 1;
  bands_.resize(threaded_ ? kBands : 1);
  band_busy_.assign(bands_.size(), 0);
  for (auto& b : bands_) b.resize(in_stride_ * kBandRows);
  if (threaded_) worker_ = std::thread([this] { run(); });
}

RowFinisher::~RowFinisher() {
  if (!threaded_) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void RowFinisher::process(const Job& job, std::vector<std::uint8_t>& scratch) {
  const std::uint8_t* rows = bands_[static_cast<std::size_t>(job.band)].data();
  std::size_t stride = in_stride_;
  const std::size_t out_row_bytes = static_cast<std::size_t>(width_) * 3;
  if (convert_) {
    if (orientation_ == kUpright) {
      // Straight into the output rows.
      for (int k = 0; k < job.count; ++k)
        convert_(rows + static_cast<std::size_t>(k) * in_stride_, out_.row(job.first_row + k),
                 static_cast<std::size_t>(width_));
      return;
    }
    scratch.resize(out_row_bytes * kBandRows);
    for (int k = 0; k < job.count; ++k)
      convert_(rows + static_cast<std::size_t>(k) * in_stride_, scratch.data() + static_cast<std::size_t>(k) * out_row_bytes,
               static_cast<std::size_t>(width_));
    rows = scratch.data();
    stride = out_row_bytes;
  }
  PlaceOrientedRows(rows, stride, job.first_row, job.count, width_, height_, orientation_, out_);
}

void RowFinisher::commit(int count) {
  if (count <= 0) return;
  const Job job{current_, next_row_, std::min(count, height_ - next_row_)};
  next_row_ += job.count;
  if (!threaded_) {
    process(job, scratch_);
    return;
  }
  std::unique_lock lock(mutex_);
  queue_.push_back(job);
  band_busy_[static_cast<std::size_t>(current_)] = 1;
  ++busy_count_;
  changed_.notify_all();
  current_ = (current_ + 1) % kBands;
  // The band to fill next must be free.
  helpUntil(lock, [&] { return !band_busy_[static_cast<std::size_t>(current_)]; });
}

void RowFinisher::finish() {
  if (!threaded_) return;
  std::unique_lock lock(mutex_);
  helpUntil(lock, [&] { return busy_count_ == 0; });
}

template <typename Done>
void RowFinisher::helpUntil(std::unique_lock<std::mutex>& lock, Done done) {
  while (!done()) {
    if (queue_.empty()) {
      changed_.wait(lock);  // the worker has the band in hand
      continue;
    }
    // Bands write disjoint parts of the output, so either thread may place any of them.
    const Job job = queue_.front();
    queue_.erase(queue_.begin());
    lock.unlock();
    process(job, scratch_);
    lock.lock();
    band_busy_[static_cast<std::size_t>(job.band)] = 0;
    --busy_count_;
    changed_.notify_all();
  }
}

void RowFinisher::run() {
  std::vector<std::uint8_t> scratch;
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping with nothing left
    const Job job = queue_.front();
    queue_.erase(queue_.begin());
    lock.unlock();
    process(job, scratch);
    lock.lock();
    band_busy_[static_cast<std::size_t>(job.band)] = 0;
    --busy_count_;
    changed_.notify_all();
  }
}

}  // namespace vistrel
