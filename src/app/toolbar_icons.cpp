// Vistrel - picture viewer and organiser.
#include "app/toolbar_icons.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vistrel {

namespace {

// Paints the toolbar glyphs with vector commands on a 20 by 20 grid. ToolbarIcon wraps a name in
// an icon engine; when a button paints, the engine works out the size in device pixels, scales a
// painter so the grid fills it, and has DrawGlyph choose the shapes for the name. The coloured
// result is then greyed or faded to suit the mode and kept in the engine's own cache, so a repeat
// paint only looks it up. Coordinates in the drawing functions are grid units, so a change of this
// size means redrawing the glyphs.
constexpr int kSize = 20;

// Shared by both zoom glyphs, which differ only in the upright bar. The lens spans 2 to 13, so its
// centre is 7.5, where the bars, running from 5 to 10, cross.
void DrawMagnifier(QPainter& p, bool plus) {
  p.setPen(QPen(QColor(40, 40, 40), 2));
  p.setBrush(QColor(200, 230, 255));
  p.drawEllipse(QRectF(2, 2, 11, 11));
  p.drawLine(QPointF(11.5, 11.5), QPointF(17.5, 17.5));
  p.setPen(QPen(QColor(0, 90, 200), 2));
  p.drawLine(QPointF(5, 7.5), QPointF(10, 7.5));
  if (plus) p.drawLine(QPointF(7.5, 5), QPointF(7.5, 10));
}

void DrawPage(QPainter& p, const QRectF& r) {
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(Qt::white);
  p.drawRect(r);
  p.setPen(QPen(QColor(0, 120, 215), 1));
  // Lines sit 3 units apart and stop short of the lower edge: a page with top 2.5 and height 12
  // gets them at 5.5, 8.5 and 11.5, while one with top 6.5 and height 10 gets only 9.5 and 12.5.
  for (qreal y = r.top() + 3; y < r.bottom() - 1; y += 3) p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

// The .5 coordinates centre the one-unit outline on a pixel when a grid unit is one pixel, which
// keeps the edges crisp despite antialiasing.
void DrawFloppy(QPainter& p) {
  p.setPen(QPen(QColor(20, 40, 90), 1));
  p.setBrush(QColor(40, 90, 200));
  p.drawRect(QRectF(2.5, 2.5, 14, 14));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(5.5, 2.5, 8, 5));
  p.setBrush(QColor(220, 220, 220));
  p.drawRect(QRectF(5.5, 10.5, 8, 6));
}

// A name that matches no branch paints nothing and leaves the pixmap transparent. Later shapes
// cover earlier ones, so the order of the calls within a branch matters.
void DrawGlyph(QPainter& p, const QString& name) {
  p.setRenderHint(QPainter::Antialiasing);
  const QColor green(30, 150, 60), red(210, 40, 40), blue(0, 100, 210), yellow(240, 190, 40);
  if (name == QLatin1String("back") || name == QLatin1String("next")) {
    QPainterPath arrow;
    if (name == QLatin1String("back")) {
      arrow.moveTo(2, 10); arrow.lineTo(10, 2); arrow.lineTo(10, 6); arrow.lineTo(18, 6);
      arrow.lineTo(18, 14); arrow.lineTo(10, 14); arrow.lineTo(10, 18);
    } else {
      // The back arrow mirrored about x = 10: each x becomes 20 - x, so the tip moves from 2 to
      // 18.
      arrow.moveTo(18, 10); arrow.lineTo(10, 2); arrow.lineTo(10, 6); arrow.lineTo(2, 6);
      arrow.lineTo(2, 14); arrow.lineTo(10, 14); arrow.lineTo(10, 18);
    }
    arrow.closeSubpath();
    p.setPen(QPen(QColor(20, 80, 30), 1));
    p.setBrush(green);
    p.drawPath(arrow);
  } else if (name == QLatin1String("open")) {
    p.setPen(QPen(QColor(120, 90, 10), 1));
    p.setBrush(yellow);
    QPainterPath folder;
    folder.moveTo(2, 5); folder.lineTo(8, 5); folder.lineTo(10, 7); folder.lineTo(18, 7);
    folder.lineTo(18, 16); folder.lineTo(2, 16);
    folder.closeSubpath();
    p.drawPath(folder);
  } else if (name == QLatin1String("menu")) {
    p.setPen(QPen(QColor(50, 50, 50), 2));
    for (int y : {5, 10, 15}) p.drawLine(4, y, 16, y);
  } else if (name == QLatin1String("reload")) {
    p.setPen(QPen(blue, 2.2));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
    // runs from 60 to 340 degrees and leaves an 80 degree gap on the right; the arrowhead sits at
    // its 60 degree end.
    p.drawArc(QRectF(3, 3, 14, 14), 60 * 16, 280 * 16);
    p.setBrush(blue);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(12, 1), QPointF(18, 4), QPointF(12, 8)}));
  } else if (name == QLatin1String("save")) {
    DrawFloppy(p);
  } else if (name == QLatin1String("saveas")) {
    DrawFloppy(p);
    p.setPen(QPen(red, 2.5));
    p.drawLine(QPointF(11, 18), QPointF(18, 11));
  } else if (name == QLatin1String("wallpaper")) {
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(90, 170, 240));
    p.drawRect(QRectF(2.5, 3.5, 15, 10));
    p.setBrush(green);
    p.drawPolygon(QPolygonF({QPointF(3, 13), QPointF(8, 8), QPointF(12, 12), QPointF(14, 10), QPointF(17, 13)}));
    p.setBrush(QColor(80, 80, 80));
    p.drawRect(QRectF(7.5, 14.5, 5, 3));
  } else if (name == QLatin1String("delete") || name == QLatin1String("close")) {
    p.setPen(QPen(red, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(5, 5, 15, 15);
    p.drawLine(15, 5, 5, 15);
  } else if (name == QLatin1String("copyfile")) {
    DrawPage(p, QRectF(2.5, 2.5, 10, 12));
    DrawPage(p, QRectF(7.5, 6.5, 10, 12));
  } else if (name == QLatin1String("copyall")) {
    DrawPage(p, QRectF(1.5, 1.5, 9, 11));
    DrawPage(p, QRectF(5.5, 4.5, 9, 11));
    DrawPage(p, QRectF(9.5, 7.5, 9, 11));
  } else if (name == QLatin1String("clipboard")) {
    p.setPen(QPen(QColor(90, 60, 20), 1));
    p.setBrush(QColor(190, 140, 70));
    p.drawRect(QRectF(3.5, 3.5, 13, 15));
    DrawPage(p, QRectF(5.5, 6.5, 9, 10));
    p.setBrush(QColor(120, 120, 120));
    p.drawRect(QRectF(7.5, 1.5, 5, 4));
  } else if (name == QLatin1String("print")) {
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 1.5, 9, 6));
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(QRectF(1.5, 7.5, 17, 7));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 12.5, 9, 6));
    p.setBrush(green);
    p.drawEllipse(QRectF(15, 9, 2, 2));
  } else if (name == QLatin1String("zoomin") || name == QLatin1String("zoomout")) {
    DrawMagnifier(p, name == QLatin1String("zoomin"));
  } else if (name == QLatin1String("play")) {
    p.setPen(QPen(QColor(20, 80, 30), 1));
    p.setBrush(green);
    p.drawPolygon(QPolygonF({QPointF(5, 3), QPointF(17, 10), QPointF(5, 17)}));
  } else if (name == QLatin1String("stop")) {
    p.setPen(QPen(QColor(100, 20, 20), 1));
    p.setBrush(red);
    p.drawRect(QRectF(4.5, 4.5, 11, 11));
  }
}

// Works on ARGB32, where colour is not multiplied by alpha, so grey value and opacity can be
// changed independently. Antialiased edges stay soft: at opacity 0.35 an alpha of 255 becomes 89
// and one of 128 becomes 44.
QPixmap Greyed(const QPixmap& colour, qreal opacity) {
  QImage image = colour.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int g = qGray(line[x]);
      line[x] = qRgba(g, g, g, static_cast<int>(qAlpha(line[x]) * opacity));
    }
  }
  return QPixmap::fromImage(image);
}

// Draws the glyph at whatever size and device pixel ratio the button asks for, so the icons
// stay sharp on high-resolution screens, and only when first painted.
class GlyphIconEngine : public QIconEngine {
 public:
  explicit GlyphIconEngine(QString name) : name_(std::move(name)) {}

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
    const QSize device(qRound(size.width() * scale), qRound(size.height() * scale));
    if (device.isEmpty()) return {};
    const QString key = QStringLiteral("%1x%2:%3").arg(device.width()).arg(device.height()).arg(int(mode));
    if (const auto found = cache_.constFind(key); found != cache_.constEnd()) return *found;
    QPixmap colour(device);
    colour.fill(Qt::transparent);
    {
      // Maps the grid to the pixmap: a width of 24 at ratio 1.5 is 36 device pixels, a factor of
      // 1.8. The braces end the painter before the pixmap is read or copied.
      QPainter p(&colour);
      p.scale(device.width() / qreal(kSize), device.height() / qreal(kSize));
      DrawGlyph(p, name_);
    }
    // Grey normally, in colour under the mouse, faded when disabled.
    QPixmap result = mode == QIcon::Active ? colour : Greyed(colour, mode == QIcon::Disabled ? 0.35 : 1.0);
    result.setDevicePixelRatio(scale);
    cache_.insert(key, result);
    return result;
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  // The clone takes over only the name and starts with an empty cache.
  QIconEngine* clone() const override { return new GlyphIconEngine(name_); }

 private:
  QString name_;
  QHash<QString, QPixmap> cache_;
};

}  // namespace

// QIcon takes ownership of the engine and deletes it.
QIcon ToolbarIcon(const QString& name) { return QIcon(new GlyphIconEngine(name)); }

}  // namespace vistrel
