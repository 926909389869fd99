// Vistrel - picture viewer and organiser.
// Graphics of the formats read through outside libraries (src/formats/foreign).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "formats/decode_options.h"
#include "picture/graphic.h"

namespace vistrel {

// A TIFF through libtiff: the first page as a bitmap (transparency composed over white, as the
// own reader's bitmaps are opaque too), with the file's page count.
std::unique_ptr<Graphic> LoadLibtiffGraphic(std::span<const std::uint8_t> bytes, const DecodeOptions& options = {});

// A WebP still or animation (frames, delays and loop count of the file).
std::unique_ptr<Graphic> LoadWebpGraphic(std::vector<std::uint8_t> bytes, const DecodeOptions& options = {});
// An AVIF picture, or an image sequence as an animation that plays for ever.
std::unique_ptr<Graphic> LoadAvifGraphic(std::vector<std::uint8_t> bytes, const DecodeOptions& options = {});
// The primary image of a HEIF or HEIC file.
std::unique_ptr<Graphic> LoadHeifGraphic(std::vector<std::uint8_t> bytes, const DecodeOptions& options = {});
// A JPEG XL still or animation (frames, durations and loop count of the file), turned as the file
// says unless the options keep the stored orientation.
std::unique_ptr<Graphic> LoadJxlGraphic(std::vector<std::uint8_t> bytes, const DecodeOptions& options = {});
// A camera RAW file's developed picture (LibRaw turns it as the camera was held). Its reduced
// decode is the embedded preview, so the first paint shows that while the picture develops.
std::unique_ptr<Graphic> LoadRawGraphic(std::vector<std::uint8_t> bytes, const DecodeOptions& options = {});

// The cheap forms of a kind's decode that the first paint and the thumbnails use: the picture's
// size as shown from the start of the file, and a decode to about max_width x max_height (proportions
// kept, never larger than the picture; 24 bits, transparency over white).
struct ReducedDecoder {
  bool (*header_size)(std::span<const std::uint8_t> head, const DecodeOptions& options, int& width, int& height);
  Bitmap (*decode)(std::span<const std::uint8_t> bytes, int max_width, int max_height, const DecodeOptions& options);
};
// Null for kinds without one.
const ReducedDecoder* ReducedDecoderFor(GraphicKind kind);

}  // namespace vistrel
