// Vistrel - picture viewer and organiser.
#pragma once

#include <QList>
#include <QPushButton>
#include <cstdint>

class QFrame;

namespace vistrel::thumbs {

class ThumbsPrompts;

// A button showing a colour; clicking it drops down a palette of twenty colours (four to a row)
// and an "&Other" button that opens the colour dialog for any colour.
class EffectColorButton : public QPushButton {
 public:
  EffectColorButton(const QString& caption, ThumbsPrompts& prompts, QWidget* parent = nullptr);

  // The colour as 0x00BBGGRR.
  std::uint32_t color() const { return color_; }
  void setColor(std::uint32_t color);
  // The drop-down palette (a pop-up window, hidden while closed).
  QFrame* palettePopup() const { return popup_; }
  const QList<QColor>& customColors() const { return custom_colors_; }

  static QColor ToQColor(std::uint32_t color);
  static std::uint32_t FromQColor(const QColor& color);

 private:
  void showPalette();
  void otherClicked();

  ThumbsPrompts& prompts_;
  std::uint32_t color_ = 0;
  QFrame* popup_ = nullptr;
  QList<QColor> custom_colors_;
};

}  // namespace vistrel::thumbs
