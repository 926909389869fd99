// Vistrel - picture viewer and organiser.
// Shared by the vector fuzzers: a GUI application for fonts, and drawing a graphic small.
#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>

#include "picture/graphic.h"

namespace vistrel::fuzz {

inline void StartGui() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

// Draws into a small canvas: playback runs every record whatever the picture's own size.
inline void DrawSmall(const Graphic& graphic) {
  QImage canvas(64, 48, QImage::Format_RGB888);
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  graphic.draw(painter, QRectF(0, 0, 64, 48));
}

}  // namespace vistrel::fuzz
