// Vistrel - picture viewer and organiser.
#pragma once

#include <QRectF>
#include <cstdint>
#include <span>

#include "formats/metafile/wmf_file.h"

class QPainter;

namespace vistrel {

// The area a WMF draws, in its logical units: the placeable header's box, or else the window
// its records set. Empty when neither is known.
QRectF WmfFrame(const WmfFile& file, std::span<const std::uint8_t> data);

// The size in pixels: the placeable box at its units per inch shown at 96 pixels per inch, or
// the window extents. Zero when the file gives no size.
QSize WmfPixelSize(const WmfFile& file, std::span<const std::uint8_t> data);

// Plays the records onto the painter with the frame mapped onto `target`. A record that is too
// short for what it claims ends playback; what was drawn stays.
void PlayWmf(const WmfFile& file, std::span<const std::uint8_t> data, QPainter& painter, const QRectF& target);

}  // namespace vistrel
