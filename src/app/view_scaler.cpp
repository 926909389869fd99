// Vistrel - picture viewer and organiser.
#include "app/view_scaler.h"

#include "formats/transform/downscale.h"

namespace vistrel {

// Makes and keeps the scaled and colour-converted images of one bitmap at a time. A request first
// drops what is held if the bitmap's address differs from the last one, then returns a kept image
// or makes one. Large shrinking jobs run on a worker thread, whose result comes back through the
// event loop to finished(). New bitmaps are wrapped by ImageOwningBitmap and then converted in
// place. At most one job exists, and its thread is joined before the Job is destroyed.
QImage ImageOwningBitmap(Bitmap bitmap) {
  if (bitmap.empty() || bitmap.format() != PixelFormat::k32) return {};
  // QImage only points at the pixels, so the bitmap moves to the heap and the cleanup function
  // deletes it when the last image sharing it goes.
  auto* owned = new Bitmap(std::move(bitmap));
  return QImage(
      owned->data(), owned->width(), owned->height(), static_cast<qsizetype>(owned->stride()), QImage::Format_RGB32,
      [](void* p) { delete static_cast<Bitmap*>(p); }, owned);
}

void ConvertToDisplay(const ColourTransform* display, QImage& image) {
  if (!display || image.isNull()) return;
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  std::uint8_t* bits = image.bits();  // detaches a shared image
  const auto stride = static_cast<std::size_t>(image.bytesPerLine());
  display->convertRows(bits, stride, bits, stride, image.width(), image.height());
}

namespace {

// Nearest source pixel for each output pixel: a few milliseconds for a window-sized result
// whatever the picture's size, good enough to show for the moment the real copy takes.
Bitmap SampleNearest(const Bitmap& source, int width, int height) {
  Bitmap out = Bitmap::Unfilled(width, height, PixelFormat::k32);
  const bool direct = source.format() == PixelFormat::k24 || source.format() == PixelFormat::k32;
  const int bytes = source.format() == PixelFormat::k32 ? 4 : 3;
  for (int y = 0; y < height; ++y) {
    // Multiplying in 64 bits keeps large products from overflowing, and y < height keeps the row
    // inside the source: 4000 rows shrunk to 1000 read row 3996 last.
    const int sy = static_cast<int>(static_cast<qint64>(y) * source.height() / height);
    const std::uint8_t* src = source.row(sy);
    std::uint8_t* dst = out.row(y);
    for (int x = 0; x < width; ++x) {
      const int sx = static_cast<int>(static_cast<qint64>(x) * source.width() / width);
      if (direct) {
        dst[4 * x] = src[bytes * sx];
        dst[4 * x + 1] = src[bytes * sx + 1];
        dst[4 * x + 2] = src[bytes * sx + 2];
      } else {
        const std::uint32_t c = source.pixelRgb(sx, sy);
        dst[4 * x] = static_cast<std::uint8_t>(c);
        dst[4 * x + 1] = static_cast<std::uint8_t>(c >> 8);
        dst[4 * x + 2] = static_cast<std::uint8_t>(c >> 16);
      }
      dst[4 * x + 3] = 255;
    }
  }
  return out;
}

}  // namespace

ViewScaler::ViewScaler(QObject* parent) : QObject(parent) {}

ViewScaler::~ViewScaler() { stop(); }

QImage ViewScaler::copyFor(const Bitmap& bitmap, QSize size) {
  // Bitmaps are told apart by address alone, so one changed in place needs forget() from the
  // caller.
  if (source_ != &bitmap) forget();
  source_ = &bitmap;
  if (!copy_.isNull() && copy_.size() == size) return copy_;
  if (job_ && job_->size == size) return {};  // on its way
  stop();
  // Only shrinking is done here; for a larger size no job starts and ready() does not follow.
  if (size.isEmpty() || size.width() > bitmap.width() || size.height() > bitmap.height()) return {};
  if (static_cast<qint64>(bitmap.width()) * bitmap.height() <= kSmallPicturePixels) {
    copy_ = ImageOwningBitmap(DownscaleByArea(bitmap, size.width(), size.height()));
    ConvertToDisplay(display_.get(), copy_);
    return copy_;
  }
  job_ = std::make_unique<Job>();
  job_->source = &bitmap;
  job_->size = size;
  job_->serial = ++serial_;
  Job* job = job_.get();
  // The thread holds its own reference to the transform, so replacing display_ cannot free it in
  // mid-use. The raw job pointer stays valid because the Job is destroyed only after a join.
  job->thread = std::thread([this, job, display = display_] {
    Bitmap out;
    try {
      out = DownscaleByArea(*job->source, job->size.width(), job->size.height(), &job->cancelled);
    } catch (const std::exception&) {
      out = Bitmap();  // out of memory: the stand-in stays
    }
    if (job->cancelled.load()) return;
    QImage copy = ImageOwningBitmap(std::move(out));
    ConvertToDisplay(display.get(), copy);
    // Queued, so finished() runs on this object's thread. Cancelling can come after the check
    // above and leave this call in the queue, where the serial number then filters it out.
    QMetaObject::invokeMethod(
        this, [this, serial = job->serial, copy] { finished(serial, copy); }, Qt::QueuedConnection);
  });
  return {};
}

void ViewScaler::finished(quint64 serial, QImage copy) {
  if (!job_ || job_->serial != serial) return;  // a newer request took over
  job_->thread.join();
  job_.reset();
  if (copy.isNull()) return;
  copy_ = std::move(copy);
  emit ready();
}

QImage ViewScaler::standInFor(const Bitmap& bitmap, QSize size) {
  if (source_ != &bitmap) forget();
  source_ = &bitmap;
  if (stand_in_.size() != size && !size.isEmpty()) {
    stand_in_ = ImageOwningBitmap(SampleNearest(bitmap, size.width(), size.height()));
    ConvertToDisplay(display_.get(), stand_in_);
  }
  return stand_in_;
}

QImage ViewScaler::fullCopyFor(const Bitmap& bitmap) {
  if (!display_) return {};
  if (source_ != &bitmap) forget();
  source_ = &bitmap;
  if (full_.isNull()) {
    full_ = ImageOwningBitmap(bitmap.format() == PixelFormat::k32 ? bitmap : SampleNearest(bitmap, bitmap.width(), bitmap.height()));
    ConvertToDisplay(display_.get(), full_);
  }
  return full_;
}

void ViewScaler::setDisplayTransform(std::shared_ptr<const ColourTransform> display) {
  // Kept copies carry the old transform's colours, so they are dropped and a running job is
  // stopped before the change.
  forget();
  display_ = std::move(display);
}

void ViewScaler::adopt(const Bitmap& bitmap, QImage copy) {
  if (source_ != &bitmap) forget();
  source_ = &bitmap;
  if (copy.isNull()) return;
  copy_ = std::move(copy);  // made by the prefetcher in sRGB
  ConvertToDisplay(display_.get(), copy_);
}

void ViewScaler::stop() {
  if (!job_) return;
  // Set before joining, or the caller would wait for the whole job.
  job_->cancelled.store(true);
  job_->thread.join();
  job_.reset();
}

void ViewScaler::forget() {
  stop();
  source_ = nullptr;
  copy_ = QImage();
  stand_in_ = QImage();
  full_ = QImage();
}

}  // namespace vistrel
