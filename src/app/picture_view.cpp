// Vistrel - picture viewer and organiser.
#include "app/picture_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "formats/transform/downscale.h"
#include "picture/huge_picture.h"

namespace vistrel {

bool DrawsAsOpaqueBitmap(const Graphic& graphic) {
  const Bitmap* bitmap = graphic.bitmap();
  if (!bitmap || bitmap->empty() || graphic.frameCount() != 1) return false;
  switch (graphic.kind()) {
    case GraphicKind::Bitmap:
    case GraphicKind::Jpeg:
    case GraphicKind::Targa:
    case GraphicKind::Dib:
    case GraphicKind::Wbmp:
      return true;  // drawn from the bitmap, 32-bit ones opaque
    case GraphicKind::Png:
      return bitmap->format() != PixelFormat::k32;  // a 32-bit one may be transparent
    default:
      return false;
  }
}

QImage FittedCopyOf(const Graphic& graphic, QSize size) {
  if (!DrawsAsOpaqueBitmap(graphic)) return {};
  return ImageOwningBitmap(DownscaleByArea(*graphic.bitmap(), size.width(), size.height()));
}

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
  animation_.setSingleShot(true);
  connect(&animation_, &QTimer::timeout, this, &PictureView::nextFrame);
  connect(&scaler_, &ViewScaler::ready, this, [this] { update(); });
  connect(&huge_, &HugeView::ready, this, [this] { update(); });
}

Picture& PictureView::picture() {
  scaler_.stop();  // a worker may be reading the pixels the caller is about to change
  return picture_;
}

qreal PictureView::pixelRatio() const {
  const qreal ratio = devicePixelRatioF();
  return ratio > 0 ? ratio : 1.0;
}

void PictureView::pictureChanged() {
  scaler_.forget();
  huge_.forget();
  preview_ = QImage();
  animation_.stop();
  loops_played_ = 0;
  Graphic* g = picture_.graphic();
  if (g && g->frameCount() > 1) {
    g->setFrame(0);
    // Browsers treat delays under 20 ms as 100 ms; so do we, or such files spin the CPU.
    const int delay = g->frameDelayMs(0);
    animation_.start(delay < 20 ? 100 : delay);
  }
  update();
}

void PictureView::resizeToDisplay() {
  const qreal ratio = pixelRatio();
  resize(static_cast<int>(std::ceil(display_size_.width() / ratio - 1e-9)),
         static_cast<int>(std::ceil(display_size_.height() / ratio - 1e-9)));
  update();
}

void PictureView::followPicture() {
  stretched_ = false;
  display_size_ = QSize(picture_.width(), picture_.height());
  resizeToDisplay();
}

void PictureView::setStretchedSize(const QSize& device_size) {
  stretched_ = true;
  display_size_ = device_size;
  resizeToDisplay();
}

void PictureView::setDisplayTransform(std::shared_ptr<const ColourTransform> display) {
  huge_.setDisplayTransform(display);
  scaler_.setDisplayTransform(std::move(display));
  update();
}

void PictureView::showPreview(const QImage& image, const QSize& device_size) {
  preview_ = image.size() == device_size
                 ? image
                 : image.scaled(device_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  ConvertToDisplay(scaler_.displayTransform(), preview_);
  display_size_ = device_size;
  resizeToDisplay();
}

void PictureView::adoptScaledCopy(const QImage& copy) {
  if (const Bitmap* bitmap = scalableBitmap()) scaler_.adopt(*bitmap, copy);
}

const Bitmap* PictureView::scalableBitmap() const {
  const Graphic* g = picture_.graphic();
  return g && DrawsAsOpaqueBitmap(*g) ? g->bitmap() : nullptr;
}

void PictureView::nextFrame() {
  Graphic* g = picture_.graphic();
  if (!g || g->frameCount() <= 1) return;
  const int frame = (g->currentFrame() + 1) % g->frameCount();
  // An animation with a loop count stops on its last frame after its last pass.
  if (frame == 0 && g->loopCount() > 0 && ++loops_played_ >= g->loopCount()) return;
  g->setFrame(frame);
  const int delay = g->frameDelayMs(frame);
  animation_.start(delay < 20 ? 100 : delay);
  update();
}

void PictureView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Painted in device pixels, so that 1/1 and the scaled copies map one to one onto the screen.
  const qreal ratio = pixelRatio();
  painter.scale(1 / ratio, 1 / ratio);
  const QRectF target(QPointF(0, 0), QSizeF(display_size_));
  if (!preview_.isNull()) {
    painter.drawImage(QPointF(0, 0), preview_);
    return;
  }
  const Graphic* g = picture_.graphic();
  if (!g || g->width() <= 0 || g->height() <= 0) return;
  if (const auto* huge = dynamic_cast<const HugeJpegGraphic*>(g)) {
    // Only the exposed part is decoded, in device pixels.
    const QRect exposed = event->rect();
    const QRect visible(static_cast<int>(std::floor(exposed.left() * ratio)), static_cast<int>(std::floor(exposed.top() * ratio)),
                        static_cast<int>(std::ceil(exposed.width() * ratio)) + 1,
                        static_cast<int>(std::ceil(exposed.height() * ratio)) + 1);
    huge_.paint(painter, *huge, display_size_, visible);
    return;
  }
  const Bitmap* bitmap = scalableBitmap();
  const bool shrunk = display_size_ != QSize(g->width(), g->height()) && display_size_.width() <= g->width() &&
                      display_size_.height() <= g->height();
  if (bitmap && shrunk && !display_size_.isEmpty()) {
    // The averaged copy once it is made (ready() repaints); until then a quick sampled one.
    QImage copy = scaler_.copyFor(*bitmap, display_size_);
    if (copy.isNull()) copy = scaler_.standInFor(*bitmap, display_size_);
    painter.drawImage(QPointF(0, 0), copy);
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform, stretched_);
  if (bitmap && scaler_.displayTransform()) {
    // Actual size or zoomed in: the whole picture's copy in the display's colours.
    const QImage full = scaler_.fullCopyFor(*bitmap);
    painter.drawImage(target, full, QRectF(0, 0, full.width(), full.height()));
    return;
  }
  g->draw(painter, target);
}

void PictureView::mousePressEvent(QMouseEvent* event) {
  emit mousePressed(event->button(), event->modifiers());
  QWidget::mousePressEvent(event);
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
  emit mouseReleased(event->button(), event->modifiers());
  QWidget::mouseReleaseEvent(event);
}

}  // namespace vistrel
