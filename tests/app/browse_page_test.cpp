// Vistrel - picture viewer and organiser.
#include "app/browse_page.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

TEST(BrowsePage, FixedLinesAroundOneImageLinePerFile) {
  EXPECT_EQ(BrowsePageText({}),
            QStringLiteral("<HTML><HEAD><TITLE></TITLE></HEAD>\r\n<BODY>\r\n<H1 align=\"center\">Browse</h1>\r\n"
                           "</BODY></HTML>\r\n"));
  const QString page = BrowsePageText({QStringLiteral("/p/a.jpg"), QStringLiteral("C:\\b.png")});
  EXPECT_TRUE(page.contains(QStringLiteral("<img width=100 height=100 src=\"file:///p/a.jpg\"><BR>\r\n"
                                           "<img width=100 height=100 src=\"file://C:\\b.png\"><BR>\r\n")));
}

TEST(BrowsePage, FileNamesCannotAddMarkup) {
  const QString page = BrowsePageText({QStringLiteral("/p/\"><script>alert(1)</script>&.jpg")});
  EXPECT_FALSE(page.contains(QStringLiteral("<script>")));
  EXPECT_TRUE(page.contains(QStringLiteral("src=\"file:///p/&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&amp;.jpg\"")));
}

}  // namespace
}  // namespace vistrel
