// Vistrel - picture viewer and organiser.
// File names that are not UTF-8: carried in QString without loss, listed and opened by their bytes;
// the folder scanner's order without regard to letter case, also under the C locale.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCollator>
#include <QLocale>

#include "platform/folder_scanner.h"
#include "platform/native_names.h"
#include "support/temp_dir.h"

QT_BEGIN_NAMESPACE
// Readable names in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vistrel {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

TEST(NativeNames, EveryByteStringComesBackUnchanged) {
  const QByteArray cases[] = {
      "plain.png",
      "caf\xC3\xA9.png",             // valid UTF-8
      "caf\xE9.png",                 // Latin-1
      "\xF0\x9F\x98\x80 smile.gif",  // a four-byte sequence
      "over\xC0\xAFlong",            // an overlong '/'
      "sur\xED\xA0\x80rogate",       // an encoded surrogate
      "cut\xE2\x82",                 // a sequence cut short at the end
      "\xFF\xFE\x80\xBF",            // bytes that never start a sequence
      "\xED\xB3\xA9",                // the UTF-8 form of U+DCE9, which must not pass for byte E9
  };
  for (const QByteArray& bytes : cases) {
    SCOPED_TRACE(bytes.toHex().toStdString());
    const QString name = NameFromBytes(bytes);
    EXPECT_EQ(NameToBytes(name), bytes);
    EXPECT_EQ(NativePath(name), bytes.toStdString());
    // Valid UTF-8 reads as Qt reads it; anything else differs from Qt's lossy reading.
    if (QString::fromUtf8(bytes).toUtf8() == bytes) EXPECT_EQ(name, QString::fromUtf8(bytes));
    else EXPECT_NE(name, QString::fromUtf8(bytes));
  }
  EXPECT_EQ(NameFromBytes("caf\xE9").back(), QChar(0xDCE9));
  // A QString from Qt's own sources is its UTF-8.
  EXPECT_EQ(NameToBytes(QStringLiteral("\u00E9t\u00E9")), QByteArray("\xC3\xA9t\xC3\xA9"));
}

TEST(NativeNames, ArgumentsAbsoluteNamesAndUrls) {
  char arg0[] = "vistrel";
  char arg1[] = "/p/caf\xE9.png";
  char* argv[] = {arg0, arg1, nullptr};
  const QStringList args = ArgumentsFromArgv(2, argv);
  ASSERT_EQ(args.size(), 1);
  EXPECT_EQ(NameToBytes(args[0]), QByteArray(arg1));
  EXPECT_EQ(AbsoluteName(QStringLiteral("/a/b/../c//d.png")), QStringLiteral("/a/c/d.png"));
  EXPECT_TRUE(AbsoluteName(QStringLiteral("x.png")).startsWith(QLatin1Char('/')));
  EXPECT_EQ(FileUrl(args[0]), QStringLiteral("file:///p/caf%E9.png"));
  EXPECT_EQ(NameToBytes(NameFromUrl(QUrl(FileUrl(args[0])))), QByteArray(arg1));
}

TEST(NativeNames, FilesWithForeignBytesAreListedStatedAndRemoved) {
  test::TempDir dir;
  const std::string foreign = dir.file("caf\xE9.bmp");
  test::WriteBytes(foreign, {'B', 'M', 1, 2});
  test::WriteBytes(dir.file(".hidden.png"), {1});
  ASSERT_EQ(::mkdir(dir.file("sub.png").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(dir.file("sub.png").c_str(), dir.file("link.png").c_str()), 0);

  QStringList listed = ListFolderEntries(Q(dir.path().string()));
  listed.sort();
  const QString name = NameFromBytes(QByteArray(foreign.c_str()));
  EXPECT_EQ(listed, (QStringList{Q(dir.file(".hidden.png")), name}));  // no folder, no link to one

  EXPECT_TRUE(IsFile(name));
  EXPECT_FALSE(IsFolder(name));
  EXPECT_TRUE(IsFolder(Q(dir.file("sub.png"))));
  EXPECT_EQ(StatName(name).size, 4);
  // Qt's own reading of the name does not reach the file; ours does.
  EXPECT_FALSE(IsFile(QString::fromUtf8(foreign.c_str())));
  EXPECT_TRUE(RemoveFile(name));
  EXPECT_FALSE(Exists(name));
}

class ScannerOrder : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam()))); }
  void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

// A, b, C whatever the locale: under "C" Qt's sort keys are plain bytes ("A", "C", "b").
TEST_P(ScannerOrder, IgnoresLetterCase) {
  ASSERT_EQ(QCollator().locale().name(), QLocale(QString::fromLatin1(GetParam())).name());
  test::TempDir dir;
  for (const char* name : {"C.bmp", "b.JPG", "A.png", "d.gif", "caf\xE9.png"}) test::WriteBytes(dir.file(name), {1});
  const QString base = Q(dir.path().string());
  EXPECT_EQ(ScanFolderFiles(base),
            (QStringList{base + QStringLiteral("/A.png"), base + QStringLiteral("/b.JPG"), base + QStringLiteral("/C.bmp"),
                         NameFromBytes(QByteArray(dir.file("caf\xE9.png").c_str())), base + QStringLiteral("/d.gif")}));
}

INSTANTIATE_TEST_SUITE_P(Locales, ScannerOrder, ::testing::Values("C", "en_US", "de_DE"));

}  // namespace
}  // namespace vistrel
