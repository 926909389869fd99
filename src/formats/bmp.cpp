// Vistrel - picture viewer and organiser.
#include "formats/bmp.h"

#include "util/error.h"

namespace vistrel {

Bitmap ReadBmp(std::span<const std::uint8_t>) { throw Error(ErrorCode::Unsupported, "BMP reader pending"); }
std::vector<std::uint8_t> WriteBmp(const Bitmap&) { throw Error(ErrorCode::Unsupported, "BMP writer pending"); }

}  // namespace vistrel
