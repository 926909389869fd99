// Vistrel - picture viewer and organiser.
// Library mode on the real main window: image libraries and comic archives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "app/fake_prompter.h"
#include "app/tfrm_vistrel.h"
#include "archive/zlb/zlb_archive.h"
#include "formats/bmp.h"
#include "formats/jpeg.h"
#include "platform/settings_store.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

// The picture's content is never checked here. Its width serves as its identity, so a test can
// tell from the shown width which file or entry was loaded.
std::vector<std::uint8_t> JpegOfWidth(int w) { return EncodeJpeg(Bitmap(w, 7)); }

// Gives each test its own window, settings and temporary folder. Tests place a container between
// two plain pictures and call the window's handlers directly or send it mouse events. Then they
// read back the title, the shown width and the recorded prompts. Widths do not clash: 11 and 13
// for the neighbours, 20 and up for the entries MakeLibrary writes.
class LibraryModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.settings = &settings;
    services.prompter = &prompter;
    services.data_folder = QString::fromStdString(dir.path().string());
    // The window starts with no arguments. Tests set the file list themselves through UseFileList
    // once the container exists.
    window = std::make_unique<TfrmVistrel>(services, QStringList());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The file list: two pictures around the container.
    test::WriteBytes(dir.file("a.jpg"), JpegOfWidth(11));
    test::WriteBytes(dir.file("z.jpg"), JpegOfWidth(13));
  }

  // A library whose entries are JPEG pictures e0.jpg ... e(n-1).jpg, entry i being 20 + i wide.
  QString MakeLibrary(const char* name, int entries) {
    // The sources go to a subfolder, away from the a.jpg and z.jpg that SetUp wrote. With entries
    // at 0 the loop is skipped and an empty list is added, which gives a library without entries.
    std::vector<std::string> files;
    QDir().mkpath(QString::fromStdString(dir.file("src")));
    for (int i = 0; i < entries; ++i) {
      const std::string path = dir.file("src/e" + std::to_string(i) + ".jpg");
      test::WriteBytes(path, JpegOfWidth(20 + i));
      files.push_back(path);
    }
    TZLBArchive zlb;
    zlb.CreateArchive(dir.file(name));
    zlb.AddFiles(files);
    // Closed before the path is returned, so the window opens a finished file and not one still
    // being written.
    zlb.CloseArchive();
    return QString::fromStdString(dir.file(name));
  }

  // Sets the list and the position without loading anything; the test calls LoadFile afterwards.
  // Index 1 is the container, so titles end in (2/3), and leaving it forwards lands on index 2,
  // the 13 wide z.jpg.
  void UseFileList(const QString& container) {
    window->FileList = {QString::fromStdString(dir.file("a.jpg")), container, QString::fromStdString(dir.file("z.jpg"))};
    window->CurrentIndex = 1;
  }

  int ShownWidth() const { return window->controls().imgPreview->picture().width(); }

  test::TempDir dir;
  MemorySettingsStore settings;
  test::FakePrompter prompter;
  ViewerServices services;
  // Declared last, so it is destroyed first, while the settings and the prompter that services
  // points to are still alive.
  std::unique_ptr<TfrmVistrel> window;
};

TEST_F(LibraryModeTest, SteppingThroughALibraryAndLeavingPastEitherEnd) {
  const QString lib = MakeLibrary("pics.iLib", 12);
  UseFileList(lib);
  window->LoadFile(lib);
  EXPECT_EQ(window->LibraryFile, lib);
  // The title counts from 1: entry 0 of 12 reads [1/12], and list index 1 of 3 reads (2/3).
  EXPECT_EQ(window->windowTitle(), QStringLiteral("pics.iLib : e0.jpg : [1/12] (2/3)"));
  EXPECT_EQ(ShownWidth(), 20);
  EXPECT_FALSE(window->controls().items.value(QStringLiteral("&Mark/Unmark"))->isEnabled());

  // Setting the index loads nothing by itself; it only moves the starting point for the next step.
  // Shift steps by 5, so 5 + 5 = 10 shows e10.jpg, which is 20 + 10 = 30 wide.
  window->LibraryIndex = 5;
  window->btnNextMouseDown(Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("pics.iLib : e10.jpg : [11/12] (2/3)"));
  EXPECT_EQ(ShownWidth(), 30);

  // The last of the 12 entries has index 11. A step that overshoots is not clamped to it but
  // leaves the library for the next file of the list.
  window->LibraryIndex = 5;
  window->btnNextMouseDown(Qt::LeftButton, Qt::ControlModifier);  // 5 + 10 > 11: leaves
  EXPECT_TRUE(window->LibraryFile.isEmpty());
  EXPECT_EQ(window->CurrentIndex, 2);
  EXPECT_EQ(ShownWidth(), 13);

  // Back from entry 0 also moves on to the next file of the list.
  window->CurrentIndex = 1;
  window->LoadFile(lib);
  window->btnBackMouseDown(Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(window->LibraryFile.isEmpty());
  EXPECT_EQ(window->CurrentFile, QString::fromStdString(dir.file("z.jpg")));
}

TEST_F(LibraryModeTest, EmptyLibraryIsLeftAtOnce) {
  const QString lib = MakeLibrary("empty.iLib", 0);
  // Makes sure that an archive closed without entries still leaves a file on disk, so the window
  // really meets an empty library and not a missing path.
  ASSERT_TRUE(QFileInfo::exists(lib));
  UseFileList(lib);
  window->LoadFile(lib);
  EXPECT_TRUE(window->LibraryFile.isEmpty());
  EXPECT_EQ(window->CurrentIndex, 2);
  EXPECT_EQ(ShownWidth(), 13);
}

TEST_F(LibraryModeTest, ContentsListAndDoubleClick) {
  const QString lib = MakeLibrary("pics.iLib", 3);
  UseFileList(lib);
  window->LoadFile(lib);
  // The right button opens the contents list instead of stepping, so the library stays at entry 0.
  window->btnNextMouseDown(Qt::RightButton, Qt::NoModifier);
  const auto& ui = window->controls();
  EXPECT_TRUE(ui.gbiLib->isVisible());
  ASSERT_EQ(ui.lbiLib->count(), 3);
  EXPECT_EQ(ui.lbiLib->item(2)->text(), QStringLiteral("e2.jpg"));
  EXPECT_TRUE(ui.lbiLib->selectedItems().isEmpty());
  // The list opens with no selection, so a row is chosen before the double-click handler is
  // called. Row 2 is entry 2, 20 + 2 = 22 wide.
  ui.lbiLib->setCurrentRow(2);
  window->lbiLibDblClick();
  EXPECT_FALSE(ui.gbiLib->isVisible());
  EXPECT_EQ(window->LibraryIndex, 2);
  EXPECT_EQ(ShownWidth(), 22);
}

TEST_F(LibraryModeTest, DropsUpdateEntriesIgnoringCaseAndSkipOtherTypes) {
  // The entry is 5 wide and its replacement 9, so the shown width tells whether the old or the new
  // data is on screen.
  std::vector<std::string> files = {dir.file("photo.bmp")};
  test::WriteBytes(files[0], WriteBmp(Bitmap(5, 5)));
  TZLBArchive zlb;
  zlb.CreateArchive(dir.file("drop.iLib"));
  zlb.AddFiles(files);
  zlb.CloseArchive();
  const QString lib = QString::fromStdString(dir.file("drop.iLib"));
  UseFileList(lib);
  window->LoadFile(lib);
  ASSERT_EQ(ShownWidth(), 5);

  QDir().mkpath(QString::fromStdString(dir.file("new")));
  // Differs from the entry photo.bmp only in case and must replace it. The .jpeg file dropped with
  // it is of a type the library does not take.
  test::WriteBytes(dir.file("new/Photo.BMP"), WriteBmp(Bitmap(9, 9)));
  test::WriteBytes(dir.file("new/skip.jpeg"), JpegOfWidth(3));
  prompter.answers = {true};
  window->AddDroppedFiles({QString::fromStdString(dir.file("new/Photo.BMP")), QString::fromStdString(dir.file("new/skip.jpeg"))});
  EXPECT_EQ(prompter.questions.last(), QStringLiteral("Add to Image Library?"));
  EXPECT_EQ(prompter.messages.last(), QStringLiteral("Files Added/Updated"));
  EXPECT_EQ(ShownWidth(), 9);  // the entry was updated in place and shown again
  // A second archive object reads the library back from disk, so the check covers what was written
  // and not the window's own state. A count of 1 means that Photo.BMP added no second entry and
  // skip.jpeg was left out.
  TZLBArchive check;
  check.OpenArchive(lib.toStdString());
  EXPECT_EQ(check.FileCount(), 1);
}

TEST_F(LibraryModeTest, ComicArchivePagesThroughItsMembersInOrder) {
  if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty()) GTEST_SKIP() << "zip is not installed";
  const QString work = QString::fromStdString(dir.file("comic"));
  QDir().mkpath(work + QStringLiteral("/pages"));
  test::WriteBytes(dir.file("comic/pages/001.JPG"), JpegOfWidth(31));
  test::WriteBytes(dir.file("comic/notes.txt"), {'h', 'i'});
  QProcess zip;
  zip.setWorkingDirectory(work);
  // The members are named one by one to fix their order: text file, folder, picture. Without a
  // recursive option, zip stores pages/ as a member of its own, which makes three.
  zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("book.cbz"), QStringLiteral("notes.txt"),
                                    QStringLiteral("pages/"), QStringLiteral("pages/001.JPG")});
  ASSERT_TRUE(zip.waitForFinished());
  ASSERT_EQ(zip.exitCode(), 0);
  const QString book = work + QStringLiteral("/book.cbz");
  UseFileList(book);
  // Puts an 11 wide picture on screen first, so the checks below can see that members without a
  // picture leave it alone. The index is then set to 1 again, the place of the book in the list.
  window->LoadFile(QString::fromStdString(dir.file("a.jpg")));
  window->CurrentIndex = 1;
  window->LoadFile(book);
  // The first member is a text file: the title names it and the picture stays.
  EXPECT_EQ(window->windowTitle(), QStringLiteral("book.cbz : notes.txt : [1/3] (2/3)"));
  EXPECT_EQ(ShownWidth(), 11);
  window->btnNextMouseDown(Qt::LeftButton, Qt::NoModifier);  // the folder member
  EXPECT_EQ(ShownWidth(), 11);
  window->btnNextMouseDown(Qt::LeftButton, Qt::NoModifier);
  // The title gives the member's name without its folder, and the folder member counts as a page,
  // hence [3/3].
  EXPECT_EQ(window->windowTitle(), QStringLiteral("book.cbz : 001.JPG : [3/3] (2/3)"));
  EXPECT_EQ(ShownWidth(), 31);
  // Drops are refused politely: the archive is read-only.
  window->AddDroppedFiles({QString::fromStdString(dir.file("z.jpg"))});
  EXPECT_TRUE(prompter.messages.last().contains(QStringLiteral("read-only")));
  // The refusal comes before any question, and the dropped file does not join the file list
  // either.
  EXPECT_TRUE(prompter.questions.isEmpty());
  EXPECT_EQ(window->FileList.size(), 3);
  window->btnNextMouseDown(Qt::LeftButton, Qt::NoModifier);  // past the end: leaves
  EXPECT_TRUE(window->LibraryFile.isEmpty());
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

TEST_F(LibraryModeTest, DeletingTheLastAndTheOnlyEntryLeavesTheLibrary) {
  const QString lib = MakeLibrary("two.iLib", 2);
  UseFileList(lib);
  window->LoadFile(lib);
  // Moves to e1.jpg, the last entry. With it deleted there is no entry at index 1 to show, so the
  // window goes on to z.jpg.
  window->btnNextMouseDown(Qt::LeftButton, Qt::NoModifier);
  ASSERT_EQ(window->LibraryIndex, 1);
  prompter.answers = {true};
  window->DeleteCurrentFile();
  EXPECT_EQ(prompter.questions.last(), QStringLiteral("Delete File [e1.jpg] From Archive?"));
  EXPECT_EQ(prompter.messages.last(), QStringLiteral("Files Deleted"));
  EXPECT_TRUE(window->LibraryFile.isEmpty());  // the deleted entry was the last
  EXPECT_EQ(window->CurrentIndex, 2);

  // Back to the container, which now holds e0.jpg alone. The prompter is given a new answer for
  // the second deletion.
  window->CurrentIndex = 1;
  window->LoadFile(lib);
  prompter.answers = {true};
  window->DeleteCurrentFile();  // the only entry
  EXPECT_TRUE(window->LibraryFile.isEmpty());
  TZLBArchive check;
  check.OpenArchive(lib.toStdString());
  EXPECT_EQ(check.FileCount(), 0);  // the library file remains, empty
}

TEST_F(LibraryModeTest, SaveAfterInvertStoresABitmapUnderTheEntryName) {
  const QString lib = MakeLibrary("inv.iLib", 1);
  UseFileList(lib);
  window->LoadFile(lib);
  window->Invert1Click();
  window->btnSaveClick();
  TZLBArchive check;
  check.OpenArchive(lib.toStdString());
  ASSERT_EQ(check.FileCount(), 1);
  // Saving keeps the entry's name although the data changes format: e0.jpg now holds a bitmap,
  // which starts with the letters BM.
  EXPECT_EQ(check.GetEntry(0).Name, "e0.jpg");
  std::vector<std::uint8_t> bytes;
  check.ExtractToStream(bytes, 0);
  // Stops the test here on short data, since the next two lines index the first two bytes.
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
}

TEST_F(LibraryModeTest, CopyAllExtractsAndCreateLibraryCollectsQualifyingFiles) {
  const QString lib = MakeLibrary("all.iLib", 3);
  UseFileList(lib);
  window->LoadFile(lib);
  // Neither out nor out/new exists yet, so the extraction has to create the folders itself.
  const QString out = QString::fromStdString(dir.file("out/new"));
  prompter.folders = {out};
  window->CopyAllFiles();
  EXPECT_EQ(prompter.messages.last(), QStringLiteral("Image Library Extracted To\n\r") + out + QLatin1Char('/'));
  EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/e2.jpg")));

  window->LoadFile(QString::fromStdString(dir.file("a.jpg")));
  // Out of order on purpose, with an unsupported type and a name that equals a.jpg but for case.
  // Neither notes.txt nor A.JPG is written to disk by this test.
  window->FileList = {QString::fromStdString(dir.file("z.jpg")), QString::fromStdString(dir.file("a.jpg")),
                      QString::fromStdString(dir.file("notes.txt")), QString::fromStdString(dir.file("A.JPG"))};
  const QString made = QString::fromStdString(dir.file("made.iLib"));
  prompter.save_choices = {Prompter::SaveChoice{made, 0}};
  window->controls().items.value(QStringLiteral("Create Image Library"))->trigger();
  EXPECT_EQ(prompter.messages.last(), QStringLiteral("iLib Created"));
  TZLBArchive check;
  check.OpenArchive(made.toStdString());
  ASSERT_EQ(check.FileCount(), 2);  // sorted, the case-different duplicate dropped, .txt skipped
  EXPECT_EQ(check.GetEntry(0).Name, "a.jpg");
  EXPECT_EQ(check.GetEntry(1).Name, "z.jpg");
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

// Returns an empty array when the file cannot be opened.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A multi-frame DICOM file: the first frame with the header listing, then its frames stepped with
// the Next button like a comic's pages, and past the last frame on to the next file.
TEST_F(LibraryModeTest, DicomFramesAreSteppedLikePages) {
  const QString scan = QString::fromStdString(dir.file("scan.dcm"));
  // Works on a copy in the temporary folder, which also puts the scan beside its neighbours in the
  // file list.
  ASSERT_TRUE(QFile::copy(QStringLiteral(VISTREL_TEST_DATA_DIR "/dicom/syntaxes/multiframe_jpegls.dcm"), scan));
  UseFileList(scan);
  window->LoadFile(scan);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("scan.dcm : frame 1 : [1/4] (2/3)"));
  ASSERT_FALSE(prompter.messages.isEmpty());
  EXPECT_TRUE(prompter.messages.last().contains(QStringLiteral("Transfer syntax: JPEG-LS Lossless")));
  const int listings = static_cast<int>(prompter.messages.size());
  const PictureView* view = window->controls().imgPreview;
  // Kept as a value before stepping, because the view shows another frame's bitmap afterwards.
  const std::uint32_t first = view->picture().graphic()->bitmap()->pixelRgb(0, 0);

  PressButton* next = window->controls().btnNext;
  QTest::mousePress(next, Qt::LeftButton);
  QTest::mouseRelease(next, Qt::LeftButton);
  EXPECT_EVENTUALLY(window->windowTitle() == QStringLiteral("scan.dcm : frame 2 : [2/4] (2/3)"), 5000);
  // Frame 2 of the fixture starts 60 grey levels above frame 1.
  EXPECT_EQ(view->picture().graphic()->bitmap()->pixelRgb(0, 0), first + 0x3C3C3Cu);
  EXPECT_EQ(static_cast<int>(prompter.messages.size()), listings);  // the listing comes once, on entering

  // Deleting a frame is refused (and Save is off for DICOM files): the file is not changed.
  EXPECT_FALSE(window->controls().btnSave->isEnabled());
  // The bytes are compared before and after the click, so a refusal that still touched the file
  // would be noticed.
  const QByteArray before = ReadAll(scan);
  QTest::mouseClick(window->controls().btnDeleteFile, Qt::LeftButton);
  EXPECT_EVENTUALLY(prompter.messages.last().contains(QStringLiteral("read-only")), 5000);
  EXPECT_EQ(ReadAll(scan), before);

  // From frame 2, two presses reach frames 3 and 4, and the third passes the end and opens z.jpg.
  for (int i = 0; i < 3; ++i) {
    QTest::mousePress(next, Qt::LeftButton);
    QTest::mouseRelease(next, Qt::LeftButton);
  }
  EXPECT_EVENTUALLY(window->LibraryFile.isEmpty(), 5000);
  EXPECT_EQ(window->CurrentFile, QString::fromStdString(dir.file("z.jpg")));
}

}  // namespace
}  // namespace vistrel
