// Vistrel - picture viewer and organiser.
#include "picture/huge_picture.h"

#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

#include "formats/jpeg.h"
#include "picture/bitmap_qimage.h"
#include "picture/picture_format_registry.h"
#include "picture/viewer_load.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel {

namespace {

std::atomic<std::uint64_t> huge_budget{kDefaultHugePictureBytes};

// The JPEG header lies in the file's first few kilobytes (after Exif blocks of at most 64 KB).
constexpr std::size_t kHeaderBytes = 256 * 1024;

std::vector<std::uint8_t> ReadHead(const std::string& path) {
  std::vector<std::uint8_t> head(kHeaderBytes);
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return {};
  head.resize(std::fread(head.data(), 1, head.size(), in));
  std::fclose(in);
  return head;
}

}  // namespace

void SetHugePictureBudget(std::uint64_t bytes) { huge_budget = bytes; }
std::uint64_t HugePictureBudget() { return huge_budget; }

HugeJpegGraphic::HugeJpegGraphic(std::shared_ptr<const std::vector<std::uint8_t>> bytes, const JpegStreamInfo& info,
                                 const DecodeOptions& decode)
    : bytes_(std::move(bytes)), info_(info), decode_(decode) {}

void HugeJpegGraphic::draw(QPainter& painter, const QRectF& target) const {
  if (!overview_) {
    const double shrink = double(kOverviewSide) / std::max(info_.width, info_.height);
    const int w = std::max(1, static_cast<int>(info_.width * shrink));
    const int h = std::max(1, static_cast<int>(info_.height * shrink));
    overview_ = std::make_shared<const Bitmap>(DecodeJpegFitted(*bytes_, w, h, decode_));
  }
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QImage image = BitmapImageView(*overview_);
  painter.drawImage(target, image, QRectF(image.rect()));
  painter.restore();
}

std::unique_ptr<Graphic> OpenHugePicture(const std::string& path, const DecodeOptions& decode) {
  if (RouteForFile(path) != LoadRoute::Registry) return nullptr;
  const PictureFormatEntry* entry = PictureFormatRegistry::global().find(FileExtension(path));
  if (!entry || entry->kind != GraphicKind::Jpeg) return nullptr;
  JpegSize size;
  try {
    size = ReadJpegSize(ReadHead(path));
  } catch (const Error&) {
    return nullptr;  // the usual load reports what is wrong with the file
  }
  if (std::uint64_t(size.width) * std::uint64_t(size.height) * 3 <= HugePictureBudget()) return nullptr;
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(ReadFileBytes(path));
  const JpegStreamInfo info = ReadJpegStreamInfo(*bytes, decode);  // refuses a giant without data
  // A progressive file's coefficients for the whole picture are held during any decode of it.
  if (info.progressive) return nullptr;
  return std::make_unique<HugeJpegGraphic>(std::move(bytes), info, decode);
}

}  // namespace vistrel
