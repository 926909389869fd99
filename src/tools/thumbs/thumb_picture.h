// Vistrel - picture viewer and organiser.
// One file's picture as the thumbnail run loads it and draws it scaled, as often as a style asks.
#pragma once

#include <QImage>
#include <functional>
#include <memory>
#include <string>

#include "picture/graphic.h"
#include "picture/picture_format_registry.h"
#include "tools/thumbs/thumb_effects.h"
#include "tools/thumbs/thumb_options.h"

namespace vistrel::thumbs {

class ThumbPicture {
 public:
  // Loads a file with the reader of its registry entry (null: no reader for the extension, which
  // fails). A JPEG file is decoded at the smallest DCT scale whose output still covers
  // `wanted(width, height)`, unless `full_jpeg` asks for the full-size decode. Photos come
  // upright (sizes too) and in sRGB, as `decode` says.
  // Throws Error when the file cannot be read or the picture has no size.
  static ThumbPicture Load(const std::string& path, const PictureFormatEntry* entry,
                           const std::function<ThumbSize(int, int)>& wanted, bool full_jpeg = false,
                           const DecodeOptions& decode = {});

  // The picture's own size (for a scaled JPEG, the size the file announces).
  int width() const { return width_; }
  int height() const { return height_; }
  // Vector pictures (metafiles, drawings) draw with fonts, so they stay on the calling thread.
  bool isVector() const { return source_.isNull(); }

  // Draws the picture scaled into the rectangle of a 24-bit bitmap, over what is there
  // (transparent parts let it show). Raster pictures are scaled by area averaging.
  void drawInto(Bitmap& target, const ThumbRect& rect);

  // The picture scaled to fit a box, aspect ratio kept, on white: the dialog's preview.
  Bitmap fitted(int box_width, int box_height);

 private:
  ThumbPicture(std::unique_ptr<Graphic> graphic, int width, int height);
  const QImage& scaledTo(int width, int height);

  std::unique_ptr<Graphic> graphic_;
  int width_ = 0;
  int height_ = 0;
  QImage source_;  // raster pictures: 32-bit (premultiplied when it has transparency)
  QImage scaled_;  // the last scaled copy, reused when a style draws at the same size again
};

}  // namespace vistrel::thumbs
