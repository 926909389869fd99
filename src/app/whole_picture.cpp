// Vistrel - picture viewer and organiser.
#include "app/whole_picture.h"

#include <QEventLoop>
#include <QLocale>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <exception>
#include <thread>

#include "formats/bitmap.h"
#include "formats/jpeg.h"
#include "picture/huge_picture.h"
#include "picture/raster_graphic.h"

namespace vistrel {

// Decides whether a picture can be held whole, and decodes one while a dialog stays responsive.
// The refusal check counts two copies of the bitmap against the memory figure it is given. The
// decode runs on a worker thread while a local event loop serves the dialog; the two share atomics
// for progress and cancelling, and the worker's last act is to end the loop.
std::uint64_t AvailableMemoryBytes() {
  std::FILE* info = std::fopen("/proc/meminfo", "r");
  if (!info) return 0;
  char line[256];
  unsigned long long kb = 0;
  while (std::fgets(line, sizeof line, info))
    if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) break;
  std::fclose(info);
  // Still 0 if no line matched, which the refusal check takes as unknown.
  return std::uint64_t{kb} * 1024;
}

QString WholePictureRefusal(int width, int height, std::uint64_t available) {
  const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
  // Three bytes a pixel: 20000 x 10000 is 600,000,000 bytes, so two copies need 1,200,000,000,
  // which the message would give as 1144 MB.
  const std::uint64_t bytes = pixels * 3;
  // Room for the command's own copy besides the decoded bitmap.
  const bool fits = pixels <= kMaxBitmapPixels && (available == 0 || 2 * bytes <= available);
  if (fits) return {};
  return QStringLiteral("This picture (%1 x %2) is too large to be changed, saved in another format or copied as a "
                        "whole: it would need %3 MB of memory.")
      .arg(width)
      .arg(height)
      .arg(QLocale::c().toString(qulonglong(2 * bytes >> 20)));
}

std::unique_ptr<Graphic> DecodeWholePicture(QWidget* parent, const HugeJpegGraphic& huge) {
  QProgressDialog dialog(QStringLiteral("Reading the whole picture..."), QStringLiteral("Cancel"), 0, 100, parent);
  dialog.setObjectName(QLatin1String(kWholePictureDialogName));
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setMinimumDuration(0);
  dialog.setValue(0);
  std::atomic<int> percent{0};
  std::atomic<bool> cancelled{false};
  Bitmap whole;
  std::exception_ptr failure;
  QEventLoop loop;
  std::thread worker([&] {
    try {
      whole = DecodeJpegWithProgress(*huge.bytes(), huge.decodeOptions(), [&](int p) {
        percent = p;
        return !cancelled;
      });
    } catch (...) {
      failure = std::current_exception();
    }
    // Posted rather than called, so a decode that ends before exec() still ends the loop once it
    // starts.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
    // Held at 99 because the dialog resets itself on reaching its maximum.
    dialog.setValue(std::min(percent.load(), 99));
    if (dialog.wasCanceled()) cancelled = true;
  });
  QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] { cancelled = true; });
  poll.start(50);
  loop.exec();
  // The worker writes whole and failure by reference, so they may be read only after this.
  worker.join();
  if (failure) std::rethrow_exception(failure);
  if (cancelled || whole.empty()) return nullptr;
  return std::make_unique<RasterGraphic>(GraphicKind::Jpeg, std::move(whole), *huge.bytes());
}

}  // namespace vistrel
