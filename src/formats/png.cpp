// Vistrel - picture viewer and organiser.
#include "formats/png.h"

#include <png.h>

#include <cstring>
#include <string>

#include "util/error.h"

namespace vistrel {

bool HasPngSignature(std::span<const std::uint8_t> data) {
  return data.size() >= 8 && std::memcmp(data.data(), kPngSignature, 8) == 0;
}

Bitmap DecodePng(std::span<const std::uint8_t> data) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
    throw Error(ErrorCode::Codec, std::string("PNG error: ") + image.message);
  struct Guard {
    png_image* image;
    ~Guard() { png_image_free(image); }
  } guard{&image};
  image.format = PNG_FORMAT_BGR;
  // Checked against the pixel limit before anything is allocated.
  Bitmap bitmap(static_cast<int>(image.width), static_cast<int>(image.height), PixelFormat::k24);
  const png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, bitmap.data(), static_cast<png_int_32>(bitmap.stride()), nullptr))
    throw Error(ErrorCode::Codec, std::string("PNG error: ") + image.message);
  return bitmap;
}

}  // namespace vistrel
