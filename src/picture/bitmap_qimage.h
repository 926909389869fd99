// Vistrel - picture viewer and organiser.
#pragma once

#include <QImage>

#include "formats/bitmap.h"

namespace vistrel {

// A QImage over the bitmap's own pixel buffer, without copying, for formats whose layout
// QImage shares (1, 8, 15, 16, 24, 32 bits). Painting on it changes the bitmap. The bitmap
// must outlive the image and must not be reallocated meanwhile. 4-bit bitmaps have no QImage
// layout: they get an 8-bit copy.
QImage BitmapImageView(Bitmap& bitmap);
// The read-only variant; painting on the result detaches it.
QImage BitmapImageView(const Bitmap& bitmap);

// A read-only QImage over a 32-bit bitmap whose fourth byte is straight alpha (the pixels of
// a GIF canvas or of a PNG with transparency): drawing it composes the picture over whatever
// lies beneath, in sRGB values as stored.
QImage AlphaBitmapImageView(const Bitmap& bgra);

// Converts any QImage into a 24-bit bitmap (alpha composed over white).
Bitmap BitmapFromQImage(const QImage& image);

}  // namespace vistrel
