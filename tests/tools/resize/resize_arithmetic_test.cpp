// Vistrel - picture viewer and organiser.
#include <gtest/gtest.h>

#include "tools/resize/resize_arithmetic.h"
#include "tools/resize/resize_messages.h"
#include "util/error.h"

namespace vistrel::resize {
namespace {

// Exercises the resize arithmetic without any window. The tests start from InitialValues, pass
// typed text to one of the edit functions, and compare the ResizeValues it returns with numbers
// worked out by hand. Text that cannot be used is reported by a thrown Error, which the helper
// here turns into a plain string so that a test can compare the exact message. The tests share no
// state, so their order does not matter.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

// The ratio is shown with 15 significant digits and without trailing zeros, so 1024/768 ends after
// fourteen 3s while 200/100 is just "2". The decimal separator is the caller's choice and changes
// nothing else.
TEST(ResizeArithmetic, InitialValuesAndRatioText) {
  const ResizeValues v = InitialValues(1024, 768);
  EXPECT_EQ(v.new_width, 1024);
  EXPECT_EQ(v.new_height, 768);
  EXPECT_EQ(v.width_percent, 100);
  EXPECT_EQ(v.height_percent, 100);
  EXPECT_EQ(FormatRatio(v.aspect_ratio, '.'), "1.33333333333333");
  EXPECT_EQ(FormatRatio(v.aspect_ratio, ','), "1,33333333333333");
  EXPECT_EQ(FormatRatio(InitialValues(200, 100).aspect_ratio, '.'), "2");
}

TEST(ResizeArithmetic, WorkedValues) {
  struct Case {
    int ow, oh;
    enum { Width, Height, WidthPercent, HeightPercent } edit;
    const char* text;
    // Reaches only WidthTyped and HeightTyped; the percent rows pass a literal true below.
    bool keep;
    int w, h, wp, hp;
  };
  // The expected numbers follow from the original size. Width 800 of 1024x768 gives height 800 /
  // 1.3333 = 600, and both percentages are 78.125, shown as 78. Exact halves go to the even
  // neighbour: 50.5 becomes 50 but 51.5 becomes 52. "0800" is read as decimal in spite of its
  // leading zero, and blanks around a number are ignored.
  const Case cases[] = {
      {1024, 768, Case::Width, "800", true, 800, 600, 78, 78},            // 78.125
      {1024, 768, Case::WidthPercent, "33", true, 338, 253, 33, 33},      // 337.92, 253.44
      {1024, 768, Case::HeightPercent, "33", true, 338, 253, 33, 33},
      {200, 100, Case::Width, "101", true, 101, 50, 50, 50},              // 50.5 to even
      {200, 100, Case::Width, "103", true, 103, 52, 52, 52},              // 51.5 to even
      {200, 100, Case::Width, "103", false, 103, 100, 52, 100},           // unchecked: height stays
      {200, 100, Case::Height, "51", true, 102, 51, 51, 51},
      {1024, 768, Case::Width, "0800", true, 800, 600, 78, 78},
      {1024, 768, Case::Width, " 640 ", true, 640, 480, 62, 62},          // 62.5 to even
  };
  for (const Case& c : cases) {
    const ResizeValues v = InitialValues(c.ow, c.oh);
    std::optional<ResizeValues> r;
    switch (c.edit) {
      case Case::Width: r = WidthTyped(v, c.text, c.keep); break;
      case Case::Height: r = HeightTyped(v, c.text, c.keep); break;
      case Case::WidthPercent: r = WidthPercentTyped(v, c.text, true); break;
      case Case::HeightPercent: r = HeightPercentTyped(v, c.text, true); break;
    }
    // Must stop the test here, because the lines below dereference r.
    ASSERT_TRUE(r) << c.text;
    EXPECT_EQ(r->new_width, c.w) << c.ow << "x" << c.oh << " " << c.text;
    EXPECT_EQ(r->new_height, c.h) << c.ow << "x" << c.oh << " " << c.text;
    EXPECT_EQ(r->width_percent, c.wp) << c.text;
    EXPECT_EQ(r->height_percent, c.hp) << c.text;
  }
}

// An empty edit is no error: the four size functions return no value, which tells the caller to
// leave everything as it is.
TEST(ResizeArithmetic, EmptyTextChangesNothing) {
  const ResizeValues v = InitialValues(640, 480);
  EXPECT_FALSE(WidthTyped(v, "", true));
  EXPECT_FALSE(HeightTyped(v, "", true));
  EXPECT_FALSE(WidthPercentTyped(v, "", true));
  EXPECT_FALSE(HeightPercentTyped(v, "", true));
  // The ratio edit only skips the reading and still recomputes the height from the width.
  ResizeValues wide = v;
  // Height is still 480 at this point, so the 600 expected below (800 / 1.3333) can only come from
  // a recomputation.
  wide.new_width = 800;
  const ResizeValues r = RatioTyped(wide, "", '.');
  EXPECT_EQ(r.new_height, 600);
  EXPECT_EQ(r.aspect_ratio, v.aspect_ratio);
}

// RatioTyped takes no keep flag. Height becomes 800 / 2.5 = 320, and the percentages refer to the
// original 1000x500: 800 is 80 percent and 320 is 64 percent.
TEST(ResizeArithmetic, RatioRecomputesHeightWhetherOrNotKept) {
  ResizeValues v = InitialValues(1000, 500);
  v.new_width = 800;
  const ResizeValues r = RatioTyped(v, "2,5", ',');
  EXPECT_EQ(r.aspect_ratio, 2.5);
  EXPECT_EQ(r.new_height, 320);
  EXPECT_EQ(r.width_percent, 80);
  EXPECT_EQ(r.height_percent, 64);
}

// Messages quote the text as typed. A number too large for an int gets the same message as one
// with stray letters. "0" does read as a ratio, so its error comes from the division and has a
// different text.
TEST(ResizeArithmetic, Errors) {
  const ResizeValues v = InitialValues(1024, 768);
  EXPECT_EQ(ErrorOf([&] { WidthTyped(v, "80x", true); }), "'80x' is not a valid integer value");
  EXPECT_EQ(ErrorOf([&] { HeightPercentTyped(v, "5.5", true); }), "'5.5' is not a valid integer value");
  EXPECT_EQ(ErrorOf([&] { WidthTyped(v, "99999999999", true); }), "'99999999999' is not a valid integer value");
  EXPECT_EQ(ErrorOf([&] { RatioTyped(v, "abc", '.'); }), "'abc' is not a valid floating point value");
  EXPECT_EQ(ErrorOf([&] { RatioTyped(v, "1.5", ','); }), "'1.5' is not a valid floating point value");
  EXPECT_EQ(ErrorOf([&] { RatioTyped(v, "inf", '.'); }), "'inf' is not a valid floating point value");
  EXPECT_EQ(ErrorOf([&] { RatioTyped(v, "0", '.'); }), msg::kFloatDivisionByZero);
  // A result beyond the integer range is refused instead of wrapping.
  EXPECT_EQ(ErrorOf([&] { RatioTyped(v, "1e-12", '.'); }), msg::kInvalidFloatOperation);
  // Exponents are accepted in the ratio, with a capital E too.
  EXPECT_EQ(RatioTyped(v, "1E2", '.').aspect_ratio, 100.0);
}

TEST(ResizeArithmetic, ScreenSizesKeepPercentages) {
  ResizeValues v = InitialValues(1000, 1000);
  // 42 does not fit any size set here, so a percentage that had been recomputed would show.
  v.width_percent = 42;
  // Walks the table itself, so an added size is covered without a change here; the literal checks
  // below pin single tags independently of the table.
  for (const ScreenSize& s : kScreenSizes) {
    const ResizeValues r = ScreenSizePicked(v, s.tag);
    EXPECT_EQ(r.new_width, s.width);
    EXPECT_EQ(r.new_height, s.height);
    EXPECT_EQ(r.width_percent, 42);
  }
  EXPECT_EQ(ScreenSizePicked(v, 3).new_width, 1024);
  EXPECT_EQ(ScreenSizePicked(v, 3).new_height, 768);
  // 100 differs from the 1000 in v, so these tags do set a size instead of leaving the old one.
  EXPECT_EQ(ScreenSizePicked(v, 0).new_width, 100);
  EXPECT_EQ(ScreenSizePicked(v, 10).new_height, 100);
}

}  // namespace
}  // namespace vistrel::resize
