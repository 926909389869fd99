// Vistrel - picture viewer and organiser.
#include "app/first_paint.h"

#include <cstdio>
#include <exception>
#include <future>

#include "app/picture_prefetcher.h"
#include "app/picture_view.h"
#include "app/safe_decoding.h"
#include "app/view_fit.h"
#include "app/view_scaler.h"
#include "formats/jpeg.h"
#include "picture/bitmap_qimage.h"
#include "picture/huge_picture.h"
#include "picture/foreign_loaders.h"
#include "picture/picture_format_registry.h"
#include "picture/sandboxed_load.h"
#include "formats/transform/downscale.h"
#include "platform/native_names.h"
#include "util/file_io.h"

namespace vistrel {

namespace {

// The JPEG header sits in the first few kilobytes (after any Exif block, at most 64 KB each).
constexpr std::size_t kHeaderBytes = 256 * 1024;

// The registry row of a file with a reduced decode: JPEG's, or one of an outside library's.
const PictureFormatEntry* QuickEntry(const QString& file) {
  if (RouteForFile(NativePath(file)) != LoadRoute::Registry) return nullptr;
  const PictureFormatEntry* entry = PictureFormatRegistry::global().find(FileExtension(NativePath(file)));
  return entry && (entry->kind == GraphicKind::Jpeg || ReducedDecoderFor(entry->kind)) ? entry : nullptr;
}

// The picture's size as shown (upright) when its header can be read; an empty size otherwise.
QSize HeaderSize(const QString& file, GraphicKind kind, const DecodeOptions& decode) {
  if (const ReducedDecoder* reduced = ReducedDecoderFor(kind)) {
    // Only the library reads these headers: in the confined decoder when there is one.
    // HEIF's boxes point into the whole file and libheif checks them all, so these formats get
    // the whole file; the reduced decode reads it next anyway, from the cache.
    try {
      if (const std::shared_ptr<sandbox::DecoderClient> decoder = DecodesInDecoder(kind) ? ViewerDecoder() : nullptr) {
        const PictureSize size = PictureSizeThroughDecoder(*decoder, NativePath(file), DecoderOptionsFor(decode));
        return {size.width, size.height};
      }
      int width = 0, height = 0;
      return reduced->header_size(ReadFileBytes(NativePath(file)), decode, width, height) ? QSize(width, height) : QSize();
    } catch (const std::exception&) {
      return {};
    }
  }
  std::vector<std::uint8_t> head(kHeaderBytes);
  {
    std::FILE* in = std::fopen(NativePath(file).c_str(), "rb");
    if (!in) return {};
    head.resize(std::fread(head.data(), 1, head.size(), in));
    std::fclose(in);
  }
  try {
    const JpegSize size = ReadJpegSize(head, decode);
    return {size.width, size.height};
  } catch (const std::exception&) {
    return {};
  }
}

// The quick decode: at least half the fitted size. That is usually libjpeg's 1/8 scale, whose
// inverse transform is nearly free; shown for a moment, the slight enlargement does not matter.
// Upright and in sRGB like the whole read, so no frame ever shows the stored orientation.
// Formats with a reduced decoder of their own decode straight to the fitted size.
Bitmap QuickDecode(const std::vector<std::uint8_t>& bytes, QSize fitted, const DecodeOptions& decode,
                   GraphicKind kind = GraphicKind::Jpeg) {
  if (const ReducedDecoder* reduced = ReducedDecoderFor(kind))
    return reduced->decode(bytes, fitted.width(), fitted.height(), decode);
  return DecodeJpegScaled(bytes, (fitted.width() + 1) / 2, (fitted.height() + 1) / 2, decode);
}

// The same from the file, in the confined decoder when there is one and it reads the kind.
Bitmap QuickDecode(const std::string& path, QSize fitted, const DecodeOptions& decode, GraphicKind kind = GraphicKind::Jpeg) {
  const std::shared_ptr<sandbox::DecoderClient> decoder = DecodesInDecoder(kind) ? ViewerDecoder() : nullptr;
  if (decoder) {
    const bool own = ReducedDecoderFor(kind) != nullptr;
    sandbox::DecodeOptions reduce = DecoderOptionsFor(decode);
    reduce.reduce_to_width = own ? fitted.width() : (fitted.width() + 1) / 2;
    reduce.reduce_to_height = own ? fitted.height() : (fitted.height() + 1) / 2;
    LoadedImage image = LoadThroughDecoder(*decoder, path, reduce);
    if (Bitmap* pixels = image.graphic->mutableBitmap()) return std::move(*pixels);
  }
  return QuickDecode(ReadFileBytes(path), fitted, decode, kind);
}

// The quick decode started before the application and the window exist (DecodeEarly). It aims
// at the window's default picture area, the real one being unknown yet.
struct EarlyDecode {
  QString file;
  DecodeOptions decode;  // the defaults: the settings are not read yet
  std::future<Bitmap> reduced;
};
EarlyDecode& Early() {
  static EarlyDecode early;
  return early;
}
constexpr int kDefaultAreaWidth = 872;   // the default window
constexpr int kDefaultAreaHeight = 600;  // less the toolbar and the progress bar

}  // namespace

void FirstPaint::DecodeEarly(const char* argument) {
  const std::string path(argument);
  const std::string ext = ToLowerAscii(FileExtension(path));
  if (ext != ".jpg" && ext != ".jpeg" && ext != ".jpe" && ext != ".jfif") return;
  Early().file = NameFromBytes(QByteArray(argument));
  // The decoder is started here, before the settings are read; the window drops it again when
  // "Main/SandboxDecoders" is off.
  UseDecoderProcess(true);
  Early().reduced = std::async(std::launch::async, [path] {
    const DecodeOptions decode = Early().decode;
    std::vector<std::uint8_t> head(kHeaderBytes);
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
      head.resize(std::fread(head.data(), 1, head.size(), in));
      std::fclose(in);
    }
    const JpegSize size = ReadJpegSize(head, decode);
    // A picture shown in parts has its own reduced decode; this one would only compete with it.
    if (std::uint64_t(size.width) * std::uint64_t(size.height) * 3 > HugePictureBudget()) return Bitmap();
    return QuickDecode(path, FitSize(size.width, size.height, kDefaultAreaWidth, kDefaultAreaHeight), decode);
  });
}

FirstPaint::FirstPaint(PictureView* view, PicturePrefetcher* prefetcher, QObject* parent)
    : QObject(parent), view_(view), prefetcher_(prefetcher) {}

FirstPaint::~FirstPaint() {
  if (decoder_.joinable()) decoder_.join();
}

void FirstPaint::start(const QString& file, QSize area, std::function<void()> then) {
  then_ = std::move(then);
  const DecodeOptions decode = prefetcher_->decodeOptions();
  const PictureFormatEntry* quick = QuickEntry(file);
  const GraphicKind kind = quick ? quick->kind : GraphicKind::Jpeg;
  const QSize picture = quick ? HeaderSize(file, kind, decode) : QSize();
  const QSize fitted = picture.isEmpty() || area.isEmpty()
                           ? QSize()
                           : FitSize(picture.width(), picture.height(), area.width(), area.height());
  // Only a picture shown smaller than its size gains: the reduced decode is then far cheaper.
  // A camera RAW file gains at any size: its embedded preview is ready long before it develops.
  // One too large to be held by the prefetcher would be read twice; it is shown as usual.
  const PicturePrefetcher::Budget budget = prefetcher_->budget();
  const qint64 pixel_bytes = qint64{picture.width()} * picture.height() * 3;
  // A picture shown in parts is fitted from a reduced decode anyway.
  const bool gains = fitted != picture || kind == GraphicKind::Raw;
  if (fitted.isEmpty() || !gains || budget.pictures <= 0 || pixel_bytes > budget.bytes ||
      std::uint64_t(pixel_bytes) > HugePictureBudget()) {
    finish();
    return;
  }
  file_ = file;
  waiting_ = true;
  prefetcher_->want({file}, area, FittedCopyOf);
  std::future<Bitmap> early;
  // The early decode used the default options; one made otherwise is not shown.
  if (Early().reduced.valid() && AbsoluteName(Early().file) == file && Early().decode == decode)
    early = std::move(Early().reduced);
  decoder_ = std::thread([this, path = NativePath(file), fitted, decode, kind, early = std::move(early)]() mutable {
    try {
      const Bitmap reduced = early.valid() ? early.get() : QuickDecode(path, fitted, decode, kind);
      const QImage preview =
          reduced.width() >= fitted.width() && reduced.height() >= fitted.height()
              ? ImageOwningBitmap(DownscaleByArea(reduced, fitted.width(), fitted.height()))
              : BitmapImageView(reduced).scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      QMetaObject::invokeMethod(
          this, [this, preview, fitted] { showPreview(preview, fitted); }, Qt::QueuedConnection);
    } catch (const std::exception&) {
      // No preview; the whole read shows the picture or reports the failure.
    }
  });
}

void FirstPaint::showPreview(const QImage& preview, QSize size) {
  if (waiting_) view_->showPreview(preview, size);
}

void FirstPaint::readEnded() {
  if (waiting_ && !prefetcher_->pending(file_)) finish();
}

void FirstPaint::finish() {
  waiting_ = false;
  const std::function<void()> then = std::move(then_);
  then_ = nullptr;
  if (then) then();
}

}  // namespace vistrel
