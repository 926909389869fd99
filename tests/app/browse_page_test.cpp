// Vistrel - picture viewer and organiser.
#include "app/browse_page.h"

#include <gtest/gtest.h>

#include <QUrl>

#include "platform/native_names.h"

namespace vistrel {
namespace {

// Checks the HTML text that BrowsePageText builds from a list of file names, by comparing literal
// pieces of the page. The tests go from the fixed frame through markup characters to names that
// need percent-encoding. The last one also takes the links out of the page again and parses them
// with QUrl, so that encoding and decoding are checked against each other.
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

// "%", "#" and "?" are percent-encoded so that the link still names the file; so are bytes of a
// name that is not UTF-8. A URL parser gets the exact names back.
TEST(BrowsePage, LinksKeepNamesWithUrlCharactersAndForeignBytes) {
  const QString url_chars = QStringLiteral("/p/50% off #1?.jpg");
  // A lone E9 byte followed by "." is not valid UTF-8, so this name has to survive as raw bytes.
  const QString latin1 = NameFromBytes(QByteArray("/p/caf\xE9.png"));
  const QString page = BrowsePageText({url_chars, latin1, QStringLiteral("/p/\u00E9t\u00E9 a+b.gif")});
  EXPECT_TRUE(page.contains(QStringLiteral("src=\"file:///p/50%25 off %231%3F.jpg\"><BR>\r\n")));
  EXPECT_TRUE(page.contains(QStringLiteral("src=\"file:///p/caf%E9.png\"><BR>\r\n")));
  EXPECT_TRUE(page.contains(QStringLiteral("src=\"file:///p/\u00E9t\u00E9 a+b.gif\"><BR>\r\n")));  // as it stands

  const QStringList links = [&] {
    QStringList out;
    for (const QString& line : page.split(QStringLiteral("\r\n")))
      if (line.startsWith(QStringLiteral("<img"))) out << line.section(QLatin1Char('"'), 1, 1);
    return out;
  }();
  ASSERT_EQ(links.size(), 3);
  EXPECT_EQ(QUrl(links[0]).toLocalFile(), url_chars);
  EXPECT_EQ(NameFromUrl(QUrl(links[1])), latin1);
  EXPECT_EQ(NameToBytes(NameFromUrl(QUrl(links[1]))), QByteArray("/p/caf\xE9.png"));
}

}  // namespace
}  // namespace vistrel
