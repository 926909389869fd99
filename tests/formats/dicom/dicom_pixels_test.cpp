// Vistrel - picture viewer and organiser.
// What samples mean, on small hand-made frames whose expected levels come from the DICOM formulas
// worked out by hand (window: c - 0.5 - (w - 1) / 2 and the linear ramp between).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/dicom/dicom_pixels.h"
#include "util/error.h"

namespace vistrel {
namespace {

std::vector<std::uint8_t> Words(const std::vector<int>& values) {
  std::vector<std::uint8_t> bytes;
  for (const int v : values) {
    bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  return bytes;
}

std::vector<int> Levels(const Bitmap& b) {
  std::vector<int> levels;
  for (int x = 0; x < b.width(); ++x) {
    const std::uint32_t c = b.pixelRgb(x, 0);
    levels.push_back(static_cast<int>(c & 0xFF));
  }
  return levels;
}

std::vector<std::uint32_t> Colours(const Bitmap& b) {
  std::vector<std::uint32_t> colours;
  for (int x = 0; x < b.width(); ++x) colours.push_back(b.pixelRgb(x, 0));
  return colours;
}

DicomPixelAttributes Signed12() {
  DicomPixelAttributes a;
  a.bits_allocated = 16;
  a.bits_stored = 12;
  a.high_bit = 11;
  a.pixel_representation = 1;
  return a;
}

struct WindowCase {
  const char* function;
  double centre;
  double width;
  std::vector<int> values;  // rescaled values (slope 1, intercept 0)
  std::vector<int> levels;
};

TEST(DicomPixelMeaning, WindowFunctions) {
  const WindowCase cases[] = {
      // LINEAR, centre 40, width 400: at or below -160 black, above 239 white, 40 gives 127.8.
      {"", 40, 400, {-1000, -160, -159, 40, 239, 240}, {0, 0, 1, 128, 255, 255}},
      {"LINEAR", 40, 400, {-1000, 40, 1000}, {0, 128, 255}},
      // LINEAR_EXACT, centre 100, width 200: 0 and below black, 150 gives 191.25, above 200 white.
      {"LINEAR_EXACT", 100, 200, {0, 150, 201}, {0, 191, 255}},
      // SIGMOID, centre 0, width 100: 0 gives 127.5 (ties to even: 128), 25 gives 255 / (1 + e^-1).
      {"SIGMOID", 0, 100, {0, 25, -25}, {128, 186, 69}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.function);
    DicomPixelAttributes a = Signed12();
    a.window_center = c.centre;
    a.window_width = c.width;
    a.voi_function = c.function;
    std::vector<std::string> listing;
    const Bitmap b = RenderDicomFrame(a, static_cast<int>(c.values.size()), 1, 2, Words(c.values), listing);
    EXPECT_EQ(Levels(b), c.levels);
    EXPECT_TRUE(listing.empty());
  }
}

TEST(DicomPixelMeaning, RescaleComesBeforeTheWindowAndMonochrome1Inverts) {
  DicomPixelAttributes a = Signed12();
  a.rescale_slope = 2;
  a.rescale_intercept = -1000;
  a.window_center = 40;
  a.window_width = 400;
  std::vector<std::string> listing;
  // Stored 420, 520, 700 are -160, 40 and 400 after rescaling.
  EXPECT_EQ(Levels(RenderDicomFrame(a, 3, 1, 2, Words({420, 520, 700}), listing)), (std::vector<int>{0, 128, 255}));
  a.photometric = "MONOCHROME1";
  EXPECT_EQ(Levels(RenderDicomFrame(a, 3, 1, 2, Words({420, 520, 700}), listing)), (std::vector<int>{255, 127, 0}));
}

TEST(DicomPixelMeaning, StoredBitsSignAndHighBit) {
  // Signed 12 bits with junk in the top four: 0xF800 is -2048, 0x37FF is 2047, 0xA000 is 0.
  DicomPixelAttributes a = Signed12();
  std::vector<std::string> listing;
  EXPECT_EQ(Levels(RenderDicomFrame(a, 3, 1, 2, Words({0xF800, 0xA000, 0x37FF}), listing)),
            (std::vector<int>{0, 127, 255}));
  EXPECT_EQ(listing, (std::vector<std::string>{"", "Pixel value range: min= -2048, max= 2047", "", "",
                                               "Scaled 16-bit data to 8-bit data.", ""}));
  // 8 bits stored below a high bit of 11: the value sits in bits 4 to 11.
  DicomPixelAttributes shifted;
  shifted.bits_stored = 8;
  shifted.high_bit = 11;
  listing.clear();
  EXPECT_EQ(Levels(RenderDicomFrame(shifted, 3, 1, 2, Words({0xF000, 0x0800, 0xAFF0}), listing)),
            (std::vector<int>{0, 128, 255}));
}

TEST(DicomPixelMeaning, EightBitSamplesWithoutAWindowStayAsTheyAre) {
  DicomPixelAttributes a;
  std::vector<std::string> listing;
  const std::vector<std::uint8_t> samples{0, 7, 200, 255};
  EXPECT_EQ(Levels(RenderDicomFrame(a, 4, 1, 1, samples, listing)), (std::vector<int>{0, 7, 200, 255}));
  a.photometric = "MONOCHROME1";
  EXPECT_EQ(Levels(RenderDicomFrame(a, 4, 1, 1, samples, listing)), (std::vector<int>{255, 248, 55, 0}));
  EXPECT_TRUE(listing.empty());
}

TEST(DicomPixelMeaning, NativeYbrFull422SharesChromaBetweenPairs) {
  DicomPixelAttributes a;
  a.samples_per_pixel = 3;
  a.photometric = "YBR_FULL_422";
  EXPECT_EQ(DicomNativeFrameBytes(a, 4, 1, 1), 8u);
  std::vector<std::string> listing;
  // Y1 Y2 Cb Cr: a grey pair, then a pair with Cr 100 above neutral (red +140.2, green -71.4).
  const std::vector<std::uint8_t> samples{100, 200, 128, 128, 100, 50, 128, 228};
  EXPECT_EQ(Colours(RenderDicomFrame(a, 4, 1, 1, samples, listing)),
            (std::vector<std::uint32_t>{0x646464, 0xC8C8C8, 0xF01D64, 0xBE0032}));
}

TEST(DicomPixelMeaning, PaletteTablesFromTheFirstMappedValue) {
  DicomPixelAttributes a;
  a.photometric = "PALETTE COLOR";
  for (int c = 0; c < 3; ++c) {
    DicomPaletteTable& t = a.palette[static_cast<std::size_t>(c)];
    t.entries = 3;
    t.first_mapped = 10;
    t.bits = 16;
    t.data = {static_cast<std::uint16_t>(0x1000 * (c + 1)), 0x8000, 0xFFFF};
  }
  std::vector<std::string> listing;
  // Below the first mapped value the first entry, above the table the last; 16-bit entries keep
  // their high byte.
  EXPECT_EQ(Colours(RenderDicomFrame(a, 4, 1, 1, std::vector<std::uint8_t>{0, 10, 11, 250}, listing)),
            (std::vector<std::uint32_t>{0x102030, 0x102030, 0x808080, 0xFFFFFF}));
  a.palette[1].data.clear();
  EXPECT_THROW(RenderDicomFrame(a, 4, 1, 1, std::vector<std::uint8_t>{0, 10, 11, 250}, listing), Error);
}

TEST(DicomPixelMeaning, OtherInterpretationsAreRefusedByName) {
  DicomPixelAttributes a;
  a.samples_per_pixel = 4;
  a.photometric = "CMYK";
  std::vector<std::string> listing;
  try {
    RenderDicomFrame(a, 1, 1, 1, std::vector<std::uint8_t>{1, 2, 3, 4}, listing);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::Unsupported);
    EXPECT_EQ(std::string(e.what()), "Unsupported samples per pixel: 4");
  }
}

}  // namespace
}  // namespace vistrel
