// Vistrel - picture viewer and organiser.
#include "formats/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "util/error.h"

namespace vistrel {

namespace {

// Indexed data held for all frames together; beyond this a file is refused as absurd.
constexpr std::uint64_t kMaxTotalFramePixels = kMaxBitmapPixels;
// Start row and step of the four interlace passes. With 10 rows the file holds 0, 8, then 4, then
// 2, 6, then 1, 3, 5, 7, 9, so each row comes exactly once.
constexpr int kInterlaceOffsets[] = {0, 4, 2, 1};
constexpr int kInterlaceSteps[] = {8, 8, 4, 2};

// Handed to giflib as UserData, so it must outlive the open file. The position never passes the
// end of the data.
struct MemoryReader {
  std::span<const std::uint8_t> data;
  std::size_t position = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int size) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  const std::size_t left = reader->data.size() - reader->position;
  // A negative size counts as 0, and near the end only what is left is copied. giflib takes the
  // short count as a failed read, which ThrowGifError then reports as Truncated.
  const std::size_t n = std::min(left, static_cast<std::size_t>(std::max(size, 0)));
  std::memcpy(buffer, reader->data.data() + reader->position, n);
  reader->position += n;
  return static_cast<int>(n);
}

// Appends to the vector that EncodeGif passed as UserData. Returning the full size tells giflib
// that the write succeeded.
int WriteToMemory(GifFileType* gif, const GifByteType* buffer, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), buffer, buffer + size);
  return size;
}

// Only a failed read counts as Truncated; the other codes become Corrupt. GifErrorString returns
// null for a code it does not know, hence the fallback text.
[[noreturn]] void ThrowGifError(int code) {
  const char* text = GifErrorString(code);
  const ErrorCode kind = code == D_GIF_ERR_READ_FAILED ? ErrorCode::Truncated : ErrorCode::Corrupt;
  throw Error(kind, std::string("GIF error: ") + (text ? text : "unknown error"));
}

struct GifReadCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
struct ColorMapFree {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColorMapPtr = std::unique_ptr<ColorMapObject, ColorMapFree>;

// A missing map gives an empty palette, which paletteIn takes as the sign to use the global one.
std::vector<PaletteColor> PaletteFrom(const ColorMapObject* map) {
  std::vector<PaletteColor> palette;
  if (!map) return palette;
  for (int i = 0; i < map->ColorCount; ++i)
    palette.push_back({map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0});
  return palette;
}

// Control settings go into the pending frame, since they precede the image they apply to, and the
// loop count goes into the image. Other extensions are read through and dropped.
void ReadExtension(GifFileType* gif, GifImage& image, GifFrame& pending) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) ThrowGifError(gif->Error);
  bool netscape = false;
  if (block && code == GRAPHICS_EXT_FUNC_CODE) {
    GraphicsControlBlock gcb;
    // block[0] is the length of the sub-block and its data starts at block + 1. The conversion
    // fails when that length is not 4.
    if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_ERROR) ThrowGifError(D_GIF_ERR_WRONG_RECORD);
    pending.has_control = true;
    pending.delay_cs = gcb.DelayTime;
    // The field has three bits, so a file can hold 4 to 7. These become Unspecified, which keeps
    // values without an enumerator out of GifDisposal.
    pending.disposal = gcb.DisposalMode >= 0 && gcb.DisposalMode <= 3 ? static_cast<GifDisposal>(gcb.DisposalMode)
                                                                       : GifDisposal::Unspecified;
    // giflib gives -1 here when the transparency flag is not set, the same value GifFrame uses for
    // no transparent colour.
    pending.transparent_index = gcb.TransparentColor;
  } else if (block && code == APPLICATION_EXT_FUNC_CODE && block[0] == 11 &&
             std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0) {
    netscape = true;
  }
  // The sub-blocks have to be read up to the end even when they are not wanted, or the next record
  // type would be read from the middle of the extension.
  while (block) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) ThrowGifError(gif->Error);
    // The sub-block has a length of at least 3, the id 1 and the count with its low byte first:
    // the bytes 3, 1, 44, 1 give 44 + 256 = 300.
    if (netscape && block && block[0] >= 3 && block[1] == 1) image.loop_count = block[2] | (block[3] << 8);
  }
}

// Takes the frame with its control settings already filled in and adds the rectangle, palette and
// pixels. It joins the image only after all checks have passed, so image.frames holds complete
// frames only.
void ReadFrame(GifFileType* gif, GifImage& image, GifFrame frame, std::uint64_t& total_pixels) {
  if (DGifGetImageDesc(gif) == GIF_ERROR) ThrowGifError(gif->Error);
  const GifImageDesc& desc = gif->Image;
  // GifComposer draws and clears without clipping and relies on this check. The four values are
  // 16-bit in the file, so the sums cannot overflow.
  if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0 ||
      desc.Left + desc.Width > image.screen_width || desc.Top + desc.Height > image.screen_height)
    throw Error(ErrorCode::Corrupt, "GIF error: frame " + std::to_string(image.frames.size() + 1) +
                                        " lies outside the logical screen");
  // The total runs over all frames and is tested before this frame's memory is allocated, so many
  // frames of moderate size are stopped as well as one huge frame.
  total_pixels += static_cast<std::uint64_t>(desc.Width) * static_cast<std::uint64_t>(desc.Height);
  if (total_pixels > kMaxTotalFramePixels) throw Error(ErrorCode::TooLarge, "GIF error: the frames are too large");
  frame.left = desc.Left;
  frame.top = desc.Top;
  frame.width = desc.Width;
  frame.height = desc.Height;
  frame.local_palette = PaletteFrom(desc.ColorMap);
  // paletteIn looks at the local palette, so that has to be set first.
  const std::size_t colours = frame.paletteIn(image).size();
  if (colours == 0) throw Error(ErrorCode::Corrupt, "GIF error: frame without a colour table");
  frame.indexes.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
  auto read_row = [&](int y) {
    GifPixelType* row = frame.indexes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width);
    if (DGifGetLine(gif, row, frame.width) == GIF_ERROR) ThrowGifError(gif->Error);
  };
  // Interlaced rows arrive in pass order but are stored at their real height, so later code need
  // not know about interlacing.
  if (desc.Interlace) {
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kInterlaceOffsets[pass]; y < frame.height; y += kInterlaceSteps[pass]) read_row(y);
  } else {
    for (int y = 0; y < frame.height; ++y) read_row(y);
  }
  // With a palette of 4 colours an index of 4 is refused. The transparent index gets no exception.
  for (std::uint8_t index : frame.indexes)
    if (index >= colours) throw Error(ErrorCode::Corrupt, "GIF error: pixel colour index outside the palette");
  image.frames.push_back(std::move(frame));
}

// An empty palette gives null, which giflib writes as no colour table. GIF tables hold a power of
// two of colours, so 5 colours are padded with black to 8 and a single one to 2; 257 would need
// 512 and are refused.
ColorMapPtr MakeColorMap(const std::vector<PaletteColor>& palette) {
  if (palette.empty()) return nullptr;
  std::size_t count = 2;
  while (count < palette.size()) count *= 2;
  if (count > 256) throw Error(ErrorCode::InvalidArgument, "GIF palettes hold at most 256 colours");
  std::vector<GifColorType> colours(count, GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < palette.size(); ++i)
    colours[i] = GifColorType{palette[i].red, palette[i].green, palette[i].blue};
  ColorMapPtr map(GifMakeMapObject(static_cast<int>(count), colours.data()));
  if (!map) throw Error(ErrorCode::Codec, "GIF error: cannot build a colour map");
  return map;
}

void CheckWrite(GifFileType* gif, int rc) {
  if (rc == GIF_ERROR) {
    const char* text = GifErrorString(gif->Error);
    throw Error(ErrorCode::Codec, std::string("GIF error: ") + (text ? text : "write failed"));
  }
}

// Used twice, for the control block in WriteFrames and for the version in EncodeGif, so the two
// agree. A transparent index of 0 is a real index and counts.
bool NeedsControl(const GifFrame& frame) {
  return frame.has_control || frame.delay_cs != 0 || frame.disposal != GifDisposal::Unspecified ||
         frame.transparent_index >= 0;
}

void WriteFrames(GifFileType* gif, const GifImage& image) {
  ColorMapPtr global = MakeColorMap(image.global_palette);
  CheckWrite(gif, EGifPutScreenDesc(gif, image.screen_width, image.screen_height,
                                    std::clamp(image.colour_resolution, 1, 8), image.background_index, global.get()));
  // The counterpart of ReadExtension, with the low byte first: 300 is written as 1, 44, 1. A count
  // of 0 is written too, since it means forever; only a negative one leaves the extension out.
  if (image.loop_count >= 0) {
    const std::uint8_t loop[3] = {1, static_cast<std::uint8_t>(image.loop_count & 0xFF),
                                  static_cast<std::uint8_t>((image.loop_count >> 8) & 0xFF)};
    CheckWrite(gif, EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE));
    CheckWrite(gif, EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"));
    CheckWrite(gif, EGifPutExtensionBlock(gif, 3, loop));
    CheckWrite(gif, EGifPutExtensionTrailer(gif));
  }
  for (const GifFrame& frame : image.frames) {
    // An image may have been built by hand and not by DecodeGif, so the rectangle is checked
    // again. The size of indexes matters because the rows below are read from it without further
    // tests.
    if (frame.width <= 0 || frame.height <= 0 || frame.left < 0 || frame.top < 0 ||
        frame.left + frame.width > image.screen_width || frame.top + frame.height > image.screen_height ||
        frame.indexes.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height))
      throw Error(ErrorCode::InvalidArgument, "GIF error: frame does not fit the logical screen");
    if (frame.paletteIn(image).empty()) throw Error(ErrorCode::InvalidArgument, "GIF error: frame without a palette");
    // The control block has to come just before the image descriptor it applies to.
    if (NeedsControl(frame)) {
      GraphicsControlBlock gcb{};
      gcb.DisposalMode = static_cast<int>(frame.disposal);
      gcb.UserInputFlag = false;
      gcb.DelayTime = frame.delay_cs;
      gcb.TransparentColor = frame.transparent_index;
      GifByteType block[4];
      const std::size_t length = EGifGCBToExtension(&gcb, block);
      CheckWrite(gif, EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block));
    }
    ColorMapPtr local = MakeColorMap(frame.local_palette);
    // The false turns interlacing off, so the rows can be written from top to bottom.
    CheckWrite(gif, EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, false, local.get()));
    std::vector<GifPixelType> row(static_cast<std::size_t>(frame.width));
    for (int y = 0; y < frame.height; ++y) {
      const auto* source = frame.indexes.data() + static_cast<std::size_t>(y) * row.size();
      // EGifPutLine takes a writable row and may alter it, while the image is const, so each row
      // goes through a copy.
      std::copy(source, source + row.size(), row.begin());
      CheckWrite(gif, EGifPutLine(gif, row.data(), frame.width));
    }
  }
}

}  // namespace

// Returns a reference into the frame or the image, so it is valid only while both stay alive and
// unchanged.
const std::vector<PaletteColor>& GifFrame::paletteIn(const GifImage& image) const {
  return local_palette.empty() ? image.global_palette : local_palette;
}

GifImage DecodeGif(std::span<const std::uint8_t> data) {
  MemoryReader reader{data};
  int error = 0;
  // The reader is declared before this handle and so is destroyed after it.
  std::unique_ptr<GifFileType, GifReadCloser> gif(DGifOpen(&reader, ReadFromMemory, &error));
  if (!gif) ThrowGifError(error);
  GifImage image;
  image.screen_width = gif->SWidth;
  image.screen_height = gif->SHeight;
  if (image.screen_width <= 0 || image.screen_height <= 0)
    throw Error(ErrorCode::Corrupt, "GIF error: the logical screen has no size");
  // Called for its check alone; the result is dropped. 32 bits is the depth of the canvas
  // GifComposer makes for this screen.
  CheckedPixelBufferSize(image.screen_width, image.screen_height, 32);
  image.colour_resolution = gif->SColorResolution;
  image.background_index = gif->SBackGroundColor;
  image.global_palette = PaletteFrom(gif->SColorMap);

  std::uint64_t total_pixels = 0;
  // Collects the control settings until the next image record takes them. It is then replaced by a
  // fresh frame, so a delay or transparent index applies to one image only and the next starts
  // from the defaults.
  GifFrame pending;
  GifRecordType type = UNDEFINED_RECORD_TYPE;
  do {
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) ThrowGifError(gif->Error);
    if (type == IMAGE_DESC_RECORD_TYPE) {
      ReadFrame(gif.get(), image, std::move(pending), total_pixels);
      pending = GifFrame{};
    } else if (type == EXTENSION_RECORD_TYPE) {
      ReadExtension(gif.get(), image, pending);
    }
  } while (type != TERMINATE_RECORD_TYPE);
  if (image.frames.empty()) throw Error(ErrorCode::Corrupt, "GIF error: the file holds no image");
  return image;
}

std::vector<std::uint8_t> EncodeGif(const GifImage& image) {
  // GIF stores the screen size in 16-bit fields, so 65535 is the largest side.
  if (image.frames.empty() || image.screen_width <= 0 || image.screen_height <= 0 ||
      image.screen_width > 0xFFFF || image.screen_height > 0xFFFF)
    throw Error(ErrorCode::InvalidArgument, "GIF error: the picture cannot be stored as GIF");
  std::vector<std::uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToMemory, &error);
  if (!gif) ThrowGifError(error);
  // Looping and control blocks are extensions of GIF89a, so one of them anywhere selects that
  // version. It has to be set before WriteFrames, because the screen descriptor call writes the
  // version at the head of the file.
  bool animated = image.loop_count >= 0;
  for (const GifFrame& frame : image.frames) animated = animated || NeedsControl(frame);
  EGifSetGifVersion(gif, animated);
  try {
    WriteFrames(gif, image);
  } catch (...) {
    // The handle is closed by hand because the two paths differ: here a close error is ignored so
    // that the first exception survives, while below it is reported.
    EGifCloseFile(gif, nullptr);
    throw;
  }
  // Closing writes the final terminator, so out is complete only after this call.
  if (EGifCloseFile(gif, &error) == GIF_ERROR) ThrowGifError(error);
  return out;
}

// Orange (255, 128, 0) has the levels 258 / 51 = 5, 131 / 51 = 2 and 3 / 51 = 0, so its index is
// 180 + 12 + 0 = 192. The sums are done in int and do not wrap at 255. A channel reaches level 1
// at 48, and the highest index is 215.
std::uint8_t WebSafeIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<std::uint8_t>(36 * ((red + 3) / 51) + 6 * ((green + 3) / 51) + (blue + 3) / 51);
}

GifImage GifFromBitmap(const Bitmap& bitmap) {
  if (bitmap.empty()) throw Error(ErrorCode::InvalidArgument, "GIF error: the picture has no pixels");
  if (bitmap.width() > 0xFFFF || bitmap.height() > 0xFFFF)
    throw Error(ErrorCode::TooLarge, "GIF error: the picture is too large for GIF");
  GifImage image;
  image.screen_width = bitmap.width();
  image.screen_height = bitmap.height();
  GifFrame frame;
  frame.width = bitmap.width();
  frame.height = bitmap.height();
  frame.indexes.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
  std::uint8_t* d = frame.indexes.data();
  if (bitmap.hasPalette()) {
    const int bits = bitmap.bitsPerPixel();
    const int mask = (1 << bits) - 1;
    int highest = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
      const std::uint8_t* row = bitmap.row(y);
      for (int x = 0; x < bitmap.width(); ++x) {
        const int bit = x * bits;
        // Pixels are packed with the leftmost in the high bits. At 4 bits, x = 3 starts at bit 12,
        // which is byte 1 with shift 0, the low half; at 1 bit, x = 10 is byte 1 with shift 5.
        const int index = (row[bit / 8] >> (8 - bits - bit % 8)) & mask;
        // Remembered so that the palette can grow to cover it: with 2 colours and a highest index
        // of 5 it gets 6 entries. Otherwise the indexes would point past the palette and DecodeGif
        // would refuse the written file.
        highest = std::max(highest, index);
        *d++ = static_cast<std::uint8_t>(index);
      }
    }
    image.global_palette = bitmap.palette();
    // Indexes past the palette show as black, as they do when the bitmap is drawn.
    if (image.global_palette.size() <= static_cast<std::size_t>(highest))
      image.global_palette.resize(static_cast<std::size_t>(highest) + 1, PaletteColor{0, 0, 0, 0});
  } else {
    for (int y = 0; y < bitmap.height(); ++y)
      for (int x = 0; x < bitmap.width(); ++x) {
        const std::uint32_t rgb = bitmap.pixelRgb(x, y);
        *d++ = WebSafeIndex(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                            static_cast<std::uint8_t>(rgb));
      }
    // The nesting must follow the weights in WebSafeIndex, red slowest and blue fastest. Entry 192
    // is r = 5, g = 2, b = 0, the colour (255, 102, 0).
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          image.global_palette.push_back({static_cast<std::uint8_t>(b * 51), static_cast<std::uint8_t>(g * 51),
                                          static_cast<std::uint8_t>(r * 51), 0});
  }
  image.frames.push_back(std::move(frame));
  return image;
}

// No frame is drawn yet: current_ stays -1 until the first seek. The canvas has this image's
// screen size, so seek must be given the same image.
GifComposer::GifComposer(const GifImage& image) {
  canvas_.reset(image.screen_width, image.screen_height, PixelFormat::k32);
  clear(0, 0, image.screen_width, image.screen_height);
}

// Does not clip; the rectangle must lie inside the canvas.
void GifComposer::clear(int left, int top, int width, int height) {
  for (int y = top; y < top + height; ++y) {
    std::uint8_t* p = canvas_.row(y) + static_cast<std::size_t>(left) * 4;
    for (int x = 0; x < width; ++x, p += 4) {
      p[0] = p[1] = p[2] = 0xFF;
      p[3] = 0;
    }
  }
}

void GifComposer::draw(const GifImage& image, const GifFrame& frame) {
  const std::vector<PaletteColor>& palette = frame.paletteIn(image);
  for (int y = 0; y < frame.height; ++y) {
    const std::uint8_t* s = frame.indexes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width);
    std::uint8_t* p = canvas_.row(frame.top + y) + static_cast<std::size_t>(frame.left) * 4;
    for (int x = 0; x < frame.width; ++x, p += 4) {
      // A skipped pixel keeps what earlier frames left there. A transparent index of -1 matches no
      // pixel, since s[x] is 0 to 255.
      if (s[x] == frame.transparent_index || s[x] >= palette.size()) continue;
      const PaletteColor& c = palette[s[x]];
      p[0] = c.blue;
      p[1] = c.green;
      p[2] = c.red;
      p[3] = 0xFF;
    }
  }
}

// Undoes a frame that has been shown, just before the next is drawn. Unspecified and Keep leave
// the canvas as it is. Previous puts back the whole saved canvas, which differs only inside the
// frame's rectangle.
void GifComposer::dispose(const GifFrame& frame) {
  if (frame.disposal == GifDisposal::Background) {
    clear(frame.left, frame.top, frame.width, frame.height);
  } else if (frame.disposal == GifDisposal::Previous && !saved_.empty()) {
    canvas_ = saved_;
  }
}

void GifComposer::seek(const GifImage& image, int frame) {
  if (frame < 0 || frame >= static_cast<int>(image.frames.size()))
    throw Error(ErrorCode::InvalidArgument, "GIF frame number out of range");
  // Only one canvas and one saved copy are kept, so there is no stepping back: from frame 5,
  // seeking 3 clears the canvas and draws frames 0 to 3 again. Seeking the current frame does
  // nothing.
  if (frame < current_) {
    clear(0, 0, canvas_.width(), canvas_.height());
    saved_ = Bitmap();
    current_ = -1;
  }
  // The order within a step matters: dispose of the shown frame, save the canvas, then draw.
  // Saving before the disposal would keep remains of the old frame, and saving after the drawing
  // would keep the new one. From frame 0, seek(2) disposes 0, draws 1, disposes 1 and draws 2.
  while (current_ < frame) {
    if (current_ >= 0) dispose(image.frames[static_cast<std::size_t>(current_)]);
    const GifFrame& next = image.frames[static_cast<std::size_t>(current_ + 1)];
    if (next.disposal == GifDisposal::Previous) saved_ = canvas_;
    draw(image, next);
    ++current_;
  }
}

}  // namespace vistrel
