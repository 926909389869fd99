// Vistrel - picture viewer and organiser.
// The ICC transforms: profiles that cannot serve are refused, not guessed at; transforms are
// cached per profile and layout; alpha is carried over; several threads may share one.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <thread>

#include "formats/photo/colour_transform.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

std::vector<std::uint8_t> Profile(const char* name) { return test::ReadBytes(test::DataPath(std::string("photo/profiles/") + name)); }

TEST(ColourTransform, UnusableProfilesGiveNone) {
  const std::vector<std::uint8_t> adobe = Profile("AdobeRGB1998.icc");
  EXPECT_EQ(ColourTransform::ToSrgb({}, {}), nullptr);
  const std::vector<std::uint8_t> junk(500, 0x5A);
  EXPECT_EQ(ColourTransform::ToSrgb(junk, {}), nullptr);
  // An RGB profile for CMYK or grey samples does not fit them.
  EXPECT_EQ(ColourTransform::ToSrgb(adobe, {SampleModel::Cmyk, 1, 4, false, false}), nullptr);
  EXPECT_EQ(ColourTransform::ToSrgb(adobe, {SampleModel::Grey, 1, 3, false, false}), nullptr);
  const auto usable = ColourTransform::ToSrgb(adobe, {});
  ASSERT_NE(usable, nullptr);
  EXPECT_TRUE(usable->usesTables());  // a matrix/TRC profile: the fast path
  // Cut to its header, the profile no longer reads.
  EXPECT_EQ(ColourTransform::ToSrgb(std::span(adobe).first(200), {}), nullptr);
}

// A profile whose red colorant is thousands of times brighter than white (as damaged files
// carry) maps colours far outside linear light: its conversion must not take the table path,
// whose sums would overflow, and still gives Little CMS's own answer.
TEST(ColourTransform, AbsurdProfilesGoThroughLittleCmsItself) {
  cmsHPROFILE wild = cmsCreate_sRGBProfile();
  ASSERT_NE(wild, nullptr);
  cmsCIEXYZ red = {4000.0, 2000.0, 100.0};
  ASSERT_TRUE(cmsWriteTag(wild, cmsSigRedColorantTag, &red));
  cmsUInt32Number size = 0;
  ASSERT_TRUE(cmsSaveProfileToMem(wild, nullptr, &size));
  std::vector<std::uint8_t> icc(size);
  ASSERT_TRUE(cmsSaveProfileToMem(wild, icc.data(), &size));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM reference = cmsCreateTransform(wild, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
  cmsCloseProfile(wild);
  cmsCloseProfile(srgb);
  ASSERT_NE(reference, nullptr);

  const auto t = ColourTransform::ToSrgb(icc, {});
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->usesTables());
  std::vector<std::uint8_t> pixels;
  for (int v = 0; v < 256; v += 5) pixels.insert(pixels.end(), {std::uint8_t(v), std::uint8_t(255 - v), 255});
  std::vector<std::uint8_t> ours(pixels.size()), want(pixels.size());
  t->convert(pixels.data(), ours.data(), pixels.size() / 3);
  cmsDoTransform(reference, pixels.data(), want.data(), static_cast<cmsUInt32Number>(pixels.size() / 3));
  cmsDeleteTransform(reference);
  EXPECT_EQ(ours, want);
}

TEST(ColourTransform, MadeOncePerProfileAndLayout) {
  const std::vector<std::uint8_t> adobe = Profile("AdobeRGB1998.icc");
  const auto a = ColourTransform::ToSrgb(adobe, {});
  const auto b = ColourTransform::ToSrgb(adobe, {});
  EXPECT_EQ(a.get(), b.get());
  const auto c = ColourTransform::ToSrgb(adobe, {SampleModel::Rgb, 2, 3, false, false});
  EXPECT_NE(a.get(), c.get());
}

TEST(ColourTransform, AdobeGreenIsMoreSaturatedThanSrgbCanShow) {
  const auto t = ColourTransform::ToSrgb(Profile("AdobeRGB1998.icc"), {});
  ASSERT_NE(t, nullptr);
  const std::uint8_t green[3] = {0, 255, 0};  // blue, green, red
  std::uint8_t out[3];
  t->convert(green, out, 1);
  EXPECT_EQ(out[1], 255);  // clipped at the gamut's edge
  const std::uint8_t grey[3] = {128, 128, 128};
  t->convert(grey, out, 1);
  for (std::uint8_t v : out) EXPECT_NEAR(v, 128, 3);  // the same grey
  const std::uint8_t mid[3] = {60, 120, 180};
  t->convert(mid, out, 1);
  EXPECT_GT(out[2], 180);  // Adobe's red primary lies outside sRGB's: the same numbers mean more red
}

TEST(ColourTransform, AlphaIsCarriedOver) {
  const auto t8 = ColourTransform::ToSrgb(Profile("AdobeRGB1998.icc"), {SampleModel::Rgb, 1, 4, true, false});
  ASSERT_NE(t8, nullptr);
  std::uint8_t px[8] = {10, 20, 30, 77, 200, 100, 50, 0};
  t8->convert(px, px, 2);  // in place
  EXPECT_EQ(px[3], 77);
  EXPECT_EQ(px[7], 0);
  const auto t16 = ColourTransform::ToSrgb(Profile("AdobeRGB1998.icc"), {SampleModel::Rgb, 2, 4, true, false});
  ASSERT_NE(t16, nullptr);
  const std::uint16_t wide[4] = {0, 0, 0, 0x8080};
  std::uint8_t out[4];
  t16->convert(wide, out, 1);
  EXPECT_EQ(out[3], 0x80);
}

TEST(ColourTransform, DisplayTransformsNeedAnRgbDisplayProfile) {
  EXPECT_EQ(ColourTransform::SrgbToDisplay({}), nullptr);
  const auto t = ColourTransform::SrgbToDisplay(Profile("AdobeRGB1998.icc"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->outputBytesPerPixel(), 4);
  std::uint8_t px[4] = {0, 0, 255, 0xFF};  // sRGB red
  t->convert(px, px, 1);
  EXPECT_LT(px[2], 255);  // less red in Adobe RGB's numbers
  EXPECT_EQ(px[3], 0xFF);
}

TEST(ColourTransform, ThreadsShareOneTransform) {
  const auto t = ColourTransform::ToSrgb(Profile("AdobeRGB1998.icc"), {});
  ASSERT_NE(t, nullptr);
  std::vector<std::uint8_t> in(3 * 4096);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i * 13);
  std::vector<std::uint8_t> once(in.size());
  t->convert(in.data(), once.data(), 4096);
  std::vector<std::vector<std::uint8_t>> outs(4, std::vector<std::uint8_t>(in.size()));
  std::vector<std::thread> threads;
  for (auto& out : outs)
    threads.emplace_back([&] {
      for (int k = 0; k < 20; ++k) t->convert(in.data(), out.data(), 4096);
    });
  for (auto& th : threads) th.join();
  for (const auto& out : outs) EXPECT_EQ(out, once);
}

}  // namespace
}  // namespace vistrel
