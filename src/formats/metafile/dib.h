// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <span>

#include "formats/bitmap.h"

namespace vistrel {

// Decodes a device-independent bitmap held in a metafile record: the info header with its
// colour table, and the pixel bits apart from it (EMF keeps them at separate offsets).
// Throws Error when the header and bits do not form a valid bitmap.
Bitmap DecodeDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits);

// Decodes a packed DIB (info header, colour table and bits one after the other), as WMF stores it.
Bitmap DecodePackedDib(std::span<const std::uint8_t> packed);

}  // namespace vistrel
