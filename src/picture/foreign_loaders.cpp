// Vistrel - picture viewer and organiser.
#include "picture/foreign_loaders.h"

#include "formats/foreign/avif_reader.h"
#include "formats/foreign/heif_reader.h"
#include "formats/foreign/jxl_reader.h"
#include "formats/foreign/over_white.h"
#include "formats/foreign/raw_reader.h"
#include "formats/foreign/tiff_libtiff.h"
#include "formats/foreign/webp_reader.h"
#include "picture/frames_graphic.h"
#include "util/error.h"
#include "picture/raster_graphic.h"

namespace vistrel {

// Turns the output of the outside decoders into graphics and offers cheaper reduced decodes for
// some kinds. Each loader decodes the whole input, moves the pixels into a RasterGraphic or a list
// of frames for a FramesGraphic, and hands ownership to the caller. Separately, ReducedDecoderFor
// maps a kind to a constant pair of functions, one for the size from the header and one for a
// small decode. Small adapters give readers with differing parameters the one signature that pair
// needs.
std::unique_ptr<Graphic> LoadLibtiffGraphic(std::span<const std::uint8_t> bytes, const DecodeOptions& options) {
  LibtiffPicture tiff = DecodeTiffWithLibtiff(bytes, options);
  // Only 32-bit pages carry alpha to compose; other formats are moved untouched. The move empties
  // just the bitmap, so page_count can still be read below.
  Bitmap pixels = tiff.bitmap.format() == PixelFormat::k32 ? ComposedOverWhite(tiff.bitmap) : std::move(tiff.bitmap);
  auto graphic = std::make_unique<RasterGraphic>(GraphicKind::Bitmap, std::move(pixels));
  graphic->setPageCount(tiff.page_count);
  return graphic;
}

std::unique_ptr<Graphic> LoadWebpGraphic(std::vector<std::uint8_t> bytes, const DecodeOptions& options) {
  WebpPicture webp = DecodeWebp(bytes, options);
  std::vector<RasterFrame> frames;
  frames.reserve(webp.frames.size());
  // The reference is non-const so that the pixels are moved out; webp itself stays valid for its
  // loop count.
  for (WebpFrame& f : webp.frames) frames.push_back({std::move(f.pixels), f.delay_ms});
  return std::make_unique<FramesGraphic>(GraphicKind::WebP, std::move(frames), webp.loop_count);
}

std::unique_ptr<Graphic> LoadAvifGraphic(std::vector<std::uint8_t> bytes, const DecodeOptions& options) {
  std::vector<RasterFrame> frames;
  // The decoded frames live until the loop ends, so moving out of them here is fine.
  for (AvifFrame& f : DecodeAvif(bytes, options)) frames.push_back({std::move(f.pixels), f.delay_ms});
  return std::make_unique<FramesGraphic>(GraphicKind::Avif, std::move(frames));
}

std::unique_ptr<Graphic> LoadHeifGraphic(std::vector<std::uint8_t> bytes, const DecodeOptions& options) {
  std::vector<RasterFrame> frames;
  // A still is a list of one frame with no delay.
  frames.push_back({DecodeHeif(bytes, options), 0});
  return std::make_unique<FramesGraphic>(GraphicKind::Heif, std::move(frames));
}

std::unique_ptr<Graphic> LoadJxlGraphic(std::vector<std::uint8_t> bytes, const DecodeOptions& options) {
  // Orientation is the only option handed to this decoder; the others have no effect here.
  JxlPicture jxl = DecodeJxl(bytes, options.auto_rotate);
  std::vector<RasterFrame> frames;
  frames.reserve(jxl.frames.size());
  for (JxlFrame& f : jxl.frames) frames.push_back({std::move(f.pixels), f.delay_ms});
  return std::make_unique<FramesGraphic>(GraphicKind::Jxl, std::move(frames), jxl.loop_count);
}

// The options are accepted to match the other loaders but not used.
std::unique_ptr<Graphic> LoadRawGraphic(std::vector<std::uint8_t> bytes, const DecodeOptions&) {
  return std::make_unique<RasterGraphic>(GraphicKind::Raw, DecodeRaw(bytes));
}

namespace {

// The header readers in the shape of ReducedDecoder: false when the header cannot be read.
template <typename Info, Info (*Read)(std::span<const std::uint8_t>, const DecodeOptions&)>
bool HeaderSize(std::span<const std::uint8_t> head, const DecodeOptions& options, int& width, int& height) {
  // Only Error means an unreadable header; other exceptions, such as a failed allocation, pass
  // through. Width and height are assigned after Read succeeds, so on false they keep the caller's
  // values.
  try {
    const Info info = Read(head, options);
    width = info.width;
    height = info.height;
    return true;
  } catch (const Error&) {
    return false;
  }
}

// WebP has no orientation: its header reader takes no options.
WebpInfo ReadWebpHeader(std::span<const std::uint8_t> head, const DecodeOptions&) { return ReadWebpInfo(head); }

// LibRaw turns a RAW picture as the camera was held, whatever the options say.
RawInfo ReadRawHeader(std::span<const std::uint8_t> head, const DecodeOptions&) { return ReadRawInfo(head); }
// Drops the options so that DecodeRawReduced fits the decode pointer of ReducedDecoder.
Bitmap DecodeRawPreviewOrReduced(std::span<const std::uint8_t> bytes, int max_width, int max_height, const DecodeOptions&) {
  return DecodeRawReduced(bytes, max_width, max_height);
}

// Each HeaderSize instance is a plain function with its reader fixed at compile time, so it can be
// stored as a pointer. The tables have static lifetime, which keeps the addresses returned below
// valid for the whole run.
constexpr ReducedDecoder kWebpReduced{HeaderSize<WebpInfo, ReadWebpHeader>, DecodeWebpScaled};
constexpr ReducedDecoder kAvifReduced{HeaderSize<AvifInfo, ReadAvifInfo>, DecodeAvifReduced};
constexpr ReducedDecoder kHeifReduced{HeaderSize<HeifInfo, ReadHeifInfo>, DecodeHeifReduced};
constexpr ReducedDecoder kRawReduced{HeaderSize<RawInfo, ReadRawHeader>, DecodeRawPreviewOrReduced};

}  // namespace

const ReducedDecoder* ReducedDecoderFor(GraphicKind kind) {
  switch (kind) {
    case GraphicKind::WebP: return &kWebpReduced;
    case GraphicKind::Avif: return &kAvifReduced;
    case GraphicKind::Heif: return &kHeifReduced;
    case GraphicKind::Raw: return &kRawReduced;
    // JPEG XL lands here too, although it has a full loader, so callers must check for null before
    // using either function.
    default: return nullptr;
  }
}

}  // namespace vistrel
