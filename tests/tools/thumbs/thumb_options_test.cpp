// Vistrel - picture viewer and organiser.
// Thumbnail sizes, names and the checks a run's options must pass.
#include <gtest/gtest.h>

#include "tools/thumbs/thumb_options.h"
#include "tools/thumbs/thumbs_messages.h"

namespace vistrel::thumbs {
namespace {

// Both sides scale by the smaller of the two box-to-picture ratios, so a small picture is enlarged
// as well: 10 x 20 into 300 x 100 is limited by its height, factor 5, and gives 50 x 100.
TEST(FitThumbSize, KeepsTheAspectRatioWithTruncatedSides) {
  struct Case {
    int pw, ph, tw, th, w, h;
  };
  // 640 x 480 gives 150 * 480 / 640 = 112.5, cut to 112 rather than rounded. 799 x 533 pins the
  // less obvious result: the width limits the scale, yet 149 is expected, not 150. A zero side
  // gives 0 x 0 instead of a division by zero.
  const Case cases[] = {
      {640, 480, 150, 150, 150, 112},  {480, 640, 150, 150, 112, 150}, {100, 100, 150, 150, 150, 150},
      {799, 533, 150, 150, 149, 100},  {4000, 3000, 150, 150, 150, 112}, {3000, 4000, 150, 150, 112, 150},
      {10, 20, 300, 100, 50, 100},     {1, 1, 7, 9, 7, 7},              {0, 480, 150, 150, 0, 0},
      {640, 0, 150, 150, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " into " << c.tw << "x" << c.th);
    EXPECT_EQ(FitThumbSize(c.pw, c.ph, c.tw, c.th), (ThumbSize{c.w, c.h}));
  }
}

TEST(ThumbnailSize, ExactOrFittedAndNeverBelowOnePixel) {
  TOptRec o;
  EXPECT_EQ(ThumbnailSize(o, 799, 533), (ThumbSize{149, 100}));
  o.Proportional = false;
  EXPECT_EQ(ThumbnailSize(o, 799, 533), (ThumbSize{150, 150}));
  // With Proportional off the picture's own size has no say, so even 5 x 5 fills the whole box.
  EXPECT_EQ(ThumbnailSize(o, 5, 5), (ThumbSize{150, 150}));
  o.Proportional = true;
  // 10000 x 20 into 150 x 150 truncates the height to 0; a thumbnail keeps at least one row.
  EXPECT_EQ(FitThumbSize(10000, 20, 150, 150).height, 0);
  EXPECT_EQ(ThumbnailSize(o, 10000, 20), (ThumbSize{150, 1}));
}

// The options carry over from one expectation to the next, so each block changes just the fields
// it is about.
TEST(ThumbnailName, PrefixNameWithoutLastExtensionAndTypeExtension) {
  TOptRec o;
  o.OutDir = "/out";
  EXPECT_EQ(ThumbnailName(o, "/pics/a.b.png"), "/out/tn_a.b.jpg");
  // A folder that already ends in a slash must not get a second one.
  o.OutDir = "/out/";
  EXPECT_EQ(ThumbnailName(o, "/pics/a.jpg"), "/out/tn_a.jpg");
  o.OutType = 1;
  o.Prefix = "";
  EXPECT_EQ(ThumbnailName(o, "/pics/photo.JPEG"), "/out/photo.gif");
  o.OutType = 2;
  o.Prefix = "small ";
  // The dot in the folder name pics.d is not an extension; the search for one has to stay within
  // the file name.
  EXPECT_EQ(ThumbnailName(o, "/pics.d/noext"), "/out/small noext.bmp");
  EXPECT_EQ(ThumbnailName(o, "relative.png"), "/out/small relative.bmp");
  // a.jpg and a.png give the same name.
  o.Prefix = "tn_";
  EXPECT_EQ(ThumbnailName(o, "/p/a.jpg"), ThumbnailName(o, "/p/a.png"));
}

TEST(ThumbTables, CaptionsExtensionsAndPalette) {
  // A caption's position is the style number passed to ApplyThumbStyle, so reordering the table
  // would put captions on the wrong effects.
  EXPECT_STREQ(kStyleCaptions[0], "Add Drop Highlight");
  EXPECT_STREQ(kStyleCaptions[5], "Mandleframe");
  EXPECT_STREQ(kStyleCaptions[9], "Oval Buttonise (Double Round)");
  EXPECT_STREQ(kStyleCaptions[11], "Plain (No Effect)");
  EXPECT_STREQ(kStyleCaptions[kDefaultStyle], "Trace");
  EXPECT_STREQ(kOutputTypes[0].caption, "JPG Files");
  EXPECT_STREQ(kOutputTypes[1].extension, ".gif");
  EXPECT_STREQ(kOutputTypes[2].caption, "BMP Files");
  EXPECT_EQ(kEffectPalette[1], 0x0000FFu);  // red as 0x00BBGGRR
  EXPECT_EQ(kEffectPalette[19], 0x9F9F9Fu);
}

TEST(OptionsProblem, RefusesWhatNoRunCouldUse) {
  TOptRec o;
  EXPECT_EQ(OptionsProblem(o), std::string(msg::kNoOutputFolder));
  o.OutDir = "/tmp/x";
  EXPECT_EQ(OptionsProblem(o), std::nullopt);
  o.Width = 0;
  EXPECT_EQ(OptionsProblem(o), std::string(msg::kThumbSizeBelowOne));
  // Each bad value is put right before the next one is set, so that each message comes from a
  // single cause.
  o.Width = 150;
  o.Height = -3;
  EXPECT_EQ(OptionsProblem(o), std::string(msg::kThumbSizeBelowOne));
  o.Height = 150;
  o.OutType = 3;
  EXPECT_EQ(OptionsProblem(o), std::string(msg::kUnknownOutputType));
  o.OutType = 0;
  // Both sides are above zero here, but 2^20 * 2^20 is 2^40 pixels, more than a 32-bit product can
  // hold.
  o.Width = o.Height = 1 << 20;
  EXPECT_EQ(OptionsProblem(o), std::string(msg::kThumbTooLarge));
}

}  // namespace
}  // namespace vistrel::thumbs
