// Vistrel - picture viewer and organiser.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <atomic>
#include <memory>
#include <thread>

#include "formats/bitmap.h"
#include "formats/photo/colour_transform.h"

namespace vistrel {

// A QImage sharing a 32-bit bitmap's pixels, which it then owns (Format_RGB32).
QImage ImageOwningBitmap(Bitmap bitmap);

// Converts a 32-bit image (RGB32 or ARGB32) from sRGB to the display's colours in place; nothing
// without a transform.
void ConvertToDisplay(const ColourTransform* display, QImage& image);

// The picture view's scaled copy of a shrunk picture: made once per picture and display size,
// by averaging every source pixel (so fine detail does not alias), on a worker thread when the
// picture is large. Painting then draws a ready image instead of transforming the whole picture
// on every paint, so the window stays responsive while it is resized.
//
// The caller keeps the bitmap alive and unchanged while a copy of it is being made: before
// changing or dropping it, it calls stop() (a running job ends within one output row).
class ViewScaler : public QObject {
  Q_OBJECT

 public:
  explicit ViewScaler(QObject* parent = nullptr);
  ~ViewScaler() override;

  // The copy of `bitmap` at `size` device pixels if it is made. Otherwise it is started (made at
  // once when the picture is small) and a null image comes back; ready() follows.
  QImage copyFor(const Bitmap& bitmap, QSize size);
  // A quick nearest-pixel copy at `size` to show while the real one is made; kept per size.
  QImage standInFor(const Bitmap& bitmap, QSize size);
  // Takes a copy made elsewhere (by the prefetcher, from the same pixels).
  void adopt(const Bitmap& bitmap, QImage copy);
  // Stops a running job; the copies made so far stay.
  void stop();
  // Stops and forgets everything: the bitmap changed or went away.
  void forget();

  // sRGB to the display's profile, applied to every copy made from now on (null: none). Only the
  // copies are converted, never the picture's own pixels.
  void setDisplayTransform(std::shared_ptr<const ColourTransform> display);
  const ColourTransform* displayTransform() const { return display_.get(); }
  // The whole picture in the display's colours, for views at actual size or zoomed in; made once
  // per picture. A null image without a display transform.
  QImage fullCopyFor(const Bitmap& bitmap);

  // Pictures up to this many pixels are scaled on the caller's thread.
  static constexpr qint64 kSmallPicturePixels = 1'000'000;

 signals:
  void ready();

 private:
  struct Job {
    std::thread thread;
    std::atomic<bool> cancelled{false};
    const Bitmap* source = nullptr;
    QSize size;
    quint64 serial = 0;
  };
  void finished(quint64 serial, QImage copy);

  const Bitmap* source_ = nullptr;  // what copy_ and stand_in_ were made from
  QImage copy_;
  QImage stand_in_;
  QImage full_;  // fullCopyFor's
  std::shared_ptr<const ColourTransform> display_;
  std::unique_ptr<Job> job_;
  quint64 serial_ = 0;
};

}  // namespace vistrel
