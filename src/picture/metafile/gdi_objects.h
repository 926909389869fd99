// Vistrel - picture viewer and organiser.
// The GDI drawing objects and device-context state that metafile records manipulate.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QTransform>
#include <cstdint>
#include <variant>
#include <vector>

namespace vistrel::gdi {

// Record values of the Windows graphics interface that the player acts on.
enum PenStyle { kPsSolid = 0, kPsDash = 1, kPsDot = 2, kPsDashDot = 3, kPsDashDotDot = 4, kPsNull = 5 };
enum BrushStyle { kBsSolid = 0, kBsNull = 1, kBsHatched = 2, kBsPattern = 3, kBsDibPattern = 5 };
enum BkMode { kTransparent = 1, kOpaque = 2 };
enum PolyFillMode { kAlternate = 1, kWinding = 2 };
enum MapMode { kMmText = 1, kMmLoMetric, kMmHiMetric, kMmLoEnglish, kMmHiEnglish, kMmTwips, kMmIsotropic, kMmAnisotropic };
enum TextAlign : std::uint32_t {
  kTaUpdateCp = 1, kTaRight = 2, kTaCenter = 6, kTaBottom = 8, kTaBaseline = 24,
};
enum Rop2 {
  kR2Black = 1, kR2NotMergePen, kR2MaskNotPen, kR2NotCopyPen, kR2MaskPenNot, kR2Not, kR2XorPen, kR2NotMaskPen,
  kR2MaskPen, kR2NotXorPen, kR2Nop, kR2MergeNotPen, kR2CopyPen, kR2MergePenNot, kR2MergePen, kR2White,
};
enum RegionMode { kRgnAnd = 1, kRgnOr = 2, kRgnXor = 3, kRgnDiff = 4, kRgnCopy = 5 };

// A colour as stored in a COLORREF: 0x00BBGGRR.
inline QColor ColorFromRef(std::uint32_t ref) {
  return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF), static_cast<int>((ref >> 16) & 0xFF));
}

struct Pen {
  std::uint32_t style = kPsSolid;  // style in the low bits, end cap and join above
  double width = 0;                // logical units; 0 draws one device pixel wide
  QColor color = Qt::black;
};

struct Brush {
  std::uint32_t style = kBsSolid;
  QColor color = Qt::white;
  std::uint32_t hatch = 0;
  QImage pattern;
};

struct Font {
  double height = 0;  // logical units: negative is the character height, positive the cell height
  double width = 0;
  int escapement = 0;  // tenths of degrees, counter-clockwise
  int weight = 400;
  bool italic = false, underline = false, strikeout = false;
  QString face;
};

// A WMF region object: its rectangles in logical units.
struct Region {
  std::vector<QRect> rects;
};

// Palettes and pattern brushes of old kinds take object slots too; their content is not used.
struct OtherObject {};

using Object = std::variant<std::monostate, Pen, Brush, Font, Region, OtherObject>;

// Everything SaveDC keeps.
struct DcState {
  Pen pen;
  Brush brush;
  Font font;
  QColor text_color = Qt::black;
  QColor bk_color = Qt::white;
  int bk_mode = kOpaque;
  std::uint32_t text_align = 0;
  int poly_fill_mode = kAlternate;
  bool arc_clockwise = false;  // arcs, chords and pies run counter-clockwise unless set
  int rop2 = kR2CopyPen;
  int map_mode = kMmText;
  QPointF window_org, window_ext{1, 1}, viewport_org, viewport_ext{1, 1};
  QTransform world;
  QPointF position;  // current position, logical units
  bool clipped = false;
  QPainterPath clip;  // device units
};

}  // namespace vistrel::gdi
