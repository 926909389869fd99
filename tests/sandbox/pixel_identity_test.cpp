// Vistrel - picture viewer and organiser.
// The decoder process gives exactly what the viewer's own load gives: the same kind, frames,
// pixels, palettes and notices, or the same error, for every fixture it reads.
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "picture/foreign_loaders.h"
#include "picture/picture_format_registry.h"
#include "picture/raster_graphic.h"
#include "picture/sandboxed_load.h"
#include "support/temp_dir.h"
#include "util/file_io.h"

namespace vistrel {
namespace {

struct Outcome {
  std::string error;
  GraphicKind kind = GraphicKind::Bitmap;
  std::vector<Bitmap> frames;
  std::vector<int> delays;
  std::vector<std::string> notices;
  std::vector<std::uint8_t> source_bytes;
  std::vector<std::string> listing;
  int frames_in_file = 0;
  int loop_count = 0;
};

Outcome Describe(const std::function<LoadedImage()>& load) {
  Outcome out;
  try {
    LoadedImage image = load();
    out.kind = image.graphic->kind();
    for (int i = 0; i < image.graphic->frameCount(); ++i) {
      image.graphic->setFrame(i);
      out.frames.push_back(*image.graphic->bitmap());
      out.delays.push_back(image.graphic->frameDelayMs(i));
    }
    out.listing = image.listing;
    out.frames_in_file = image.frames;
    out.loop_count = image.graphic->loopCount();
    for (const LoadNotice& n : image.notices) out.notices.push_back(n.title + "|" + n.text + (n.read_failed ? "|failed" : ""));
    if (const auto* raster = dynamic_cast<const RasterGraphic*>(image.graphic.get())) out.source_bytes = raster->sourceBytes();
  } catch (const Error& e) {
    out.error = e.what();
  }
  return out;
}

TEST(DecoderPixelIdentity, EveryFixtureTheDecoderReadsComesOutAsInTheViewer) {
  RegisterMainWindowFormats();
  sandbox::DecoderClient client(sandbox::FindDecoderProgram());
  int compared = 0, decoded = 0;
  std::map<GraphicKind, int> decoded_kinds;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(test::DataPath("")))
    if (entry.is_regular_file() && DecodesInDecoder(entry.path().string())) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    const std::string path = file.string();
#if defined(__SANITIZE_ADDRESS__)
    // Under the sanitizers the decoder runs without its memory limits, which are what stop this
    // JPEG 2000 stream before GDCM reaches an assertion (the viewer's own GDCM child keeps its limit).
    if (file.filename() == "j2k_decoder_memory.dcm") continue;
#endif
    const Outcome viewer = Describe([&] { return LoadImageForViewer(path); });
    const Outcome confined = Describe([&] { return LoadThroughDecoder(client, path); });
    SCOPED_TRACE(path);
    EXPECT_EQ(confined.error, viewer.error);
    EXPECT_EQ(confined.kind, viewer.kind);
    EXPECT_EQ(confined.delays, viewer.delays);
    EXPECT_EQ(confined.notices, viewer.notices);
    EXPECT_EQ(confined.source_bytes, viewer.source_bytes);
    EXPECT_EQ(confined.listing, viewer.listing);
    EXPECT_EQ(confined.frames_in_file, viewer.frames_in_file);
    EXPECT_EQ(confined.loop_count, viewer.loop_count);
    ASSERT_EQ(confined.frames.size(), viewer.frames.size());
    for (std::size_t i = 0; i < viewer.frames.size(); ++i) EXPECT_TRUE(confined.frames[i] == viewer.frames[i]) << "frame " << i;
    ++compared;
    decoded += viewer.error.empty() ? 1 : 0;
    if (viewer.error.empty()) ++decoded_kinds[viewer.kind];
  }
  // The formats of outside libraries among them: libwebp, libavif with dav1d, libheif with
  // libde265 (and libtiff, behind the TIFF route) decode under the decoder's system-call filter.
  for (const GraphicKind kind : {GraphicKind::WebP, GraphicKind::Avif, GraphicKind::Heif})
    EXPECT_GE(decoded_kinds[kind], 5) << static_cast<int>(kind);
  // The fixture folders hold pictures of every raster family the decoder reads.
  EXPECT_GE(compared, 80);
  EXPECT_GE(decoded, 60);
  EXPECT_EQ(client.startedCount(), 1);  // one process for all of them
}

// The first paint's and the thumbnails' requests for the formats of outside libraries: the size
// from the header alone, and the reduced decode, as the viewer would make them itself.
TEST(DecoderPixelIdentity, HeaderAndReducedDecodesOfLibraryFormats) {
  RegisterMainWindowFormats();
  sandbox::DecoderClient client(sandbox::FindDecoderProgram());
  for (const char* name : {"foreign/webp/lossy.webp", "foreign/webp/animated.webp", "foreign/avif/irot1.avif",
                           "foreign/heif/thumb.heic", "foreign/heif/grid_o6.heic", "foreign/heif/adobe.heic"}) {
    SCOPED_TRACE(name);
    const std::string path = test::DataPath(name);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
    const PictureFormatEntry* entry = PictureFormatRegistry::global().find(FileExtension(path));
    ASSERT_TRUE(entry);
    const ReducedDecoder* reduced = ReducedDecoderFor(entry->kind);
    ASSERT_TRUE(reduced);
    for (const bool upright : {true, false}) {
      const DecodeOptions photo{.auto_rotate = upright};
      int width = 0, height = 0;
      ASSERT_TRUE(reduced->header_size(bytes, photo, width, height));
      const PictureSize size = PictureSizeThroughDecoder(client, path, DecoderOptionsFor(photo));
      EXPECT_EQ(size.width, width);
      EXPECT_EQ(size.height, height);
      sandbox::DecodeOptions options = DecoderOptionsFor(photo);
      options.reduce_to_width = 24;
      options.reduce_to_height = 16;
      const LoadedImage confined = LoadThroughDecoder(client, path, options);
      EXPECT_EQ(confined.graphic->kind(), entry->kind);
      EXPECT_TRUE(*confined.graphic->bitmap() == reduced->decode(bytes, 24, 16, photo));
    }
  }
}

// Pixels mapped from the decoder can be changed in the viewer (a flip, a paste) without reaching
// the shared memory, and copies are ordinary bitmaps.
TEST(DecoderPixelIdentity, MappedPixelsAreTheViewersToChange) {
  RegisterMainWindowFormats();
  sandbox::DecoderClient client(sandbox::FindDecoderProgram());
  const std::string path = test::DataPath("bmp/") ;
  std::string first;
  for (const auto& entry : std::filesystem::directory_iterator(path))
    if (entry.path().extension() == ".bmp" && (first.empty() || entry.path().string() < first)) first = entry.path().string();
  ASSERT_FALSE(first.empty());
  LoadedImage a = LoadThroughDecoder(client, first);
  const Bitmap before = *a.graphic->bitmap();
  Bitmap* pixels = a.graphic->mutableBitmap();
  ASSERT_TRUE(pixels);
  pixels->data()[0] ^= 0xFF;
  EXPECT_FALSE(*pixels == before);
  const LoadedImage b = LoadThroughDecoder(client, first);
  EXPECT_TRUE(*b.graphic->bitmap() == before);
  pixels->reset(1, 1, PixelFormat::k24);  // lets go of the mapping
  EXPECT_EQ(pixels->width(), 1);
}

}  // namespace
}  // namespace vistrel
