// Vistrel - picture viewer and organiser.
#include "app/picture_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace vistrel {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
  animation_.setSingleShot(true);
  connect(&animation_, &QTimer::timeout, this, &PictureView::nextFrame);
}

void PictureView::pictureChanged() {
  animation_.stop();
  Graphic* g = picture_.graphic();
  if (g && g->frameCount() > 1) {
    g->setFrame(0);
    // Browsers treat delays under 20 ms as 100 ms; so do we, or such files spin the CPU.
    const int delay = g->frameDelayMs(0);
    animation_.start(delay < 20 ? 100 : delay);
  }
  update();
}

void PictureView::followPicture() {
  stretched_ = false;
  resize(picture_.width(), picture_.height());
  update();
}

void PictureView::setStretchedSize(const QSize& size) {
  stretched_ = true;
  resize(size);
  update();
}

void PictureView::nextFrame() {
  Graphic* g = picture_.graphic();
  if (!g || g->frameCount() <= 1) return;
  const int frame = (g->currentFrame() + 1) % g->frameCount();
  g->setFrame(frame);
  const int delay = g->frameDelayMs(frame);
  animation_.start(delay < 20 ? 100 : delay);
  update();
}

void PictureView::paintEvent(QPaintEvent*) {
  const Graphic* g = picture_.graphic();
  if (!g || g->width() <= 0 || g->height() <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, stretched_);
  g->draw(painter, QRectF(rect()));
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
