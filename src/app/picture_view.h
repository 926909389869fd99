// Vistrel - picture viewer and organiser.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include "app/huge_view.h"
#include "app/view_scaler.h"
#include "picture/picture.h"

namespace vistrel {

// The picture control: draws the picture's graphic into its whole rectangle. It either follows
// the picture's own size (unscaled) or has a set size and draws the picture stretched into it.
// Sizes are in device pixels: at 1/1 one picture pixel covers one pixel of the screen, also on
// a high-resolution screen, where the widget's own (logical) size is the device size divided by
// the device pixel ratio, rounded up.
// Animated graphics advance their frames on a timer here.
class PictureView : public QWidget {
  Q_OBJECT

 public:
  explicit PictureView(QWidget* parent = nullptr);

  // Write access to the picture. It stops the making of a scaled copy first, since the caller
  // may be about to change or replace the pixels; after a change call pictureChanged().
  Picture& picture();
  const Picture& picture() const { return picture_; }

  // Call after the picture's graphic was replaced or changed; restarts any animation.
  void pictureChanged();

  // Follow the picture's size, unscaled.
  void followPicture();
  // A set size (device pixels) with the picture stretched into it.
  void setStretchedSize(const QSize& device_size);
  bool stretched() const { return stretched_; }
  // The size the picture covers, in device pixels.
  QSize displaySize() const { return display_size_; }
  // Device pixels per logical pixel of the screen the view is on.
  qreal pixelRatio() const;

  // Shows `image` stretched over `device_size` until the picture is next changed: the first
  // paint of a large picture, from a quick reduced decode, while the whole one is read.
  void showPreview(const QImage& image, const QSize& device_size);
  bool showsPreview() const { return !preview_.isNull(); }
  // A scaled copy of the current picture made elsewhere (by the prefetcher) for the given size.
  void adoptScaledCopy(const QImage& copy);

  // Draws in the display's colours through this sRGB-to-display transform (null: sRGB as it
  // is). Pictures drawn from their bitmap (photos) are converted on the view's copies of them,
  // never in the picture itself; other kinds draw as they are.
  void setDisplayTransform(std::shared_ptr<const ColourTransform> display);

  // The parts of a picture too large to hold whole (tests and benchmarks look in).
  const HugeView& hugeView() const { return huge_; }

 signals:
  void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void nextFrame();
  void resizeToDisplay();
  // The bitmap to shrink through the scaler, or null when the graphic draws itself.
  const Bitmap* scalableBitmap() const;

  Picture picture_;
  bool stretched_ = false;
  QSize display_size_;
  QImage preview_;
  ViewScaler scaler_;
  HugeView huge_;
  QTimer animation_;
  int loops_played_ = 0;  // whole passes of the current animation
};

// Whether a graphic is drawn as its bitmap, opaque, in one frame: then a shrunk view of it can be
// made from the bitmap by averaging. Icons, transparent and animated pictures and vector
// drawings draw themselves.
bool DrawsAsOpaqueBitmap(const Graphic& graphic);

// The averaged copy of such a graphic at `size` device pixels (no larger than the picture), as
// the view would make it; a null image for other graphics.
QImage FittedCopyOf(const Graphic& graphic, QSize size);

}  // namespace vistrel
