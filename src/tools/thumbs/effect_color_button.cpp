// Vistrel - picture viewer and organiser.
#include "tools/thumbs/effect_color_button.h"

#include <QFrame>
#include <QGridLayout>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include "tools/thumbs/thumb_options.h"
#include "tools/thumbs/thumbs_prompts.h"

namespace vistrel::thumbs {

namespace {

// Shows a colour on a button and lets the user replace it from a drop-down palette or a colour
// dialog. The colour is kept as an integer with red in the low byte and turned into a QColor only
// for painting and for the dialog. Both ways of choosing hide the popup first and end in setColor,
// which stores the value and redraws the icon. The popup is built once, in the constructor; a
// click only places and shows it.
QIcon Swatch(const QColor& color, const QSize& size) {
  QPixmap pixmap(size);
  pixmap.fill(color);
  QPainter painter(&pixmap);
  painter.setPen(Qt::gray);
  // The outline falls one pixel past the given width and height, so without the subtraction the
  // right and bottom edges would lie outside the pixmap.
  painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
  painter.end();
  return QIcon(pixmap);
}

}  // namespace

// For example, 0xFF8000 gives red 0, green 128 and blue 255.
QColor EffectColorButton::ToQColor(std::uint32_t color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

// The inverse of ToQColor; alpha is dropped.
std::uint32_t EffectColorButton::FromQColor(const QColor& color) {
  return static_cast<std::uint32_t>(color.red()) | static_cast<std::uint32_t>(color.green()) << 8 |
         static_cast<std::uint32_t>(color.blue()) << 16;
}

EffectColorButton::EffectColorButton(const QString& caption, ThumbsPrompts& prompts, QWidget* parent)
    : QPushButton(caption, parent), prompts_(prompts) {
  for (int i = 0; i < 16; ++i) custom_colors_.push_back(QColor(Qt::white));

  popup_ = new QFrame(this, Qt::Popup);
  popup_->setObjectName(QStringLiteral("btnColorPalette"));
  popup_->setFrameShape(QFrame::Panel);
  popup_->setFrameShadow(QFrame::Raised);
  auto* layout = new QVBoxLayout(popup_);
  layout->setContentsMargins(3, 3, 3, 3);
  auto* grid = new QGridLayout;
  grid->setSpacing(2);
  for (std::size_t i = 0; i < kEffectPalette.size(); ++i) {
    auto* swatch = new QToolButton(popup_);
    swatch->setObjectName(QStringLiteral("btnColor%1").arg(i));
    swatch->setAutoRaise(true);
    swatch->setIconSize(QSize(16, 16));
    swatch->setIcon(Swatch(ToQColor(kEffectPalette[i]), QSize(16, 16)));
    // The digits are in the stored order, blue first, so pure red reads 0x0000FF. Only the digits
    // are upper-cased, which keeps the "x" small.
    swatch->setToolTip(QStringLiteral("0x") + QStringLiteral("%1").arg(kEffectPalette[i], 6, 16, QLatin1Char('0')).toUpper());
    // Four to a row: index 6 lands in row 1, column 2.
    grid->addWidget(swatch, static_cast<int>(i / 4), static_cast<int>(i % 4));
    connect(swatch, &QToolButton::clicked, this, [this, c = kEffectPalette[i]] {
      popup_->hide();
      setColor(c);
    });
  }
  layout->addLayout(grid);
  auto* other = new QPushButton(QStringLiteral("&Other"), popup_);
  other->setObjectName(QStringLiteral("btnColorOther"));
  layout->addWidget(other);
  connect(other, &QPushButton::clicked, this, [this] { otherClicked(); });
  connect(this, &QPushButton::clicked, this, [this] { showPalette(); });
  setColor(0);
}

void EffectColorButton::setColor(std::uint32_t color) {
  // The top byte is cleared, so color() never exceeds 0xFFFFFF.
  color_ = color & 0xFFFFFF;
  setIcon(Swatch(ToQColor(color_), QSize(24, 12)));
  setIconSize(QSize(24, 12));
}

void EffectColorButton::showPalette() {
  popup_->adjustSize();
  // A popup is a window of its own, placed in screen coordinates, so the button's lower left
  // corner has to be mapped.
  popup_->move(mapToGlobal(QPoint(0, height())));
  popup_->show();
}

void EffectColorButton::otherClicked() {
  popup_->hide();
  // No answer from the prompt leaves the colour unchanged.
  if (const auto chosen = prompts_.chooseColor(window(), ToQColor(color_), custom_colors_)) setColor(FromQColor(*chosen));
}

}  // namespace vistrel::thumbs
