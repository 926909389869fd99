// Vistrel - picture viewer and organiser.
// Library mode on the real window, driven by clicks and drops: empty libraries are left without
// end, a drop goes through every file, the progress bar follows the container, a new library
// replaces an old one only when complete, and copies never write through planted links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "app/fake_prompter.h"
#include "app/tfrm_vistrel.h"
#include "archive/zlb/zlb_archive.h"
#include "formats/bmp.h"
#include "platform/settings_store.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test builds real library containers in a temporary folder, opens the real window on a file
// there, and acts through button presses, menu items or synthetic drops. Results are read from
// three places: the window's public state, the questions and messages the scripted prompter
// recorded, and the container or files reopened from disk. The services structure only points at
// the settings and the prompter, so the fixture has to outlive the window. Answers, folders and
// save choices have to be queued before the action that asks for them, because the click or drop
// returns only after its handler has run.
class LibrarySafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.settings = &settings;
    services.prompter = &prompter;
    services.data_folder = Path("data");
  }

  QString Path(const std::string& name) const { return QString::fromStdString(dir.file(name)); }

  // The window as `vistrel FILE` opens it: the file's folder becomes the list, the file is shown.
  std::unique_ptr<TfrmVistrel> OpenWith(const QString& file) {
    auto w = std::make_unique<TfrmVistrel>(services, QStringList{file});
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // The file is handled only after the window is shown, so this waits up to 5 seconds for
    // CurrentFile to be set. The checks are EXPECT, not ASSERT, because ASSERT needs a function
    // that returns void.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->CurrentFile.isEmpty(); }, 5000));
    return w;
  }

  // A library of the given pictures (name, width), built in `folder`.
  QString MakeLibrary(const std::string& path, const std::vector<std::pair<std::string, int>>& pictures) {
    QDir().mkpath(Path("src"));
    std::vector<std::string> files;
    for (const auto& [name, width] : pictures) {
      files.push_back(dir.file("src/" + name));
      // Every picture is 3 high, so the width alone tells later checks which picture is on show.
      test::WriteBytes(files.back(), WriteBmp(Bitmap(width, 3)));
    }
    // The container gets a folder apart from src, so the window's folder list holds libraries and
    // not their source pictures. An empty picture list still makes a container, with no entries.
    QDir().mkpath(QFileInfo(Path(path)).absolutePath());
    TZLBArchive zlb;
    zlb.CreateArchive(dir.file(path));
    zlb.AddFiles(files);
    return Path(path);
  }

  // Counts from the file on disk through an archive object of its own, so the result does not
  // depend on what the window holds in memory.
  static int EntriesOf(const QString& lib) {
    TZLBArchive zlb;
    zlb.OpenArchive(lib.toStdString());
    return zlb.FileCount();
  }

  // A drop reaches a widget only after an accepted enter event, so both are sent in that order.
  // sendEvent returns after the handler has finished, which is why the mime data can live on the
  // stack. A failed ASSERT here leaves only this helper, not the calling test.
  static void Drop(QWidget* target, const QStringList& files) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
  }

  // Declared first and so destroyed last, after the prompter and the settings.
  test::TempDir dir;
  MemorySettingsStore settings;
  test::FakePrompter prompter;
  ViewerServices services;
};

TEST_F(LibrarySafetyTest, AnEmptyLibraryAloneInItsFolderIsLeftWithoutEnd) {
  const QString lib = MakeLibrary("solo/only.iLib", {});
  auto w = OpenWith(lib);
  EXPECT_EQ(w->CurrentFile, lib);
  // An empty library counts as a plain file of its folder: it becomes CurrentFile, while
  // LibraryFile, which marks library mode, stays empty.
  EXPECT_TRUE(w->LibraryFile.isEmpty());
  EXPECT_EQ(w->FileList, QStringList{lib});
  EXPECT_EQ(w->windowTitle(), lib + QStringLiteral(" (1 of 1) - Image Library"));
  // Reload and Next meet the same empty library again.
  ASSERT_TRUE(w->controls().btnReload->isEnabled());
  QTest::mouseClick(w->controls().btnReload, Qt::LeftButton);
  EXPECT_TRUE(w->LibraryFile.isEmpty());
  // With one file in the list, Next wraps round to the same library. A press is enough, since
  // navigation acts on mouse down.
  QTest::mousePress(w->controls().btnNext, Qt::LeftButton);
  EXPECT_TRUE(w->LibraryFile.isEmpty());
  EXPECT_EQ(w->CurrentFile, lib);
}

TEST_F(LibrarySafetyTest, GoNextInAFolderOfTwoEmptyLibrariesEnds) {
  const QString first = MakeLibrary("two/a.iLib", {});
  const QString second = MakeLibrary("two/b.iLib", {});
  auto w = OpenWith(first);
  EXPECT_EQ(w->FileList, (QStringList{first, second}));
  EXPECT_TRUE(w->LibraryFile.isEmpty());
  // Three single steps in a list of two pass its end at least once. Which library ends up current
  // is left open below; what counts is that each press returns and library mode stays off.
  for (int i = 0; i < 3; ++i) QTest::mousePress(w->controls().btnNext, Qt::LeftButton);
  EXPECT_TRUE(w->LibraryFile.isEmpty());
  EXPECT_TRUE(w->CurrentFile == first || w->CurrentFile == second);
}

TEST_F(LibrarySafetyTest, DeletingTheOnlyEntryOfALibraryAloneInItsFolderEnds) {
  const QString lib = MakeLibrary("solo/one.iLib", {{"only.bmp", 9}});
  auto w = OpenWith(lib);
  EXPECT_EQ(w->LibraryFile, lib);
  EXPECT_EQ(w->controls().imgPreview->picture().width(), 9);
  prompter.answers = {true};
  ASSERT_TRUE(w->controls().btnDeleteFile->isEnabled());
  QTest::mouseClick(w->controls().btnDeleteFile, Qt::LeftButton);
  EXPECT_EQ(prompter.questions.value(0), QStringLiteral("Delete File [only.bmp] From Archive?"));
  EXPECT_EQ(prompter.messages.value(0), QStringLiteral("Files Deleted"));
  EXPECT_TRUE(w->LibraryFile.isEmpty());
  // The container itself remains on disk and can still be opened, now with no entries.
  EXPECT_EQ(EntriesOf(lib), 0);
}

TEST_F(LibrarySafetyTest, ADropGoesThroughEveryFileReportsEachFailureOnceAndShowsTheEntryAgain) {
  const QString lib = MakeLibrary("lib/pics.iLib", {{"photo.bmp", 5}});
  auto w = OpenWith(lib);
  ASSERT_EQ(w->windowTitle(), QStringLiteral("pics.iLib : photo.bmp : [1/1] (1/1)"));
  QDir().mkpath(Path("new/broken.bmp"));  // a folder: it cannot be read as a picture
  test::WriteBytes(dir.file("new/one.bmp"), WriteBmp(Bitmap(6, 2)));
  test::WriteBytes(dir.file("new/two.bmp"), WriteBmp(Bitmap(7, 2)));
  test::WriteBytes(dir.file("new/photo.bmp"), WriteBmp(Bitmap(8, 2)));
  prompter.answers = {true};
  // The unreadable item stands second, so the two files after it show that the loop goes on past a
  // failure. The last one has the name of an existing entry and replaces it: 1 old entry plus
  // one.bmp and two.bmp makes 3, not 4.
  Drop(w.get(), {Path("new/one.bmp"), Path("new/broken.bmp"), Path("new/two.bmp"), Path("new/photo.bmp")});
  EXPECT_EQ(prompter.questions, QStringList{QStringLiteral("Add to Image Library?")});
  ASSERT_EQ(prompter.messages.size(), 2) << prompter.messages.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(prompter.messages[0].startsWith(QStringLiteral("Error: broken.bmp: Unable to open file (")));
  EXPECT_FALSE(prompter.messages[0].contains(QLatin1Char('\n')));  // one failure, one line
  EXPECT_EQ(prompter.messages[1], QStringLiteral("Files Added/Updated"));
  EXPECT_EQ(EntriesOf(lib), 3);
  // The view was refreshed: the updated entry, with the new count.
  EXPECT_EQ(w->windowTitle(), QStringLiteral("pics.iLib : photo.bmp : [1/3] (1/1)"));
  EXPECT_EQ(w->controls().imgPreview->picture().width(), 8);
}

TEST_F(LibrarySafetyTest, TheProgressBarFollowsTheContainer) {
  const QString lib = MakeLibrary("lib/pics.iLib", {{"photo.bmp", 5}});
  auto w = OpenWith(lib);
  // A large picture of noise: every 64 KiB the compressor writes is a progress point.
  std::vector<std::uint8_t> big = WriteBmp(Bitmap(1200, 800));
  std::uint32_t seed = 12345;
  // Noise hardly compresses, so the output stays large enough for many progress points. The top 8
  // bits of the generator are taken because its low bits repeat after short periods. The fixed
  // seed gives the same bytes in each run, and the first 54 bytes are kept so the headers remain
  // valid.
  for (std::size_t i = 54; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  test::WriteBytes(dir.file("big.bmp"), big);
  QList<int> values;
  QObject::connect(w->controls().pbar, &QProgressBar::valueChanged, [&](int v) { values << v; });
  prompter.answers = {true};
  Drop(w.get(), {Path("big.bmp")});
  EXPECT_EQ(prompter.messages.value(0), QStringLiteral("Files Added/Updated"));
  // The end values 0 and 100 are left out, as a bar that only jumps between them would not show
  // progress.
  const auto between = std::count_if(values.begin(), values.end(), [](int v) { return v > 0 && v < 100; });
  EXPECT_GE(between, 3) << values.size();
  EXPECT_EQ(w->controls().pbar->value(), 0);  // every container operation ends idle
}

TEST_F(LibrarySafetyTest, CreateImageLibraryReplacesAnOldLibraryOnlyWhenTheNewOneIsComplete) {
  const QString old_lib = MakeLibrary("made/old.iLib", {{"keep.bmp", 4}});
  // An unusual mode is set so the last check can tell a kept mode from a default one.
  ASSERT_EQ(::chmod(old_lib.toStdString().c_str(), 0640), 0);
  const Bytes before = test::ReadBytes(old_lib.toStdString());
  // A file the format cannot hold (over 4 GiB, sparse): building fails.
  test::WriteBytes(dir.file("huge.bmp"), {});
  // 0x100000001 is 4,294,967,297 bytes, one more than 4 GiB. truncate sets the length without
  // writing the data, so the file takes hardly any disk space.
  ASSERT_EQ(::truncate(dir.file("huge.bmp").c_str(), 0x100000001LL), 0);
  test::WriteBytes(dir.file("fine.bmp"), WriteBmp(Bitmap(3, 3)));

  auto w = OpenWith(Path("fine.bmp"));
  // The good picture comes first, so the list holds something that can be added before the one
  // that fails.
  w->FileList = {Path("fine.bmp"), Path("huge.bmp")};
  prompter.save_choices = {Prompter::SaveChoice{old_lib, 0}};
  w->controls().items.value(QStringLiteral("Create Image Library"))->trigger();
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_TRUE(prompter.messages[0].startsWith(QStringLiteral("Error: "))) << prompter.messages[0].toStdString();
  EXPECT_EQ(test::ReadBytes(old_lib.toStdString()), before);

  prompter.messages.clear();
  w->FileList = {Path("fine.bmp")};
  prompter.save_choices = {Prompter::SaveChoice{old_lib, 0}};
  w->controls().items.value(QStringLiteral("Create Image Library"))->trigger();
  EXPECT_EQ(prompter.messages, QStringList{QStringLiteral("iLib Created")});
  TZLBArchive check;
  check.OpenArchive(old_lib.toStdString());
  // One entry named fine.bmp means the new library took the place of the old one; appending would
  // have left keep.bmp beside it.
  ASSERT_EQ(check.FileCount(), 1);
  EXPECT_EQ(check.GetEntry(0).Name, "fine.bmp");
  struct stat st {};
  ASSERT_EQ(::stat(old_lib.toStdString().c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions to compare with the 0640 set at the
  // start.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(LibrarySafetyTest, CopyAndCopyAllNeverWriteThroughALinkPlantedInTheFolder) {
  const QString lib = MakeLibrary("lib/pics.iLib", {{"a.bmp", 5}, {"b.bmp", 6}});
  test::WriteBytes(dir.file("victim.txt"), {'k', 'e', 'e', 'p'});
  QDir().mkpath(Path("out"));
  // The links carry the very names the two entries will be extracted under, and both lead to
  // victim.txt.
  ASSERT_TRUE(QFile::link(Path("victim.txt"), Path("out/a.bmp")));
  ASSERT_TRUE(QFile::link(Path("victim.txt"), Path("out/b.bmp")));
  auto w = OpenWith(lib);

  prompter.folders = {Path("out")};
  ASSERT_TRUE(w->controls().btnCopyFile->isEnabled());
  QTest::mouseClick(w->controls().btnCopyFile, Qt::LeftButton);
  EXPECT_EQ(prompter.messages.value(0), QStringLiteral("Current File Extracted To\n\r") + Path("out/"));
  EXPECT_FALSE(QFileInfo(Path("out/a.bmp")).isSymLink());
  // Only the shown entry was copied, so the second link has to be untouched until Copy All runs.
  EXPECT_TRUE(QFileInfo(Path("out/b.bmp")).isSymLink());

  prompter.folders = {Path("out")};
  QTest::mouseClick(w->controls().btnCopyAll, Qt::LeftButton);
  EXPECT_EQ(prompter.messages.value(1), QStringLiteral("Image Library Extracted To\n\r") + Path("out/"));
  EXPECT_FALSE(QFileInfo(Path("out/b.bmp")).isSymLink());
  EXPECT_EQ(QImage(Path("out/b.bmp")).width(), 6);
  EXPECT_EQ(test::ReadBytes(dir.file("victim.txt")), (Bytes{'k', 'e', 'e', 'p'}));
  // Exactly two files, hidden ones counted, means no temporary file is left and the second copy of
  // a.bmp replaced the first.
  EXPECT_EQ(QDir(Path("out")).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

}  // namespace
}  // namespace vistrel
