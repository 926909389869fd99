// Vistrel - picture viewer and organiser.
#include "picture/picture_transforms.h"

#include <string>

#include "formats/gif.h"
#include "picture/gif_graphic.h"
#include "picture/frames_graphic.h"
#include "picture/network_graphic.h"
#include "picture/raster_graphic.h"
#include "picture/render.h"
#include "formats/transform/flip.h"
#include "formats/transform/invert.h"
#include "formats/transform/resample.h"
#include "formats/transform/rotate.h"
#include "util/error.h"

namespace vistrel {

namespace {

std::string CannotAssign(GraphicKind from, GraphicKind to) {
  return std::string("Cannot assign a ") + GraphicKindDescription(from) + " to a " + GraphicKindDescription(to);
}

// The picture's graphic, kept of its kind, holding new pixels. A GIF image takes them through
// the GIF colour reduction and a network graphic becomes a still; the raster kinds held by
// RasterGraphic take them as they are (a JPEG image forgets its file bytes, so it is encoded again
// when saved). Kinds that cannot take a bitmap throw and leave the graphic untouched; a graphic
// class for another kind plugs in here.
std::unique_ptr<Graphic> WithPixels(const Graphic& graphic, Bitmap pixels) {
  const GraphicKind kind = graphic.kind();
  switch (kind) {
    case GraphicKind::Gif:
      return std::make_unique<GifGraphic>(GifFromBitmap(pixels));
    case GraphicKind::WebP:
    case GraphicKind::Avif:
    case GraphicKind::Heif:
    case GraphicKind::Jxl: {
      std::vector<RasterFrame> frames;
      frames.push_back({std::move(pixels), 0});
      return std::make_unique<FramesGraphic>(kind, std::move(frames));
    }
    case GraphicKind::Png: {
      std::vector<MngFrame> frames;
      frames.push_back({std::move(pixels), 0});
      return std::make_unique<NetworkGraphic>(std::move(frames));
    }
    case GraphicKind::Bitmap:
    case GraphicKind::Jpeg:
    case GraphicKind::Raw:
    case GraphicKind::Dib:
    case GraphicKind::Wbmp: {
      std::unique_ptr<Graphic> copy = graphic.clone();
      Bitmap* target = copy->mutableBitmap();
      if (target == nullptr) break;
      *target = std::move(pixels);
      return copy;
    }
    case GraphicKind::Dxf:
      throw Error(ErrorCode::Unsupported, "TDxf.Assign can only assign from other TDxf's");
    case GraphicKind::Icon:
    case GraphicKind::Metafile:
    case GraphicKind::Targa:
      break;
  }
  throw Error(ErrorCode::Unsupported, CannotAssign(GraphicKind::Bitmap, kind));
}

}  // namespace

const char* GraphicKindDescription(GraphicKind kind) {
  switch (kind) {
    case GraphicKind::Bitmap: return "bitmap";
    case GraphicKind::Icon: return "icon";
    case GraphicKind::Metafile: return "metafile";
    case GraphicKind::Jpeg: return "JPEG image";
    case GraphicKind::Gif: return "GIF image";
    case GraphicKind::Png: return "network graphic";
    case GraphicKind::WebP: return "WebP image";
    case GraphicKind::Avif: return "AVIF image";
    case GraphicKind::Heif: return "HEIF image";
    case GraphicKind::Jxl: return "JPEG XL image";
    case GraphicKind::Raw: return "camera RAW image";
    case GraphicKind::Targa: return "Targa image";
    case GraphicKind::Dib: return "DIB image";
    case GraphicKind::Wbmp: return "WBMP image";
    case GraphicKind::Dxf: return "DXF drawing";
  }
  return "graphic";
}

void FlipPicture(Picture& picture, FlipDirection direction) {
  if (!picture.hasGraphic()) return;
  const Bitmap rendered = RenderToBitmap24(*picture.graphic());
  Bitmap flipped;
  const bool vertical = direction == FlipDirection::Vertical;
  if (!FlipBitmap(rendered, flipped, vertical, !vertical))
    throw Error(ErrorCode::Unsupported, "The picture cannot be flipped");
  picture.assignBitmap(std::move(flipped));
}

void RotatePicture(Picture& picture, int angle) {
  if (!picture.hasGraphic()) return;
  const Bitmap rendered = RenderToBitmap24(*picture.graphic());
  Bitmap rotated;
  RotateBitmap(rendered, rotated, angle, kWhiteColor, rendered.width() / 2, rendered.height() / 2);
  // The new graphic is complete before it replaces the old one, so a refusal changes nothing.
  picture.setGraphic(WithPixels(*picture.graphic(), std::move(rotated)));
}

void InvertPicture(Picture& picture) {
  if (!picture.hasGraphic()) return;
  Bitmap pixels = RenderToBitmap24(*picture.graphic());
  InvertBitmap(pixels);
  picture.assignBitmap(std::move(pixels));
}

Bitmap PictureToResizeSource(const Picture& picture) {
  const Graphic* graphic = picture.graphic();
  if (graphic == nullptr) throw Error(ErrorCode::InvalidArgument, "There is no picture to resize");
  if (graphic->bitmap() == nullptr) throw Error(ErrorCode::Unsupported, CannotAssign(graphic->kind(), GraphicKind::Bitmap));
  // An animation gives its first frame, as when it is saved in another format.
  Bitmap still = StillBitmap(*graphic);
  if (still.format() == PixelFormat::k24) return still;
  return still.toRgb24();
}

void ResamplePicture(const Picture& picture, Bitmap& destination, int new_width, int new_height, ResampleFilter filter,
                     float support) {
  // A still picture held as 24-bit pixels is read where it lies: no copy of a large picture.
  const Graphic* graphic = picture.graphic();
  const Bitmap* pixels = graphic ? graphic->bitmap() : nullptr;
  if (pixels && pixels->format() == PixelFormat::k24 && graphic->frameCount() <= 1 && pixels != &destination) {
    ResampleBitmap(*pixels, destination, new_width, new_height, filter, support);
    return;
  }
  const Bitmap source = PictureToResizeSource(picture);
  ResampleBitmap(source, destination, new_width, new_height, filter, support);
}

}  // namespace vistrel
