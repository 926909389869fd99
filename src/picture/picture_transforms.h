// Vistrel - picture viewer and organiser.
// The Image menu's commands on a whole picture: what each does to the picture's kind.
#pragma once

#include "formats/bitmap.h"
#include "formats/transform/resample_filters.h"
#include "picture/picture.h"

namespace vistrel {

enum class FlipDirection { Horizontal, Vertical };

// Renders the picture, mirrors it and leaves the picture holding a plain bitmap.
// A picture without a graphic is left as it is.
void FlipPicture(Picture& picture, FlipDirection direction);

// Renders the picture, turns it clockwise by `angle` degrees about (width / 2, height / 2) on
// white, and gives the pixels back to the picture's own graphic, which keeps its kind:
//  - bitmap, network graphic, DIB and WBMP images take the pixels;
//  - a JPEG image takes them and forgets its file bytes, so it is encoded again when saved;
//  - a GIF image becomes one image of them in the 216-colour GIF palette;
//  - a network graphic (also an MNG animation) becomes a still of them;
//  - icon, metafile, Targa image and DXF drawing cannot take a bitmap: Error is thrown.
// On any failure the picture keeps its previous content. Errors from the rotation itself
// ("Invalid Pixelformat", "Bad dimension") pass through.
void RotatePicture(Picture& picture, int angle);

// Renders the picture, inverts every colour and leaves the picture holding a plain bitmap.
void InvertPicture(Picture& picture);

// The picture as a 24-bit bitmap for the resize dialog. Raster kinds give their pixels (the
// first frame of an animation); a kind without pixels of its own (icon, metafile, DXF drawing)
// cannot be assigned to a bitmap: Error "Cannot assign a <kind> to a bitmap". A picture without
// a graphic throws too.
Bitmap PictureToResizeSource(const Picture& picture);

// ResampleBitmap of PictureToResizeSource(picture), without copying pixels the picture already
// holds in 24 bits.
void ResamplePicture(const Picture& picture, Bitmap& destination, int new_width, int new_height, ResampleFilter filter,
                     float support);

// The name of a graphic kind as the conversion messages print it ("metafile", "JPEG image").
const char* GraphicKindDescription(GraphicKind kind);

}  // namespace vistrel
