// Vistrel - picture viewer and organiser.
// The settings store as a registry: key paths in any letter case, and a key's default value.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/settings_store.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

const QString kRoot = QStringLiteral("Software\\Classes");

QString Key(const char* relative) { return kRoot + QLatin1Char('\\') + QString::fromLatin1(relative); }

TEST(IniSettingsStore, KeysMatchInAnyLetterCaseAndKeepTheirFirstSpelling) {
  test::TempDir dir;
  const QString root = QString::fromStdString(dir.path().string());
  {
    IniSettingsStore store(root);
    store.setValue(Key("jpegfile\\Shell\\Open\\Command"), QString(), QString(), QStringLiteral("\"/bin/v\" \"%1\""));
    // Before anything reached the disk, another spelling already finds the same key.
    EXPECT_EQ(store.value(Key("JPEGFILE\\shell\\open\\command"), QString(), QString()),
              QStringLiteral("\"/bin/v\" \"%1\""));
    store.setValue(Key("JpegFile\\SHELL\\Open"), QString(), QString(), QStringLiteral("&Open"));
    ASSERT_TRUE(store.sync());
  }
  // One folder per key, spelt as first written.
  EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Software/Classes/jpegfile/Shell/Open/Command.ini")).isFile());
  EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Software/Classes/jpegfile/Shell/Open.ini")).isFile());
  EXPECT_EQ(QDir(root + QStringLiteral("/Software/Classes")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("jpegfile")});

  // A new store finds them on disk in any spelling, and writes go to the same files.
  IniSettingsStore again(root);
  EXPECT_EQ(again.value(Key("jpegFILE\\shell\\OPEN"), QString(), QString()), QStringLiteral("&Open"));
  again.setValue(Key("JPEGfile\\shell\\view\\COMMAND"), QString(), QString(), QStringLiteral("x"));
  ASSERT_TRUE(again.sync());
  EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Software/Classes/jpegfile/Shell/view/COMMAND.ini")).isFile());
  EXPECT_FALSE(again.value(Key("jpegfile\\Shell\\Edit"), QString(), QString()).has_value());
}

TEST(IniSettingsStore, ADefaultValueIsKeptApartFromNamedValues) {
  test::TempDir dir;
  const QString root = QString::fromStdString(dir.path().string());
  {
    IniSettingsStore store(root);
    store.setValue(Key(".PCX"), QString(), QString(), QStringLiteral("VistrelFile"));
    store.setValue(Key(".PCX"), QString(), QStringLiteral("Content Type"), QStringLiteral("image/x-pcx"));
    ASSERT_TRUE(store.sync());
  }
  IniSettingsStore again(root);
  EXPECT_EQ(again.value(Key(".pcx"), QString(), QString()), QStringLiteral("VistrelFile"));
  EXPECT_EQ(again.value(Key(".pcx"), QString(), QStringLiteral("Content Type")), QStringLiteral("image/x-pcx"));
  EXPECT_FALSE(again.value(Key(".BMP"), QString(), QString()).has_value());
}

TEST(IniSettingsStore, AFailedWriteIsReportedBySync) {
  test::TempDir dir;
  // A file where the key's folder must go: the folder cannot be made.
  const QString root = QString::fromStdString(dir.path().string());
  QFile blocker(root + QStringLiteral("/Software"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  IniSettingsStore store(root);
  store.setValue(Key(".PCX"), QString(), QString(), QStringLiteral("VistrelFile"));
  EXPECT_FALSE(store.sync());
}

TEST(MemorySettingsStore, KeysMatchInAnyLetterCase) {
  MemorySettingsStore store;
  store.setValue(Key("VistrelFile\\Shell\\Open"), QString(), QString(), QStringLiteral("&Open"));
  EXPECT_EQ(store.value(Key("vistrelfile\\shell\\open"), QString(), QString()), QStringLiteral("&Open"));
  EXPECT_EQ(store.value(QStringLiteral("software/classes/VISTRELFILE/shell/open"), QString(), QString()),
            QStringLiteral("&Open"));
  EXPECT_FALSE(store.value(Key("VistrelFile\\Shell\\Open"), QString(), QStringLiteral("x")).has_value());
}

}  // namespace
}  // namespace vistrel
