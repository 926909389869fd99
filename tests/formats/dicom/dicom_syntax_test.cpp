// Vistrel - picture viewer and organiser.
// Every transfer syntax and pixel meaning against dcmtk's dcm2pnm (after dcmtk's or gdcmconv's
// decompression), multi-frame files and damaged compressed files. Fixtures: tests/data/dicom/syntaxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/dicom/dicom_reader.h"
#include "formats/dicom/dicom_test_util.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

std::string Syntax(const std::string& name) { return test::DicomData("syntaxes/" + name); }

// A binary PGM or PPM as dcm2pnm writes it (maxval 255): its size and RGB triples.
struct Pnm {
  int width = 0;
  int height = 0;
  std::vector<int> rgb;
};

Pnm ReadPnm(const std::string& path) {
  const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
  std::size_t pos = 0;
  auto token = [&] {
    std::string t;
    while (pos < bytes.size()) {
      const char c = static_cast<char>(bytes[pos]);
      if (c == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
      } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
        ++pos;
        if (!t.empty()) return t;
      } else {
        t += c;
        ++pos;
      }
    }
    return t;
  };
  const std::string magic = token();
  Pnm pnm;
  pnm.width = std::stoi(token());
  pnm.height = std::stoi(token());
  EXPECT_EQ(token(), "255") << path;
  const int channels = magic == "P6" ? 3 : 1;
  EXPECT_TRUE(magic == "P5" || magic == "P6") << path;
  const std::size_t count = static_cast<std::size_t>(pnm.width) * static_cast<std::size_t>(pnm.height);
  EXPECT_EQ(bytes.size() - pos, count * static_cast<std::size_t>(channels)) << path;
  for (std::size_t i = 0; i < count && pos + channels <= bytes.size(); ++i, pos += static_cast<std::size_t>(channels))
    for (int c = 0; c < 3; ++c) pnm.rgb.push_back(bytes[pos + static_cast<std::size_t>(channels == 3 ? c : 0)]);
  return pnm;
}

std::vector<int> Rgb(const Bitmap& bitmap) {
  std::vector<int> rgb;
  for (int y = 0; y < bitmap.height(); ++y)
    for (int x = 0; x < bitmap.width(); ++x) {
      const std::uint32_t c = bitmap.pixelRgb(x, y);
      rgb.insert(rgb.end(), {static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c & 0xFF)});
    }
  return rgb;
}

int MaxDifference(const std::vector<int>& a, const std::vector<int>& b) {
  int most = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) most = std::max(most, std::abs(a[i] - b[i]));
  return most;
}

struct JudgedCase {
  const char* file;       // fixture, without ".dcm"
  const char* syntax;     // the transfer syntax line's name, null for the little-endian forms
  int tolerance;          // largest difference per component allowed against dcm2pnm
  PixelFormat format;     // k8: grey, k24: colour
};

class DicomJudged : public ::testing::TestWithParam<JudgedCase> {};

// The picture dcm2pnm makes of the same file (its first window, min-max without one); rounding of
// the window and of the YCbCr conversion differs by a level or two.
TEST_P(DicomJudged, ShowsWhatDcmtkShows) {
  const JudgedCase& c = GetParam();
  const DicomImage image = ReadDicomFile(Syntax(std::string(c.file) + ".dcm"));
  const std::string expected_name = std::string("expected/") + c.file + (c.format == PixelFormat::k8 ? ".pgm" : ".ppm");
  const Pnm expected = ReadPnm(Syntax(expected_name));
  ASSERT_EQ(image.bitmap.width(), expected.width);
  ASSERT_EQ(image.bitmap.height(), expected.height);
  EXPECT_EQ(image.bitmap.format(), c.format);
  const std::vector<int> ours = Rgb(image.bitmap);
  ASSERT_EQ(ours.size(), expected.rgb.size());
  EXPECT_LE(MaxDifference(ours, expected.rgb), c.tolerance);
  EXPECT_EQ(image.frames, 1);
  // The syntax is named after the elements (before the scaling lines, when any).
  const auto named = std::find_if(image.listing.begin(), image.listing.end(),
                                  [](const std::string& l) { return l.rfind("Transfer syntax: ", 0) == 0; });
  if (c.syntax) {
    ASSERT_NE(named, image.listing.end());
    EXPECT_EQ(*named, std::string("Transfer syntax: ") + c.syntax);
    EXPECT_NE((named - 1)->find(": "), std::string::npos);
  } else {
    EXPECT_EQ(named, image.listing.end());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Syntaxes, DicomJudged,
    ::testing::Values(
        // Signed 12-bit CT-like samples with slope 2, intercept -1000 and windows 40/400, 300/1500.
        JudgedCase{"ct_signed", nullptr, 1, PixelFormat::k8}, JudgedCase{"ct_implicit", nullptr, 1, PixelFormat::k8},
        JudgedCase{"ct_big_endian", "Explicit VR Big Endian (1.2.840.10008.1.2.2)", 1, PixelFormat::k8},
        JudgedCase{"ct_deflated", "Deflated Explicit VR Little Endian (1.2.840.10008.1.2.1.99)", 1, PixelFormat::k8},
        JudgedCase{"ct_rle", "RLE Lossless (1.2.840.10008.1.2.5)", 1, PixelFormat::k8},
        JudgedCase{"ct_jpeg_lossless_sv3", "JPEG Lossless (1.2.840.10008.1.2.4.57)", 1, PixelFormat::k8},
        JudgedCase{"ct_jpeg_lossless_sv1", "JPEG Lossless, first-order prediction (1.2.840.10008.1.2.4.70)", 1,
                   PixelFormat::k8},
        JudgedCase{"ct_jpeg_lossless_fragments", "JPEG Lossless, first-order prediction (1.2.840.10008.1.2.4.70)", 1,
                   PixelFormat::k8},
        JudgedCase{"ct_jpegls_lossless", "JPEG-LS Lossless (1.2.840.10008.1.2.4.80)", 1, PixelFormat::k8},
        JudgedCase{"ct_j2k_lossless", "JPEG 2000 Lossless (1.2.840.10008.1.2.4.90)", 1, PixelFormat::k8},
        // Unsigned 12-bit samples without a window: min-max, as dcm2pnm +Wm.
        JudgedCase{"mono12", nullptr, 0, PixelFormat::k8}, JudgedCase{"mono1", nullptr, 0, PixelFormat::k8},
        JudgedCase{"mono12_jpeg_extended", "JPEG Extended (1.2.840.10008.1.2.4.51)", 0, PixelFormat::k8},
        JudgedCase{"mono12_jpegls_near", "JPEG-LS Near-Lossless (1.2.840.10008.1.2.4.81)", 0, PixelFormat::k8},
        JudgedCase{"mono12_j2k_lossy", "JPEG 2000 (1.2.840.10008.1.2.4.91)", 0, PixelFormat::k8},
        JudgedCase{"grey8_jpeg_baseline", "JPEG Baseline (1.2.840.10008.1.2.4.50)", 0, PixelFormat::k8},
        // Colour.
        JudgedCase{"rgb_planar0", nullptr, 0, PixelFormat::k24}, JudgedCase{"rgb_planar1", nullptr, 0, PixelFormat::k24},
        JudgedCase{"palette", nullptr, 0, PixelFormat::k24},
        JudgedCase{"rgb_rle", "RLE Lossless (1.2.840.10008.1.2.5)", 0, PixelFormat::k24},
        JudgedCase{"rgb_jpeg_baseline_ybr422", "JPEG Baseline (1.2.840.10008.1.2.4.50)", 2, PixelFormat::k24},
        JudgedCase{"ybr_full", nullptr, 2, PixelFormat::k24},
        JudgedCase{"rgb_jpegls", "JPEG-LS Lossless (1.2.840.10008.1.2.4.80)", 0, PixelFormat::k24},
        JudgedCase{"rgb_j2k", "JPEG 2000 Lossless (1.2.840.10008.1.2.4.90)", 0, PixelFormat::k24}),
    [](const ::testing::TestParamInfo<JudgedCase>& p) { return std::string(p.param.file); });

// The element lines are those of the plain explicit file whatever the byte order or deflation
// (offsets aside: the big-endian and deflated files have a longer meta group).
TEST(DicomSyntaxListing, EveryEncodingListsTheSameElements) {
  auto elements = [](const std::string& file) {
    std::vector<std::string> lines;
    for (const std::string& line : ReadDicomFile(Syntax(file)).listing) {
      const std::size_t colon = line.find(": (");
      if (line.find(": (0002,") != std::string::npos || line.rfind("Transfer syntax: ", 0) == 0) continue;
      lines.push_back(colon == std::string::npos ? line : line.substr(colon));
    }
    return lines;
  };
  const std::vector<std::string> plain = elements("ct_signed.dcm");
  ASSERT_GT(plain.size(), 15u);
  EXPECT_EQ(elements("ct_big_endian.dcm"), plain);
  EXPECT_EQ(elements("ct_deflated.dcm"), plain);
  // dcmdump's values of the big-endian file, read in its byte order: rows 64, slope "2".
  const std::vector<std::string> listing = ReadDicomFile(Syntax("ct_big_endian.dcm")).listing;
  EXPECT_NE(std::find(listing.begin(), listing.end(), "01D0: (0028,0010) rows: 2 64"), listing.end());
}

// Compressed pixel data are listed like native ones, with the undefined length of the fragments.
TEST(DicomSyntaxListing, CompressedPixelDataKeepTheLineLayout) {
  const std::vector<std::string> listing = ReadDicomFile(Syntax("ct_jpeg_lossless_fragments.dcm")).listing;
  const auto pixel = std::find_if(listing.begin(), listing.end(),
                                  [](const std::string& l) { return l.find(": (7FE0,0010) pixel data") != std::string::npos; });
  ASSERT_NE(pixel, listing.end());
  ASSERT_GE(listing.end() - pixel, 3);
  EXPECT_EQ(*(pixel + 1), ": 4294967295 11");  // the length, then the last value (high bit 11)
  EXPECT_EQ(*(pixel + 2), "Transfer syntax: JPEG Lossless, first-order prediction (1.2.840.10008.1.2.4.70)");
}

TEST(DicomFrames, EveryFrameAsDcmtkShowsIt) {
  for (const char* file : {"multiframe.dcm", "multiframe_jpegls.dcm"}) {
    for (int frame = 0; frame < 4; ++frame) {
      SCOPED_TRACE(std::string(file) + " frame " + std::to_string(frame));
      const DicomImage image = ReadDicomFile(Syntax(file), frame);
      EXPECT_EQ(image.frames, 4);
      const Pnm expected = ReadPnm(Syntax("expected/multiframe." + std::to_string(frame) + ".pgm"));
      EXPECT_EQ(Rgb(image.bitmap), expected.rgb);
    }
  }
}

TEST(DicomFrames, AFrameBeyondTheLastIsAnError) {
  try {
    ReadDicomFile(Syntax("multiframe.dcm"), 4);
    ADD_FAILURE() << "read succeeded";
  } catch (const DicomReadError& e) {
    EXPECT_EQ(std::string(e.what()), std::string(dicom_msg::kFrameOutOfRange) + "4");
    EXPECT_FALSE(e.listing().empty());
  }
}

struct DamageCase {
  const char* file;
  ErrorCode code;
  std::string message;
};

class DicomDamagedSyntax : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DicomDamagedSyntax, FailsWithAClearMessage) {
  const DamageCase& c = GetParam();
  try {
    ReadDicomFile(Syntax(std::string("must_fail/") + c.file));
    ADD_FAILURE() << "read succeeded";
  } catch (const DicomReadError& e) {
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(std::string(e.what()), c.message);
    EXPECT_GT(e.listing().size(), 10u);  // the header up to the pixel data is still listed
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, DicomDamagedSyntax,
    ::testing::Values(
        DamageCase{"fragment_cut.dcm", ErrorCode::Truncated, std::string(dicom_msg::kFragmentPastEnd) + "0ACE"},
        DamageCase{"fragment_length.dcm", ErrorCode::Truncated, std::string(dicom_msg::kFragmentPastEnd) + "02BE"},
        DamageCase{"fragment_zeroed.dcm", ErrorCode::Codec, dicom_msg::kDecodeFailed},
        DamageCase{"frames_native.dcm", ErrorCode::Truncated, dicom_msg::kFewerFrames},
        DamageCase{"frames_compressed.dcm", ErrorCode::Truncated, dicom_msg::kFewerFrames},
        // Values the decoder library would stop the program on.
        DamageCase{"samples_per_pixel_2.dcm", ErrorCode::Unsupported, "Unsupported samples per pixel: 2"},
        DamageCase{"high_bit_20.dcm", ErrorCode::Corrupt, dicom_msg::kPixelHeader},
        // Codestreams that would make the decoders take far more memory than the picture needs.
        DamageCase{"jpeg_frame_size.dcm", ErrorCode::Corrupt, dicom_msg::kFrameHeader},
        DamageCase{"j2k_decoder_memory.dcm", ErrorCode::Codec, dicom_msg::kDecodeFailed}),
    [](const ::testing::TestParamInfo<DamageCase>& p) {
      const std::string name = p.param.file;
      return name.substr(0, name.find('.'));
    });

// The files of the first fixture set in the forms read now: the same picture as the plain file.
TEST(DicomSyntaxes, ConversionsOfOneFileShowOnePicture) {
  const Bitmap plain = ReadDicomFile(test::DicomData("preamble_8bit.dicom")).bitmap;
  for (const char* file : {"deflated.dicom", "big_endian.dicom", "rle.dicom"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(ReadDicomFile(test::DicomData(file)).bitmap, plain);
  }
  // img2dcm's JPEG file and dcmtk's decompression of it.
  const DicomImage jpeg = ReadDicomFile(test::DicomData("img2dcm_jpeg.dicom"));
  EXPECT_EQ(Rgb(jpeg.bitmap), Rgb(ReadDicomFile(test::DicomData("img2dcm_explicit.dicom")).bitmap));
}

}  // namespace
}  // namespace vistrel
