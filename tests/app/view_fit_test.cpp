// Vistrel - picture viewer and organiser.
#include "app/view_fit.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

// Checks the fitted and zoomed picture sizes against worked numbers where rounding matters.
// Fitting cuts fractions off: 700 of 2100 is a third, which single precision cannot hold exactly,
// so the width becomes 699. Zooming rounds to the nearest instead.
TEST(FitSize, SinglePrecisionPercentageTruncatesToTheWorkedSizes) {
  struct Case {
    int pw, ph, cw, ch, w, h;
  } cases[] = {
      {1600, 1000, 800, 600, 800, 500},
      {300, 200, 800, 600, 300, 200},  // never enlarged
      {2100, 1500, 700, 500, 699, 499},
      {1920, 1080, 640, 480, 639, 359},
      {1000, 3000, 800, 600, 200, 600},
      {801, 10, 800, 600, 799, 9},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitSize(c.pw, c.ph, c.cw, c.ch), QSize(c.w, c.h)) << c.pw << "x" << c.ph << " in " << c.cw << "x" << c.ch;
}

// The factor is 1 + 0.2 per position, multiplied when positive and divided when negative: -13
// gives 1000 / 3.6 = 278. The hint shows the distance plus one.
TEST(ZoomFor, StepsAndHints) {
  struct Case {
    int position, width, expected_width;
    bool stretched;
    const char* hint;
  } cases[] = {
      {0, 1000, 1000, false, "Viewing 1/1"},
      {-1, 1000, 833, true, "Zoomed Out (2)"},
      {1, 1000, 1200, true, "Zoomed In (2)"},
      {13, 1000, 3600, true, "Zoomed In (14)"},
      {-13, 1000, 278, true, "Zoomed Out (14)"},
      {6, 5, 11, true, "Zoomed In (7)"},  // 5 x 2.2f = 11.0000002: rounds to 11
  };
  for (const Case& c : cases) {
    const ZoomStep step = ZoomFor(c.position, c.width, 10);
    EXPECT_EQ(step.size.width(), c.expected_width) << c.position;
    EXPECT_EQ(step.stretched, c.stretched) << c.position;
    EXPECT_EQ(step.hint, QString::fromLatin1(c.hint)) << c.position;
  }
}

// Rounding halves up would make the width 3.
TEST(ZoomFor, HalvesRoundToEven) {
  // 5 / 2.0 = 2.5 and 7 / 2.0 = 3.5: ties go to the even neighbour.
  EXPECT_EQ(ZoomFor(-5, 5, 7).size, QSize(2, 4));
}

}  // namespace
}  // namespace vistrel
