// Vistrel - picture viewer and organiser.
// The desktop side of file associations against a sandboxed set of XDG folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/desktop_integration.h"
#include "platform/desktop_messages.h"
#include "support/xdg_sandbox.h"
#include "util/error.h"

namespace vistrel {
namespace {

// Takes the place of the real process runner, so the tests start no tool. Programs listed in
// missing are reported as unavailable, and each run is noted in calls and gets the same result.
class RecordingRunner : public ProcessRunner {
 public:
  QStringList missing;
  QStringList calls;
  bool available(const QString& program) const override { return !missing.contains(program); }
  Result run(const QString& program, const QStringList& arguments) override {
    // Program and arguments are joined with single spaces, so a test can compare a whole call as
    // one string.
    calls << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    return {true, 0, {}};
  }
};

// The marker text keeps a file that cannot be opened distinct from an empty one, so comparing with
// expected contents fails visibly.
QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates the parent folders first and replaces any earlier contents. The function returns void
// because ASSERT_TRUE needs that, and a failed assertion leaves only this function, not the
// calling test. The file is closed on return, so the code under test sees all the bytes.
void Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

class DesktopIntegrationTest : public ::testing::Test {
 protected:
  // Checks that the folders lie inside the sandbox before a test writes anything. A fatal failure
  // here keeps the test body from running, so the real user's settings are not touched.
  void SetUp() override {
    ASSERT_TRUE(sandbox.contains(desktop.folders().data_home));
    ASSERT_TRUE(sandbox.contains(desktop.folders().config_home));
    ASSERT_TRUE(sandbox.contains(desktop.mimeAppsListPath()));
  }
  QString List() const { return desktop.mimeAppsListPath(); }

  // The order of these members matters: they are initialised from top to bottom, and desktop reads
  // the environment and takes the runner while it is being built. Both must exist by then.
  test::XdgSandbox sandbox;
  std::shared_ptr<RecordingRunner> runner = std::make_shared<RecordingRunner>();
  DesktopIntegration desktop{XdgFolders::FromEnvironment(), runner};
};

TEST_F(DesktopIntegrationTest, FoldersComeFromTheEnvironmentAndIgnoreRelativeValues) {
  EXPECT_EQ(desktop.applicationsFolder(), sandbox.path("home/.local/share/applications"));
  EXPECT_EQ(desktop.mimeFolder(), sandbox.path("home/.local/share/mime"));
  EXPECT_EQ(List(), sandbox.path("home/.config/mimeapps.list"));
  // The desktop member was built before these changes, so the folders are read afresh from the
  // environment for the checks below.
  qputenv("XDG_DATA_HOME", "relative/share");
  qputenv("XDG_CONFIG_DIRS", "relative:/etc/x");
  const XdgFolders f = XdgFolders::FromEnvironment();
  EXPECT_EQ(f.data_home, sandbox.path("home/.local/share"));  // the fallback below HOME
  // The list is split at the colon and only its absolute entry is kept.
  EXPECT_EQ(f.config_dirs, QStringList{QStringLiteral("/etc/x")});
  qunsetenv("XDG_DATA_HOME");
  qputenv("HOME", "");
  // With XDG_DATA_HOME unset and HOME empty there is nothing to build the fallback from, so the
  // folder stays empty instead of becoming a path such as "/.local/share".
  EXPECT_TRUE(XdgFolders::FromEnvironment().data_home.isEmpty());
  const DesktopIntegration homeless(XdgFolders::FromEnvironment(), runner);
  try {
    homeless.writeDataFile(QStringLiteral("applications/x.desktop"), "x");
    FAIL() << "wrote without a data folder";
  } catch (const Error& e) {
    EXPECT_EQ(e.what(), std::string(msg::kNoUserFolders));
  }
}

TEST_F(DesktopIntegrationTest, DataFilesStayBelowTheDataFolder) {
  desktop.writeDataFile(QStringLiteral("applications/vistrel.desktop"), "[Desktop Entry]\n");
  EXPECT_EQ(Read(sandbox.path("home/.local/share/applications/vistrel.desktop")), "[Desktop Entry]\n");
  // A second write replaces the file; appending would leave both texts in it.
  desktop.writeDataFile(QStringLiteral("applications/vistrel.desktop"), "second\n");
  EXPECT_EQ(Read(sandbox.path("home/.local/share/applications/vistrel.desktop")), "second\n");
  // One case for each way a name can be wrong: climbing out at once, an absolute path, climbing
  // out after a harmless first part, an empty part in the middle, and no name at all.
  for (const char* bad : {"../escape", "/etc/passwd", "a/../../b", "a//b", ""})
    EXPECT_THROW(desktop.writeDataFile(QString::fromLatin1(bad), "x"), Error) << bad;
  // This is where "../escape" would have landed, one level above the data folder.
  EXPECT_FALSE(QFileInfo::exists(sandbox.path("home/.local/escape")));

  // A file where a folder must go.
  Write(sandbox.path("home/.local/share/mime"), "not a folder");
  // The message must name the folder that could not be made, mime/packages, and not the file that
  // was to go into it.
  try {
    desktop.writeDataFile(QStringLiteral("mime/packages/vistrel.xml"), "x");
    FAIL() << "wrote below a file";
  } catch (const Error& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()),
              QString::fromUtf8(msg::kFolderNotMade).arg(sandbox.path("home/.local/share/mime/packages")));
  }
}

TEST_F(DesktopIntegrationTest, SettingADefaultKeepsEveryOtherLine) {
  // The comment, the foreign entry, the blank line and the unknown section must all survive. There
  // is no Added Associations section yet, so it has to be created.
  const QByteArray before =
      "# kept\n[Default Applications]\ntext/plain=gedit.desktop;\n\n[X-Mine]\na=b\n";
  Write(List(), before);
  desktop.setDefaultApplication({QStringLiteral("image/jpeg"), QStringLiteral("image/png")},
                                QStringLiteral("vistrel.desktop"));
  // New defaults go after the section's last entry and before its blank line, in the order given.
  // The new section is appended at the end, after a blank line of its own.
  EXPECT_EQ(Read(List()),
            "# kept\n[Default Applications]\ntext/plain=gedit.desktop;\nimage/jpeg=vistrel.desktop;\n"
            "image/png=vistrel.desktop;\n\n[X-Mine]\na=b\n\n[Added Associations]\nimage/jpeg=vistrel.desktop;\n"
            "image/png=vistrel.desktop;\n");
  // No temporary file is left beside it.
  EXPECT_EQ(QDir(sandbox.path("home/.config")).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("mimeapps.list")});
}

TEST_F(DesktopIntegrationTest, AMissingListAndFolderAreCreated) {
  // Without this check the test could pass on a folder that already existed, and its permissions
  // would say nothing about the one created here.
  ASSERT_FALSE(QFileInfo::exists(sandbox.path("home/.config")));
  desktop.setDefaultApplication({QStringLiteral("image/gif")}, QStringLiteral("vistrel.desktop"));
  EXPECT_EQ(Read(List()),
            "[Default Applications]\nimage/gif=vistrel.desktop;\n\n[Added Associations]\nimage/gif=vistrel.desktop;\n");
  // A settings folder made for the purpose is the user's alone.
  EXPECT_EQ(QFileInfo(sandbox.path("home/.config")).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
            QFileDevice::Permissions());
}

TEST_F(DesktopIntegrationTest, ADamagedOrUnreadableListIsRefusedAndLeftAlone) {
  const QByteArray damaged = "[Default Applications]\nimage/png=gimp.desktop;\nthis line is no key\nimage/gif=a;\n";
  Write(List(), damaged);
  try {
    desktop.setDefaultApplication({QStringLiteral("image/png")}, QStringLiteral("vistrel.desktop"));
    FAIL() << "a damaged list was rewritten";
  } catch (const Error& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(msg::kMimeAppsDamaged).arg(List()).arg(3));
  }
  // The entry to change stands before the broken line, so this also shows that no partial edit was
  // written.
  EXPECT_EQ(Read(List()), damaged);

  QFile::remove(List());
  QDir().mkpath(List());  // a folder where the list belongs cannot be read
  EXPECT_THROW(desktop.setDefaultApplication({QStringLiteral("image/png")}, QStringLiteral("vistrel.desktop")), Error);
  EXPECT_TRUE(QFileInfo(List()).isDir());
}

TEST_F(DesktopIntegrationTest, AListThatIsALinkIsWrittenThroughTheLink) {
  const QString real = sandbox.path("home/dotfiles/mimeapps.list");
  Write(real, "[Default Applications]\ntext/plain=gedit.desktop;\n");
  QDir().mkpath(sandbox.path("home/.config"));
  ASSERT_TRUE(QFile::link(real, List()));
  desktop.setDefaultApplication({QStringLiteral("image/png")}, QStringLiteral("vistrel.desktop"));
  // Renaming a new file over the path would replace the link and leave the real file stale, so
  // both the link and the target's contents are checked.
  EXPECT_TRUE(QFileInfo(List()).isSymLink());
  EXPECT_TRUE(Read(real).contains("image/png=vistrel.desktop;\n"));
  EXPECT_TRUE(Read(real).startsWith("[Default Applications]\ntext/plain=gedit.desktop;\n"));
}

TEST_F(DesktopIntegrationTest, DefaultsAreLookedUpAlongTheChain) {
  const QString type = QStringLiteral("image/tiff");
  EXPECT_FALSE(desktop.hasDefaultApplication(type));
  // The user's settings, the system settings, the user's data and the system data. Each list is
  // removed before the next is written, so a hit can come only from the place being tried.
  const QStringList places = {
      sandbox.path("home/.config/mimeapps.list"),
      sandbox.path("etc/xdg/mimeapps.list"),
      sandbox.path("home/.local/share/applications/mimeapps.list"),
      sandbox.path("usr/share/applications/mimeapps.list"),
  };
  for (const QString& place : places) {
    Write(place, "[Default Applications]\nimage/tiff=viewer.desktop;\n");
    EXPECT_TRUE(desktop.hasDefaultApplication(type)) << place.toStdString();
    EXPECT_FALSE(desktop.hasDefaultApplication(QStringLiteral("image/png")));
    QFile::remove(place);
  }
  // Only "Default Applications" names a default; a damaged line does not hide the sound ones.
  Write(places[0], "[Added Associations]\nimage/tiff=viewer.desktop;\n");
  EXPECT_FALSE(desktop.hasDefaultApplication(type));
  Write(places[0], "[Default Applications]\nbroken line\nimage/tiff=viewer.desktop;\n");
  EXPECT_TRUE(desktop.hasDefaultApplication(type));

  // A desktop's own list comes before the common one of each folder.
  qputenv("XDG_CURRENT_DESKTOP", "X-Test:GNOME");
  const DesktopIntegration gnome(XdgFolders::FromEnvironment(), runner);
  // The value is split at the colon and each name is lower-cased into a file prefix, in the order
  // given. Only the first three entries are compared, which covers the user's settings folder.
  EXPECT_EQ(gnome.mimeAppsLookupChain().mid(0, 3),
            (QStringList{sandbox.path("home/.config/x-test-mimeapps.list"), sandbox.path("home/.config/gnome-mimeapps.list"),
                         sandbox.path("home/.config/mimeapps.list")}));
}

TEST_F(DesktopIntegrationTest, SystemGlobsAreReadFromTheSystemFoldersOnly) {
  // Fields are weight, type and pattern, with optional flags behind them. The "cs" entry shows
  // that a flag does not become part of the pattern.
  Write(sandbox.path("usr/share/mime/globs2"), "# comment\n50:image/png:*.png\n50:application/dicom:*.dcm:cs\n");
  // The user's own database does not count: it may hold what the program installed itself.
  Write(sandbox.path("home/.local/share/mime/globs2"), "50:application/dicom:*.dicom\n");
  // The list holds *.png, so this match has to ignore case.
  EXPECT_TRUE(desktop.systemKnowsGlob(QStringLiteral("*.PNG")));
  EXPECT_TRUE(desktop.systemKnowsGlob(QStringLiteral("*.dcm")));
  EXPECT_FALSE(desktop.systemKnowsGlob(QStringLiteral("*.dicom")));
  // A type that is present in the list must not count as a pattern.
  EXPECT_FALSE(desktop.systemKnowsGlob(QStringLiteral("image/png")));
  // The older glob list serves when there is no globs2.
  QFile::remove(sandbox.path("usr/share/mime/globs2"));
  // Lines in this older format have no weight, so the pattern is the second field instead of the
  // third.
  Write(sandbox.path("usr/share/mime/globs"), "image/x-tga:*.tga\n");
  EXPECT_TRUE(desktop.systemKnowsGlob(QStringLiteral("*.tga")));
}

TEST_F(DesktopIntegrationTest, RefreshRunsEachToolThatHasSomethingToDo) {
  desktop.refreshDatabases();
  EXPECT_TRUE(runner->calls.isEmpty());  // neither folder exists yet
  QDir().mkpath(desktop.applicationsFolder());
  // The MIME tool is run once the packages folder exists, but it is given the parent mime folder,
  // as the expected call shows.
  QDir().mkpath(desktop.mimeFolder() + QStringLiteral("/packages"));
  desktop.refreshDatabases();
  EXPECT_EQ(runner->calls, (QStringList{"update-desktop-database -q " + desktop.applicationsFolder(),
                                        "update-mime-database " + desktop.mimeFolder()}));
  // Forgets the earlier calls so that the last comparison sees only the third refresh. The runner
  // is shared with desktop, so changing missing takes effect without building a new object.
  runner->calls.clear();
  runner->missing = QStringList{QStringLiteral("update-mime-database")};
  desktop.refreshDatabases();
  EXPECT_EQ(runner->calls, QStringList{"update-desktop-database -q " + desktop.applicationsFolder()});
}

}  // namespace
}  // namespace vistrel
