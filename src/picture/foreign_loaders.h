// Vistrel - picture viewer and organiser.
// Graphics of the formats read through outside libraries (src/formats/foreign).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "picture/graphic.h"

namespace vistrel {

// A TIFF through libtiff: the first page as a bitmap (transparency composed over white, as the
// own reader's bitmaps are opaque too), with the file's page count.
std::unique_ptr<Graphic> LoadLibtiffGraphic(std::span<const std::uint8_t> bytes);

}  // namespace vistrel
