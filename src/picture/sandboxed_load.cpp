// Vistrel - picture viewer and organiser.
#include "picture/sandboxed_load.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "formats/camera411.h"
#include "formats/dicom/dicom_reader.h"
#include "formats/jpeg.h"
#include "formats/pcx.h"
#include "formats/pgm.h"
#include "formats/foreign/tiff_libtiff.h"
#include "formats/tiff.h"
#include "picture/foreign_loaders.h"
#include "picture/frames_graphic.h"
#include "picture/network_graphic.h"
#include "picture/picture_format_registry.h"
#include "picture/raster_graphic.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel {

namespace {

// Decodes pictures through a decoder client, with code for both ends of the exchange. On the
// decoding end, DecodeForViewer picks a route for the bytes and packs the result into a
// DecodedPicture of plain frames. On the viewer's end, LoadThroughDecoder opens the file, hands
// its descriptor to the client and builds a graphic from the frames that come back. The two kind
// tests serve both ends: they decide what may be decoded and which graphic class receives the
// answer. The client the viewer shares sits behind a mutex.
bool RasterKind(GraphicKind kind) {
  switch (kind) {
    case GraphicKind::Bitmap:
    case GraphicKind::Dib:
    case GraphicKind::Jpeg:
    case GraphicKind::Png:
    case GraphicKind::Targa:
    case GraphicKind::Wbmp:
      return true;
    default:
      return false;
  }
}

// The kinds read through outside libraries (libwebp, libavif, libheif): whole frames, the
// graphic a FramesGraphic as the in-process loaders make it.
bool FramesKind(GraphicKind kind) {
  return kind == GraphicKind::WebP || kind == GraphicKind::Avif || kind == GraphicKind::Heif || kind == GraphicKind::Jxl;
}

// Lets the strip-wise TIFF reader work on bytes in memory. It holds only a view, so the bytes must
// outlive it.
class BytesSource : public TiffSource {
 public:
  explicit BytesSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::size_t read(std::uint64_t offset, std::span<std::uint8_t> into) override {
    // This test must come before the subtraction, which is unsigned and would wrap. With 10 bytes,
    // a read of 4 at offset 8 copies 2, and one at offset 10 returns 0.
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(into.size(), bytes_.size() - offset);
    std::memcpy(into.data(), bytes_.data() + offset, n);
    return n;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

sandbox::DecodedPicture OneFrame(GraphicKind kind, Bitmap pixels) {
  sandbox::DecodedPicture picture;
  picture.kind = static_cast<int>(kind);
  picture.frames.push_back({std::move(pixels), 0});
  return picture;
}

DecodeOptions PhotoOptions(const sandbox::DecodeOptions& options) {
  DecodeOptions photo;
  photo.auto_rotate = options.auto_rotate != 0;
  return photo;
}

// The viewer's TIFF route on bytes: in memory, then strip-wise when that throws.
// Forms the own reader refuses go to libtiff, as in the viewer.
sandbox::DecodedPicture DecodeTiffRoute(std::span<const std::uint8_t> bytes, const DecodeOptions& photo) {
  if (!OwnTiffReaderTakes(bytes)) {
    std::unique_ptr<Graphic> graphic = LoadLibtiffGraphic(bytes, photo);
    return OneFrame(GraphicKind::Bitmap, std::move(*graphic->mutableBitmap()));
  }
  TiffLoadResult tiff;
  try {
    // Only an Error leads to the second attempt; if the strip-wise reader throws as well, its
    // error is the one the caller sees.
    tiff = DecodeTiffInMemory(bytes, bytes.size(), photo);
  } catch (const Error&) {
    BytesSource source(bytes);
    tiff = DecodeTiffStripWise(source, photo);
  }
  sandbox::DecodedPicture picture = OneFrame(GraphicKind::Bitmap, std::move(tiff.bitmap));
  for (TiffNotice& n : tiff.notices) {
    // Compared before the next line moves the text away.
    const bool failed = n.text == kTiffReadFailedText;
    picture.notices.push_back({std::move(n.title), std::move(n.text), failed});
  }
  return picture;
}

// Finds the format row by the name's extension and takes the cheapest path that answers the
// request: a scaled JPEG, a reduced decoder, or the kind's normal loader.
sandbox::DecodedPicture DecodeRegistryRoute(std::vector<std::uint8_t> bytes, const std::string& name,
                                            const sandbox::DecodeOptions& options) {
  const PictureFormatEntry* entry = PictureFormatRegistry::global().find(FileExtension(name));
  if (!entry || !DecodesInDecoder(entry->kind)) throw Error(ErrorCode::UnknownFormat, "Unknown picture file extension");
  const DecodeOptions photo = PhotoOptions(options);
  // Both bounds must be positive: 800 by 0 counts as no reduction.
  const bool reduce = options.reduce_to_width > 0 && options.reduce_to_height > 0;
  if (entry->kind == GraphicKind::Jpeg && reduce)
    return OneFrame(GraphicKind::Jpeg,
                    DecodeJpegScaled(bytes, options.reduce_to_width, options.reduce_to_height, photo));
  // A kind without a reduced decoder falls through to the full load even when just the header was
  // asked for; the size is then taken from the decoded graphic.
  if (const ReducedDecoder* reduced = ReducedDecoderFor(entry->kind); reduced && (reduce || options.header_only)) {
    sandbox::DecodedPicture picture;
    picture.kind = static_cast<int>(entry->kind);
    if (!reduced->header_size(bytes, photo, picture.picture_width, picture.picture_height))
      throw Error(ErrorCode::Corrupt, "The picture's header cannot be read");
    // A header request leaves the frame list empty and returns just the kind and size.
    if (!options.header_only)
      picture.frames.push_back({reduced->decode(bytes, options.reduce_to_width, options.reduce_to_height, photo), 0});
    return picture;
  }
  std::unique_ptr<Graphic> graphic = LoadGraphicFromBytes(PictureFormatRegistry::global(), name, std::move(bytes), photo);
  sandbox::DecodedPicture picture;
  picture.kind = static_cast<int>(graphic->kind());
  // The size is read before the loop, since moving the pixels out can change what the graphic
  // reports.
  picture.picture_width = graphic->width();
  picture.picture_height = graphic->height();
  picture.loop_count = graphic->loopCount();
  // The frames are moved out: the graphic is not used again.
  for (int i = 0; i < graphic->frameCount(); ++i) {
    // Selects the frame whose pixels mutableBitmap() is to give.
    graphic->setFrame(i);
    Bitmap* pixels = graphic->mutableBitmap();
    if (!pixels) throw Error(ErrorCode::Unsupported, "The picture has no pixels");
    picture.frames.push_back({std::move(*pixels), graphic->frameDelayMs(i)});
  }
  return picture;
}

// The whole file in one read of its size (and on, should it have grown since).
std::vector<std::uint8_t> ReadDescriptor(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) throw Error(ErrorCode::Io, std::strerror(errno));
  if (static_cast<std::uint64_t>(st.st_size) > kMaxPictureFileBytes) throw Error(ErrorCode::TooLarge, "The file is too large to be a picture");
  // The spare byte lets the end of the file show without growing the buffer: a 1000-byte file gets
  // 1001, the first read can fill 1000 and the next returns 0. A full buffer means the file has
  // grown, and 64 KiB more is added.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t done = 0;
  for (;;) {
    if (done == bytes.size()) bytes.resize(bytes.size() + (std::size_t{1} << 16));
    // Reads at an explicit offset, so it starts at the first byte wherever earlier use left the
    // descriptor's position.
    const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Error(ErrorCode::Io, std::strerror(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

// The viewer's DICOM route on bytes: one frame and the header listing.
sandbox::DecodedPicture DecodeDicomRoute(std::vector<std::uint8_t> bytes, int frame) {
  DicomImage dicom = ReadDicomContents(std::move(bytes), frame);
  sandbox::DecodedPicture picture = OneFrame(GraphicKind::Bitmap, std::move(dicom.bitmap));
  picture.listing = std::move(dicom.listing);
  // The number of frames in the file, although just the requested one is returned.
  picture.frames_in_file = dicom.frames;
  return picture;
}

// Deleter for a unique_ptr that points at a local int: it closes the descriptor and frees no
// memory.
void CloseFile(int* fd) {
  if (*fd >= 0) ::close(*fd);
}

// Guards the pointer below, not the calls made on the client.
std::mutex decoder_mutex;
std::shared_ptr<sandbox::DecoderClient> viewer_decoder;

}  // namespace

sandbox::DecodeOptions DecoderOptionsFor(const DecodeOptions& photo) {
  sandbox::DecodeOptions options;
  options.auto_rotate = photo.auto_rotate ? 1 : 0;
  return options;
}

bool DecodesInDecoder(GraphicKind kind) { return RasterKind(kind) || FramesKind(kind); }

// Judges by the route chosen for the path; on the registry route the extension must also have a
// row of a kind the decoder handles.
bool DecodesInDecoder(const std::string& path) {
  switch (RouteForFile(path)) {
    case LoadRoute::Tiff:
    case LoadRoute::Pcx:
    case LoadRoute::Pgm:
    case LoadRoute::Camera411:
    case LoadRoute::Icon:
    case LoadRoute::Dicom:
      return true;
    case LoadRoute::Registry: {
      const PictureFormatEntry* entry = PictureFormatRegistry::global().find(FileExtension(path));
      return entry && DecodesInDecoder(entry->kind);
    }
    default:
      return false;
  }
}

sandbox::DecodedPicture DecodeForViewer(std::vector<std::uint8_t> bytes, const std::string& name,
                                        const sandbox::DecodeOptions& options) {
  // With registry_only set, neither the name's route nor the DICOM mark counts, and the
  // extension's row alone decides.
  LoadRoute route = options.registry_only ? LoadRoute::Registry : RouteForFile(name);
  // The file's own "DICM" mark, which the viewer found by reading it: no file can be opened here.
  if (!options.registry_only && route != LoadRoute::Library && route != LoadRoute::Comic && HasDicomMarker(bytes))
    route = LoadRoute::Dicom;
  switch (route) {
    case LoadRoute::Icon: return OneFrame(GraphicKind::Bitmap, DrawIconFile(std::move(bytes)));
    case LoadRoute::Dicom: return DecodeDicomRoute(std::move(bytes), options.dicom_frame);
    case LoadRoute::Tiff: return DecodeTiffRoute(bytes, PhotoOptions(options));
    case LoadRoute::Pcx: return OneFrame(GraphicKind::Bitmap, DecodePcx(bytes));
    case LoadRoute::Pgm: return OneFrame(GraphicKind::Bitmap, DecodePgm(bytes));
    case LoadRoute::Camera411: return OneFrame(GraphicKind::Bitmap, Decode411(bytes));
    case LoadRoute::Registry: return DecodeRegistryRoute(std::move(bytes), name, options);
    default: throw Error(ErrorCode::Unsupported, "This kind of file is not read by the decoder");
  }
}

LoadedImage LoadThroughDecoder(sandbox::DecoderClient& client, const std::string& path,
                               const sandbox::DecodeOptions& options) {
  // O_CLOEXEC keeps the descriptor from leaking into programs started by exec, and O_NOCTTY keeps
  // a terminal device from becoming the controlling terminal.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw Error(ErrorCode::Io, path + ": " + std::strerror(errno));
  // Closes the file on every way out, exceptions included, yet keeps it open long enough for a
  // JPEG's bytes to be read below.
  const std::unique_ptr<int, void (*)(int*)> closer(&fd, CloseFile);
  sandbox::DecoderResult result = client.decode(fd, path, options);
  const auto kind = static_cast<GraphicKind>(result.kind);
  LoadedImage image;
  for (sandbox::Notice& n : result.notices) image.notices.push_back({std::move(n.title), std::move(n.text), n.read_failed});
  image.listing = std::move(result.listing);
  image.frames = result.frames_in_file;
  // Must come before the raster test: Png passes RasterKind too, and an animation's several frames
  // would be refused there.
  if (kind == GraphicKind::Png) {
    std::vector<MngFrame> frames;
    for (sandbox::DecodedFrame& f : result.frames) frames.push_back({std::move(f.pixels), f.delay_ms});
    image.graphic = std::make_unique<NetworkGraphic>(std::move(frames));
    return image;
  }
  // An answer of these kinds without frames falls through to the check below, which rejects it.
  if (FramesKind(kind) && !result.frames.empty()) {
    std::vector<RasterFrame> frames;
    for (sandbox::DecodedFrame& f : result.frames) frames.push_back({std::move(f.pixels), f.delay_ms});
    image.graphic = std::make_unique<FramesGraphic>(kind, std::move(frames), result.loop_count);
    return image;
  }
  // Also catches numbers that match no kind, since RasterKind returns false for them.
  if (!RasterKind(kind) || result.frames.size() != 1) throw sandbox::DecoderFailure("the decoder sent a broken answer");
  std::vector<std::uint8_t> source;
  // An unchanged JPEG saves byte for byte: the viewer keeps the file's bytes, read here, never parsed.
  if (kind == GraphicKind::Jpeg && options.reduce_to_width <= 0) source = ReadDescriptor(fd);
  image.graphic = std::make_unique<RasterGraphic>(kind, std::move(result.frames.front().pixels), std::move(source));
  return image;
}

// Asks the decoder for the size alone and ignores any frames in the answer.
PictureSize PictureSizeThroughDecoder(sandbox::DecoderClient& client, const std::string& path,
                                      const sandbox::DecodeOptions& options) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw Error(ErrorCode::Io, path + ": " + std::strerror(errno));
  const std::unique_ptr<int, void (*)(int*)> closer(&fd, CloseFile);
  sandbox::DecodeOptions header = options;
  header.header_only = 1;
  const sandbox::DecoderResult result = client.decode(fd, path, header);
  return {result.picture_width, result.picture_height};
}

void SetViewerDecoder(std::shared_ptr<sandbox::DecoderClient> client) {
  const std::lock_guard lock(decoder_mutex);
  viewer_decoder = std::move(client);
}

std::shared_ptr<sandbox::DecoderClient> ViewerDecoder() {
  const std::lock_guard lock(decoder_mutex);
  // Returns a shared copy, so a caller in the middle of a decode keeps its client alive even if
  // SetViewerDecoder replaces it.
  return viewer_decoder;
}

}  // namespace vistrel
