// Vistrel - picture viewer and organiser.
// The window's set commands, matrix files and image encryption, driven through the pop-up menu
// with real mouse and key events.
#include <QMenu>

#include "app/viewer_commands_fixture.h"
#include "archive/snx/shc_archive.h"
#include "archive/zlb/zlb_archive.h"
#include "picture/render.h"
#include "platform/program_folders.h"

namespace vistrel::test {
namespace {

using SetCommandsTest = ViewerCommandsTest;

// Matches the whole caption including its "&" mark, so callers pass "&List" and not "List". It
// looks only at this menu's own entries, never inside submenus, and gives null when none matches.
QAction* FindAction(QMenu* menu, const QString& caption) {
  for (QAction* a : menu->actions())
    if (a->text() == caption) return a;
  return nullptr;
}

// Clicks the toolbar's "Menu" button, then each caption in the menus that open; the last click
// runs the command. `before_command` runs just before that click.
void ChooseFromMenu(TfrmVistrel& window, const QStringList& path, const std::function<void()>& before_command = {}) {
  // Holds a reason from the start, so a walk that never runs also fails the check after the click.
  // Only a walk that gets through every caption clears it.
  std::string failure = "the menu did not open";
  // Queued before the button is clicked, because the walk has to run while that click is still
  // being handled. It captures this function's locals by reference and so must end before the
  // function returns.
  QTimer::singleShot(0, &window, [&] {
    // Closes every open popup, innermost first, so that a failed walk leaves no menu open to hold
    // up the click or catch later events.
    const auto give_up = [&failure](const std::string& why) {
      failure = why;
      while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    };
    QMenu* menu = window.controls().mainMenu;
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000)) return give_up("the menu did not open");
    for (qsizetype i = 0; i < path.size(); ++i) {
      QAction* action = FindAction(menu, path[i]);
      if (!action || !action->isVisible() || !action->isEnabled()) return give_up("not available: " + path[i].toStdString());
      // For {"&List", "Create SNX File"} the hook is skipped at i = 0, which only opens the
      // submenu, and runs at i = 1, after the entry was found enabled and before it is clicked.
      if (i + 1 == path.size() && before_command) before_command();
      QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
      // An entry with a submenu moves the search there, so the next caption is looked up one level
      // deeper. A command entry has none and ends the path.
      if (QMenu* sub = action->menu()) {
        if (!QTest::qWaitFor([sub] { return sub->isVisible(); }, 5000)) return give_up("no submenu " + path[i].toStdString());
        menu = sub;
      }
    }
    failure.clear();
  });
  QTest::mouseClick(window.controls().btnMenu, Qt::LeftButton);
  EXPECT_EQ(failure, "");
  // The menu must be closed again before a test calls this a second time, or the next walk would
  // start from a menu left over from this one.
  EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.controls().mainMenu->isVisible(); }, 5000));
}

// Needs a loaded picture, as the graphic is dereferenced unchecked. Rendering to 24 bits lets
// pictures of different kinds be compared pixel by pixel.
Bitmap Shown(const TfrmVistrel& w) { return RenderToBitmap24(*w.controls().imgPreview->picture().graphic()); }

TEST_F(SetCommandsTest, CreateSnxFileWritesTheFileListSortedWhileTheSetCommandsWait) {
  auto w = Open();
  const QStringList files = WritePictures({"pics/b.bmp", "pics/A.bmp", "other/c.bmp"});
  // Four entries with files[0] twice: the set read back below must name that file once.
  w->FileList = {files[0], files[1], files[2], files[0]};
  // The chosen name has no extension; the command adds it, so the set is expected at sets/out.snx.
  prompter.save_choices = {Prompter::SaveChoice{Path("sets/out"), 0}};
  QDir().mkpath(Path("sets"));
  // Looked at from within the run, when it lets the window handle its events.
  bool create_enabled = true, extract_enabled = true;
  ChooseFromMenu(*w, {QStringLiteral("&List"), QStringLiteral("Create SNX File")}, [&] {
    // The timer is set before the last click but fires only when the running command handles
    // events. Both flags start as true, so a timer that never fires fails the test too.
    QTimer::singleShot(0, w.get(), [&] {
      create_enabled = w->controls().items.value(QStringLiteral("Create SNX File"))->isEnabled();
      extract_enabled = w->controls().items.value(QStringLiteral("Extract SNX File"))->isEnabled();
    });
  });

  ASSERT_EQ(prompter.save_requests.size(), 1);
  EXPECT_EQ(prompter.save_requests[0].title, QStringLiteral("Create Image Library"));
  EXPECT_EQ(prompter.save_requests[0].filter, QStringLiteral("Scenovar Exportable Set|*.snx"));
  EXPECT_TRUE(prompter.save_requests[0].confirm_overwrite);
  EXPECT_EQ(prompter.messages, QStringList{QStringLiteral("Image Library Created\n\r") + Path("sets/out.snx")});
  EXPECT_FALSE(create_enabled);
  EXPECT_FALSE(extract_enabled);
  EXPECT_TRUE(w->controls().items.value(QStringLiteral("Create SNX File"))->isEnabled());
  EXPECT_EQ(w->controls().pbar->value(), 100);

  TSHCArchive reader;
  std::vector<std::string> names;
  for (const TSHCMember& m : reader.List(Path("sets/out.snx").toStdString())) names.push_back(m.name);
  // The set's own FILE:LIST entry comes first, then the paths in sorted order: other/c.bmp,
  // pics/A.bmp, pics/b.bmp.
  EXPECT_EQ(names, (std::vector<std::string>{"FILE:LIST", files[2].toStdString(), files[1].toStdString(),
                                              files[0].toStdString()}));
}

TEST_F(SetCommandsTest, EscapeStopsACreationAndNothingIsWritten) {
  auto w = Open();
  w->FileList = WritePictures({"a.bmp", "b.bmp"});
  prompter.save_choices = {Prompter::SaveChoice{Path("stopped.snx"), 0}};
  ChooseFromMenu(*w, {QStringLiteral("&List"), QStringLiteral("Create SNX File")}, [&] {
    // The key press waits in the event queue until the creation is under way; sent directly, it
    // would arrive before there was anything to stop.
    QTimer::singleShot(0, w.get(), [&] { QTest::keyClick(w.get(), Qt::Key_Escape); });
  });
  EXPECT_EQ(prompter.messages, QStringList{QStringLiteral("Unable to create Image Library\n\r") + Path("stopped.snx")});
  EXPECT_FALSE(QFileInfo::exists(Path("stopped.snx")));
}

TEST_F(SetCommandsTest, ExtractSnxFileRestoresIntoTheChosenFolderAndReportsDamage) {
  auto w = Open();
  const QStringList files = WritePictures({"one/p.bmp", "two/q.bmp"});
  TSHCArchive writer;
  // Written through the archive class and not the menu, so this test doesn't depend on the
  // creation command.
  ASSERT_TRUE(writer.Backup({files[0].toStdString(), files[1].toStdString()}, Path("s.snx").toStdString()));

  prompter.open_files = {Path("s.snx")};
  prompter.folders = {Path("dest")};
  ChooseFromMenu(*w, {QStringLiteral("&File"), QStringLiteral("Extract SNX File")});
  EXPECT_EQ(prompter.open_filters, QStringList{QStringLiteral("Image Library|*.snx")});
  const QString dest = Path("dest") + QLatin1Char('/');
  EXPECT_EQ(prompter.messages, QStringList{QStringLiteral("Image Library\n\r") + Path("s.snx") +
                                           QStringLiteral("\n\rExtracted To\n\r") + dest});
  // The pictures came from one/ and two/ but both land directly in the chosen folder: the source
  // folders are not rebuilt.
  EXPECT_EQ(ReadBytes((dest + "p.bmp").toStdString()), ReadBytes(files[0].toStdString()));
  EXPECT_EQ(ReadBytes((dest + "q.bmp").toStdString()), ReadBytes(files[1].toStdString()));
  EXPECT_EQ(w->controls().pbar->value(), 100);

  // A set cut short: the component's error box, then the command's own message.
  std::vector<std::uint8_t> bytes = ReadBytes(Path("s.snx").toStdString());
  // Losing the last 20 bytes damages the end of the set, which is why q.bmp, the last picture
  // added, is the one checked for absence below.
  bytes.resize(bytes.size() - 20);
  WriteBytes(Path("cut.snx").toStdString(), bytes);
  prompter.messages.clear();
  prompter.open_files = {Path("cut.snx")};
  prompter.folders = {Path("dest2")};
  ChooseFromMenu(*w, {QStringLiteral("&File"), QStringLiteral("Extract SNX File")});
  EXPECT_EQ(prompter.messages, (QStringList{QStringLiteral("Error: Cannot read file"),
                                            QStringLiteral("Unable to extract Image Library\n\r") + Path("cut.snx")}));
  EXPECT_FALSE(QFileInfo::exists(Path("dest2/q.bmp")));

  // Not a set at all: the raised error alone.
  WriteBytes(Path("junk.snx").toStdString(), {0xFF, 0xFF, 0xFF, 0x7F});
  prompter.messages.clear();
  prompter.open_files = {Path("junk.snx")};
  prompter.folders = {Path("dest3")};
  ChooseFromMenu(*w, {QStringLiteral("&File"), QStringLiteral("Extract SNX File")});
  EXPECT_EQ(prompter.messages, QStringList{QStringLiteral("Error: Cannot read archive")});
}

TEST_F(SetCommandsTest, EncryptSavesThePictureAsItWasAndDecryptRestoresIt) {
  auto w = Open();
  const QStringList files = WritePictures({"cat.bmp"});
  Bitmap original = Filled(8, 6, 10, 100, 50);
  // Byte 5 is 3 * 1 + 2, the third byte of the second pixel. One odd value in an even picture
  // shows up pixels that come back in the wrong place.
  original.row(2)[5] = 200;
  WriteBytes(files[0].toStdString(), WriteBmp(original));
  w->FileList = files;
  w->CurrentIndex = 0;
  w->LoadFile(files[0]);
  ASSERT_TRUE(w->controls().mnuEncryption->menuAction()->isVisible());

  prompter.texts = {QStringLiteral("abc")};
  ChooseFromMenu(*w, {QStringLiteral("&Image"), QStringLiteral("Encryption"), QStringLiteral("Encrypt")});
  EXPECT_EQ(prompter.text_requests, QStringList{QStringLiteral("Image Encryption|Key||secret")});
  // The saved copy holds the picture from before encryption; only the picture in the window is
  // changed.
  EXPECT_EQ(ReadBmp(ReadBytes(Path("cat.enc.bmp").toStdString())), original);
  const Bitmap encrypted = Shown(*w);
  EXPECT_NE(encrypted, original);
  EXPECT_EQ(ReadBmp(ReadBytes(files[0].toStdString())), original);  // the file changes only through Save

  // The same characters in another order decrypt; Decrypt saves nothing.
  std::filesystem::remove(Path("cat.enc.bmp").toStdString());
  prompter.texts = {QStringLiteral("cab")};
  ChooseFromMenu(*w, {QStringLiteral("&Image"), QStringLiteral("Encryption"), QStringLiteral("&Decrypt")});
  EXPECT_EQ(Shown(*w), original);
  // The copy from Encrypt was deleted above, so a file here could only come from Decrypt.
  EXPECT_FALSE(QFileInfo::exists(Path("cat.enc.bmp")));

  // A cancelled key box is the empty key, which both commands turn into the same stream.
  prompter.texts.clear();
  ChooseFromMenu(*w, {QStringLiteral("&Image"), QStringLiteral("Encryption"), QStringLiteral("Encrypt")});
  EXPECT_NE(Shown(*w), original);
  ChooseFromMenu(*w, {QStringLiteral("&Image"), QStringLiteral("Encryption"), QStringLiteral("&Decrypt")});
  EXPECT_EQ(Shown(*w), original);
  EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(SetCommandsTest, MatrixFilesShowAsPicturesAndKeepABitmapCopy) {
  auto w = Open();
  // Three rows of three values give a 2 x 2 picture: the last column and the last row are not
  // drawn. Pixel (1, 0) is clLime and (0, 1) is clNavy, while clBlue, 0 and the third row never
  // appear.
  const std::string text = "clRed,clLime,clBlue\nclNavy,clWhite,0\nclRed,clLime,clBlue\n";
  WriteBytes(dir.file("m.txt"), std::vector<std::uint8_t>(text.begin(), text.end()));
  TZLBArchive zlb;
  zlb.CreateArchive(dir.file("pic.vsmax"));
  zlb.AddFile(dir.file("m.txt"));
  zlb.CloseArchive();
  const QString matrix = Path("pic.vsmax");
  w->FileList = {matrix};
  w->CurrentIndex = 0;
  w->LoadFile(matrix);
  EXPECT_EQ(w->windowTitle(), matrix + QStringLiteral(" (1 of 1) - Matrix File"));
  const Bitmap shown = Shown(*w);
  ASSERT_EQ(shown.width(), 2);
  ASSERT_EQ(shown.height(), 2);
  EXPECT_EQ(shown.pixelRgb(0, 0), 0xFF0000u);
  EXPECT_EQ(shown.pixelRgb(1, 0), 0x00FF00u);
  EXPECT_EQ(shown.pixelRgb(0, 1), 0x000080u);
  EXPECT_EQ(shown.pixelRgb(1, 1), 0xFFFFFFu);
  const QString copy = services.data_folder + QLatin1Char('/') + ProgramBaseName() + QStringLiteral(".bmp");
  // Converted to 24 bits first, since the shown picture is compared in that form whatever depth
  // the copy was stored in.
  EXPECT_EQ(ReadBmp(ReadBytes(copy.toStdString())).toRgb24(), shown);
  EXPECT_FALSE(w->controls().mnuEncryption->menuAction()->isVisible());
  EXPECT_FALSE(w->controls().mnuImage->menuAction()->isVisible());  // .VSMAX cannot be saved

  // A value that is no colour: the failure title, the previous picture stays.
  const std::string bad = "clRed,,clBlue\nclRed,clLime,clBlue\n0\n";
  // The empty field is row 0, column 1, the place of the clLime pixel above, so it lies inside the
  // drawn part and can't be passed over as an edge value.
  WriteBytes(dir.file("m.txt"), std::vector<std::uint8_t>(bad.begin(), bad.end()));
  zlb.CreateArchive(dir.file("bad.vsmax"));
  zlb.AddFile(dir.file("m.txt"));
  zlb.CloseArchive();
  w->LoadFile(Path("bad.vsmax"));
  EXPECT_EQ(w->windowTitle(), Path("bad.vsmax") + QStringLiteral(" - Unable To Load Image - Vistrel"));
  // Title and picture part ways after a failed load: the title names the new file while the old
  // matrix stays in view.
  EXPECT_EQ(Shown(*w), shown);
}

}  // namespace
}  // namespace vistrel::test
