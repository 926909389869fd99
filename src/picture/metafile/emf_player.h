// Vistrel - picture viewer and organiser.
#pragma once

#include <QRectF>
#include <QSize>
#include <cstdint>
#include <span>

#include "formats/metafile/emf_file.h"

class QPainter;

namespace vistrel {

// The picture's frame in reference-device pixels: the header's frame (0.01 mm) converted with
// the reference device's pixels per millimetre, or the bounds when the frame is unusable.
QRectF EmfDeviceFrame(const EmfFile& file);

// The size in pixels: the device frame, rounded.
QSize EmfPixelSize(const EmfFile& file);

// Plays the records onto the painter with the device frame mapped onto `target`. A record that
// is too short for what it claims ends playback; what was drawn stays.
void PlayEmf(const EmfFile& file, std::span<const std::uint8_t> data, QPainter& painter, const QRectF& target);

}  // namespace vistrel
