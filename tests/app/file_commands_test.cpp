// Vistrel - picture viewer and organiser.
// Save, Save As, delete, copy, properties, wallpaper and wallpaper sets through the main window.
#include <sys/stat.h>

#include <QImage>

#include "app/viewer_commands_fixture.h"
#include "picture/save_image.h"
#include "platform/wallpaper_settings.h"

namespace vistrel::test {
namespace {

using FileCommandsTest = ViewerCommandsTest;

// Runs the main window's file commands on real files in a temporary folder and then looks at the
// disk, the stored settings and the recorded dialogs. Each test queues its answers in the prompter
// before the command that will ask for them; an empty queue counts as "no" or "cancel". Messages,
// questions and save requests pile up until a test clears them, so exact comparisons also prove
// that earlier steps were silent. Contents returns an empty array both for an empty file and for
// one that cannot be opened, so tests that depend on the difference check existence or size as
// well.
QByteArray Contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(FileCommandsTest, DeleteShowsTheEntryThatTakesTheDeletedOnesPlace) {
  const struct {
    int deleted;
    int shown_index;
    const char* shown_name;
  } cases[] = {{2, 0, "a.bmp"}, {1, 1, "c.bmp"}, {0, 0, "b.bmp"}};
  for (const auto& c : cases) {
    auto w = Open();
    const QStringList files = WritePictures({"a.bmp", "b.bmp", "c.bmp"});
    w->FileList = files;
    w->CurrentIndex = c.deleted;
    w->LoadFile(files[c.deleted]);
    // One answer for each round: the prompter takes it off the queue, and without it the
    // confirmation would count as "no" and the file would stay.
    prompter.answers = {true};
    // The prompter outlives the window of each round, so the previous round's question has to go
    // before the exact comparison below.
    prompter.questions.clear();
    w->DeleteCurrentFile();
    EXPECT_EQ(prompter.questions,
              QStringList{QStringLiteral("Delete File ") + QFileInfo(files[c.deleted]).fileName() + QLatin1Char('?')});
    EXPECT_FALSE(QFileInfo::exists(files[c.deleted]));
    EXPECT_EQ(w->FileList.size(), 2);
    EXPECT_FALSE(w->FileList.contains(files[c.deleted]));
    EXPECT_EQ(w->CurrentIndex, c.shown_index) << c.deleted;
    EXPECT_EQ(w->CurrentFile, Path(QString::fromLatin1(c.shown_name)));
  }
}

TEST_F(FileCommandsTest, DeleteAsksFirstAndKeepsAFileThatCannotBeRemoved) {
  auto w = Open();
  const QStringList files = WritePictures({"a.bmp", "b.bmp"});
  w->FileList = files;
  w->CurrentIndex = 1;
  w->LoadFile(files[1]);
  // The refused deletion must leave both the file and the list as they were, which also sets up
  // the failing deletion that follows with the same entry.
  prompter.answers = {false};
  w->DeleteCurrentFile();
  EXPECT_TRUE(QFileInfo::exists(files[1]));
  EXPECT_EQ(w->FileList, files);

  // Gone behind our back: the removal fails, the entry stays and is shown again.
  QFile::remove(files[1]);
  prompter.answers = {true};
  w->DeleteCurrentFile();
  EXPECT_EQ(prompter.messages, QStringList{files[1] + QStringLiteral("\n\rUnable to Delete")});
  EXPECT_EQ(w->FileList, files);
  EXPECT_EQ(w->CurrentIndex, 1);
  EXPECT_EQ(w->CurrentFile, files[1]);
}

TEST_F(FileCommandsTest, CopyReplacesAFileOfTheSameNameAndReportsFailures) {
  auto w = Open();
  const QStringList files = WritePictures({"src/a.bmp", "src/b.bmp"});
  QDir().mkpath(Path("dest"));
  // Three bytes that cannot be mistaken for the source bitmap, so a cancelled copy and a completed
  // one are told apart by content.
  WriteBytes(dir.file("dest/a.bmp"), {'o', 'l', 'd'});
  w->FileList = files;
  w->CurrentIndex = 0;
  w->LoadFile(files[0]);

  prompter.folders = {QString()};  // cancelled
  w->CopyCurrentFile();
  EXPECT_EQ(Contents(Path("dest/a.bmp")), QByteArray("old"));

  prompter.folders = {Path("dest")};
  w->CopyCurrentFile();
  EXPECT_EQ(Contents(Path("dest/a.bmp")), Contents(files[0]));
  EXPECT_TRUE(prompter.messages.isEmpty());
  // The folder browser starts in the folder chosen last.
  prompter.folders = {Path("dest") + QLatin1Char('/')};
  w->CopyCurrentFile();
  // The prompter records the start folder before it hands out its answer, so this is the folder
  // from the previous copy. The trailing slash belongs to the answer just given and does not show
  // here.
  EXPECT_EQ(prompter.folder_starts.last(), Path("dest"));

  // Copying a file onto itself leaves it intact.
  prompter.folders = {Path("src")};
  // Read before the copy, because a copy that opened its target for writing first would empty the
  // source and leave nothing to compare with.
  const QByteArray before = Contents(files[0]);
  w->CopyCurrentFile();
  EXPECT_EQ(Contents(files[0]), before);

  // Copy all: every file, one message per failure, no summary.
  w->FileList = {files[0], Path("src/missing.bmp"), files[1]};
  prompter.folders = {Path("all")};
  QDir().mkpath(Path("all"));
  w->CopyAllFiles();
  // The missing file stands between two good ones in the list, so finding b.bmp here shows that a
  // failure does not stop the remaining copies.
  EXPECT_EQ(Contents(Path("all/a.bmp")), Contents(files[0]));
  EXPECT_EQ(Contents(Path("all/b.bmp")), Contents(files[1]));
  // Nothing has cleared the messages since the test began, so the single entry also proves that
  // the earlier copies, the one onto itself included, reported nothing.
  EXPECT_EQ(prompter.messages, QStringList{QStringLiteral("Unable to copy file\n\rmissing.bmp")});
  // A target folder that does not exist: nothing is written.
  prompter.messages.clear();
  prompter.folders = {Path("nowhere")};
  w->CopyCurrentFile();
  EXPECT_EQ(prompter.messages, QStringList{QStringLiteral("Unable to copy file\n\ra.bmp")});
  EXPECT_FALSE(QFileInfo::exists(Path("nowhere/a.bmp")));
}

TEST_F(FileCommandsTest, SaveWithAFailingWriterKeepsTheFileOnDisk) {
  auto w = Open();
  const QString gif = Path("keep.gif");
  {
    Picture small;
    small.assignBitmap(Filled(4, 4, 1, 2, 3));
    // Makes a valid GIF through the program's own writer first, so that the later refusal comes
    // from the picture and not from the file type.
    ASSERT_EQ(SaveImageByExtension(gif.toStdString(), *small.graphic()), SaveOutcome::Saved);
  }
  const QByteArray before = Contents(gif);
  ASSERT_FALSE(before.isEmpty());
  w->LoadFile(gif);
  // A picture too wide for GIF: the writer refuses it.
  w->controls().imgPreview->picture().assignBitmap(Bitmap(70000, 1));
  w->btnSaveClick();
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_TRUE(prompter.messages[0].startsWith(QStringLiteral("Error: "))) << prompter.messages[0].toStdString();
  EXPECT_EQ(Contents(gif), before);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.gif")});  // no temporary left

  // A writable picture replaces the file; a name without a writer is refused with the message.
  w->controls().imgPreview->picture().assignBitmap(Filled(5, 3, 9, 9, 9));
  // The same window saves again after the refusal, so this also shows that a failed save leaves
  // the command usable.
  w->btnSaveClick();
  EXPECT_EQ(QImage(gif).size(), QSize(5, 3));
  prompter.messages.clear();
  WritePictures({"x.bmp"});
  w->LoadFile(Path("x.bmp"));
  // Set directly after loading, so the window has a good picture but a name whose extension has no
  // writer. The message therefore depends on the extension alone.
  w->CurrentFile = Path("x.tiff");
  w->btnSaveClick();
  EXPECT_EQ(prompter.messages, QStringList{QStringLiteral("File Extension can not be saved.\n\rPlease use File Save As to save to another format")});
  EXPECT_FALSE(QFileInfo::exists(Path("x.tiff")));
}

TEST_F(FileCommandsTest, SaveAsAppendsTheChosenTypesExtensionAndKeepsTheShownFile) {
  auto w = Open();
  const QStringList files = WritePictures({"pic.bmp"});
  w->FileList = files;
  w->CurrentIndex = 0;
  w->LoadFile(files[0]);
  const QString title = w->windowTitle();

  // The index counts the dialog's file types from zero: 1 is JPEG, and the typed name "copy" must
  // become "copy.jpg".
  prompter.save_choices = {Prompter::SaveChoice{Path("copy"), 1}};  // JPEG chosen, no extension typed
  w->btnSaveAsClick();
  ASSERT_EQ(prompter.save_requests.size(), 1);
  // The extension is taken off the proposed name, so that the type picked in the dialog can supply
  // its own.
  EXPECT_EQ(prompter.save_requests[0].proposed_name, Path("pic"));
  EXPECT_EQ(prompter.save_requests[0].type_index, 0);
  const QByteArray jpeg = Contents(Path("copy.jpg"));
  ASSERT_GE(jpeg.size(), 3);
  // A JPEG file begins with the start marker FF D8, followed by the FF of the next marker. This
  // shows that the content, and not just the name, follows the chosen type.
  EXPECT_EQ(jpeg.left(3), QByteArray("\xFF\xD8\xFF", 3));
  EXPECT_EQ(QImage(Path("copy.jpg")).size(), QSize(8, 6));
  // Save As writes a copy: the window goes on showing pic.bmp, and its title does not change to
  // the new name.
  EXPECT_EQ(w->CurrentFile, files[0]);
  EXPECT_EQ(w->windowTitle(), title);

  // The type chosen last is offered next; a failure shows "Unable To Save".
  prompter.save_choices = {Prompter::SaveChoice{Path("no/such/folder/x.bmp"), 0}};
  w->btnSaveAsClick();
  // Requests are not cleared between saves, so index 1 is the second dialog. It offers type 1,
  // remembered from the JPEG save, although the answer then given is type 0.
  EXPECT_EQ(prompter.save_requests[1].type_index, 1);
  EXPECT_EQ(prompter.messages, QStringList{QStringLiteral("Unable To Save")});
  // Cancel writes nothing.
  prompter.messages.clear();
  // The earlier choices have been taken off the queue, so the prompter returns no choice, which
  // stands for Cancel.
  w->btnSaveAsClick();
  EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(FileCommandsTest, WallpaperWritesTheBitmapStoresTheValuesAndRunsTheDesktopsTool) {
  auto w = Open();
  const QStringList files = WritePictures({"pic.bmp"});
  w->LoadFile(files[0]);
  // Menu items are looked up by their full text, with the ampersand that marks the shortcut
  // letter; a changed caption would have to be changed here too.
  w->controls().items.value(QStringLiteral("&Stretched"))->trigger();

  const QString wallpaper = Path("wallpaper/VistrelWallpaper.bmp");
  EXPECT_EQ(w->WindowsFolder(), Path("wallpaper") + QLatin1Char('/'));
  EXPECT_EQ(QImage(wallpaper).size(), QSize(8, 6));  // Qt's own BMP reader judges the file
  EXPECT_EQ(settings.value(kDesktopKey, QString(), QStringLiteral("Wallpaper")), wallpaper);
  EXPECT_EQ(settings.value(kDesktopKey, QString(), QStringLiteral("TileWallpaper")), QStringLiteral("0"));
  EXPECT_EQ(settings.value(kDesktopKey, QString(), QStringLiteral("WallpaperStyle")), QStringLiteral("2"));
  const QString uri = QUrl::fromLocalFile(wallpaper).toString(QUrl::FullyEncoded);
  // One trigger makes three calls: the picture for the light style, the same picture for the dark
  // style, and the way it is laid out.
  ASSERT_EQ(runner->calls.size(), 3u);
  const QString schema = QStringLiteral("org.gnome.desktop.background");
  EXPECT_EQ(runner->calls[0].arguments, (QStringList{"set", schema, "picture-uri", uri}));
  EXPECT_EQ(runner->calls[1].arguments, (QStringList{"set", schema, "picture-uri-dark", uri}));
  EXPECT_EQ(runner->calls[2].arguments, (QStringList{"set", schema, "picture-options", "stretched"}));
  EXPECT_TRUE(prompter.messages.isEmpty());

  w->controls().items.value(QStringLiteral("&Tiled"))->trigger();
  // Tiled stores 1 and 0 where Stretched stored 0 and 2, so both values have to be rewritten on a
  // change; a leftover 2 would mix the two layouts.
  EXPECT_EQ(settings.value(kDesktopKey, QString(), QStringLiteral("TileWallpaper")), QStringLiteral("1"));
  EXPECT_EQ(settings.value(kDesktopKey, QString(), QStringLiteral("WallpaperStyle")), QStringLiteral("0"));
  // The runner keeps the calls of both triggers, so the newest is read from the back. GNOME's name
  // for a tiled background is "wallpaper".
  EXPECT_EQ(runner->calls.back().arguments.last(), QStringLiteral("wallpaper"));
}

TEST_F(FileCommandsTest, WallpaperWithoutADesktopToolStillStoresTheValuesAndSaysSo) {
  runner->tools_present = false;
  auto w = Open();
  w->LoadFile(WritePictures({"pic.bmp"})[0]);
  // Neither tiled nor stretched: both stored values are "0", which differs from each of the two
  // menu layouts.
  w->SetWallpaper(false, false);
  EXPECT_TRUE(runner->calls.empty());
  EXPECT_EQ(settings.value(kDesktopKey, QString(), QStringLiteral("TileWallpaper")), QStringLiteral("0"));
  EXPECT_EQ(settings.value(kDesktopKey, QString(), QStringLiteral("WallpaperStyle")), QStringLiteral("0"));
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_FALSE(prompter.messages[0].contains(QLatin1Char('\n')));
}

TEST_F(FileCommandsTest, WallpaperSetHoldsTheListedPicturesAndCanBecomeCurrent) {
  // The wallpaper set commands are enabled when the companion program is found in the program
  // folder; a file of the right name is enough, whatever it contains.
  WriteBytes(dir.file("program/Scenovar"), {'x'});
  auto w = Open();
  // None of these pictures is created on disk, so the set is made from the listed names alone.
  w->FileList = {Path("a.jpg"), Path("b.tif"), Path("c.PNG")};
  w->RefreshCommands();
  QAction* make_current = w->controls().items.value(QStringLiteral("Sa&ve As Wallpaper Set and Make Current"));
  // QAction::trigger() does nothing on a disabled action, so without this check a later failure
  // would be hard to place.
  ASSERT_TRUE(make_current->isEnabled());

  prompter.save_choices = {Prompter::SaveChoice{Path("set"), 0}};
  w->controls().items.value(QStringLiteral("&Save As Wallpaper Set"))->trigger();
  EXPECT_EQ(prompter.save_requests[0].title, QStringLiteral("Save FileList As Wallpaper Set"));
  EXPECT_EQ(prompter.save_requests[0].filter, QStringLiteral("Scenovar Set|*.snv"));
  EXPECT_FALSE(prompter.save_requests[0].confirm_overwrite);
  // The .tif entry is left out, and .PNG is accepted despite its capitals and written as listed.
  // The order of the list is kept, and each line, the last one too, ends in CR LF.
  EXPECT_EQ(Contents(Path("set.snv")), (Path("a.jpg") + QStringLiteral("\r\n") + Path("c.PNG") + QStringLiteral("\r\n")).toUtf8());
  const QString options_key = QStringLiteral("Software\\Tamberlyn\\Scenovar");
  // Saving alone must not make the set current; the value appears only after the other command has
  // run, further down.
  EXPECT_FALSE(settings.value(options_key, QStringLiteral("Options"), QStringLiteral("UseSet")).has_value());

  w->FileList.clear();
  prompter.save_choices = {Prompter::SaveChoice{Path("empty.snv"), 0}};
  make_current->trigger();
  // Existence is checked separately because QFileInfo reports size 0 for a missing file as well.
  // An empty list still gives a file, with no lines in it.
  EXPECT_TRUE(QFileInfo::exists(Path("empty.snv")));
  EXPECT_EQ(QFileInfo(Path("empty.snv")).size(), 0);
  EXPECT_EQ(settings.value(options_key, QStringLiteral("Options"), QStringLiteral("UseSet")), Path("empty.snv"));
}

TEST_F(FileCommandsTest, CompanionProgramIsFoundUnderEitherName) {
  // The null entry stands for a folder with neither program, the one round in which the command
  // must be disabled.
  for (const char* name : std::initializer_list<const char*>{"Scenovar", "Scenovar.exe", nullptr}) {
    // Emptied in every round; otherwise the file from the round before would still be found and
    // the null round could not fail as intended.
    QDir(Path("program")).removeRecursively();
    QDir().mkpath(Path("program"));
    if (name) WriteBytes(dir.file(std::string("program/") + name), {'x'});
    auto w = Open();
    w->RefreshCommands();
    EXPECT_EQ(w->controls().items.value(QStringLiteral("&Save As Wallpaper Set"))->isEnabled(), name != nullptr)
        << (name ? name : "none");
  }
}

TEST_F(FileCommandsTest, PropertiesAskTheFileManagerFirstThenShowOurOwnBox) {
  auto w = Open();
  const QString file = WritePictures({"pic.bmp"})[0];
  w->LoadFile(file);
  file_manager_answers = true;
  w->controls().items.value(QStringLiteral("&Properties"))->trigger();
  // The file manager was asked about this very file and accepted, so the window's own box must
  // stay away.
  EXPECT_EQ(properties_asked, QStringList{file});
  EXPECT_TRUE(prompter.messages.isEmpty());

  file_manager_answers = false;
  w->ShowFileProperties(file);
  ASSERT_EQ(prompter.messages.size(), 1);
  const QString box = prompter.messages[0];
  EXPECT_TRUE(box.contains(QStringLiteral("Name: pic.bmp")));
  EXPECT_TRUE(box.contains(QStringLiteral("Folder: ") + QDir::toNativeSeparators(QFileInfo(file).absolutePath())));
  // The expected size goes through QLocale like the text in the box, so the digit grouping matches
  // under whatever locale the test runs.
  EXPECT_TRUE(box.contains(QStringLiteral("Size: %1 bytes").arg(QLocale().toString(QFileInfo(file).size()))));
  EXPECT_TRUE(box.contains(QStringLiteral("Picture: 8 x 6 pixels")));
  EXPECT_TRUE(box.contains(QStringLiteral("Type: Windows Bitmap")));

  // No current file: nothing happens.
  properties_asked.clear();
  // An empty path must return before the file manager is asked; the cleared list would show even a
  // single request.
  w->ShowFileProperties(QString());
  EXPECT_TRUE(properties_asked.isEmpty());
}

TEST_F(FileCommandsTest, LibraryModeHandsTheCommandsToItsHooks) {
  auto w = Open();
  const QString file = WritePictures({"pic.bmp"})[0];
  w->LoadFile(file);
  // Each hook adds its own word, so the comparison at the end checks which hook ran, how often and
  // in what order.
  QStringList called;
  w->librarySave_ = [&] { called << "save"; };
  w->libraryDelete_ = [&] { called << "delete"; };
  w->libraryCopy_ = [&] { called << "copy"; };
  w->libraryCopyAll_ = [&] { called << "copyall"; };
  w->LibraryFile = Path("x.ilib");
  w->btnSaveClick();
  w->DeleteCurrentFile();
  w->CopyCurrentFile();
  w->CopyAllFiles();
  EXPECT_EQ(called, (QStringList{"save", "delete", "copy", "copyall"}));
  // An ordinary delete asks for confirmation first. No question and a file still on disk show that
  // the hook replaces the whole command instead of running beside it.
  EXPECT_TRUE(prompter.questions.isEmpty());
  EXPECT_TRUE(QFileInfo::exists(file));
}


// Save, Save As and Copy, clicked on the toolbar, onto a name that is a symbolic link to a
// private file in another folder: the link stays, the file gets the new bytes and keeps its mode.
TEST_F(FileCommandsTest, SaveSaveAsAndCopyWriteThroughLinksAndKeepPermissions) {
  struct Row {
    const char* name;
    // A pointer to member lets the table name a button before any window exists; it is applied to
    // the window's controls in each round.
    QToolButton* TfrmVistrel::Controls::*button;
    const char* link;       // the name the command writes to
    std::function<void(FakePrompter&, const QString& link)> answer;
  };
  // Save needs no answer, Save As is given the link's own name, and Copy is given the link's
  // folder, where the shown file's name leads it to the link.
  const Row rows[] = {
      {"Save", &TfrmVistrel::Controls::btnSave, "shown.bmp", [](FakePrompter&, const QString&) {}},
      {"Save As", &TfrmVistrel::Controls::btnSaveAs, "chosen.bmp",
       [](FakePrompter& p, const QString& link) { p.save_choices = {Prompter::SaveChoice{link, 0}}; }},
      {"Copy", &TfrmVistrel::Controls::btnCopyFile, "dest/shown.bmp",
       [](FakePrompter& p, const QString& link) { p.folders = {QFileInfo(link).absolutePath()}; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new folder for each row, so links and files left by one command cannot stand in the way of
    // the next.
    TempDir scratch;
    const auto at = [&](const char* name) { return QString::fromStdString(scratch.file(name)); };
    QDir().mkpath(at("real"));
    QDir().mkpath(at("dest"));
    // The shown picture: a link to a picture elsewhere.
    WriteBytes(at("real/shown.bmp").toStdString(), WriteBmp(Filled(8, 6, 10, 20, 30)));
    ASSERT_TRUE(QFile::link(at("real/shown.bmp"), at("shown.bmp")));
    // The command's target: a link to a private file (for Save, the shown file itself).
    const QString link = at(row.link);
    // For Save the target is the shown picture itself; the other two commands get a separate
    // target.bmp. Comparing with a std::string compares the characters, not the pointers.
    const QString real = QString::fromStdString(row.link == std::string("shown.bmp") ? scratch.file("real/shown.bmp")
                                                                                      : scratch.file("real/target.bmp"));
    // Save's link was made above and must not be filled with the "old" bytes, since the picture is
    // still to be loaded through it.
    if (!QFileInfo(link).isSymLink()) {
      WriteBytes(real.toStdString(), {'o', 'l', 'd'});
      ASSERT_TRUE(QFile::link(real, link));
    }
    // Owner-only access is the mode to be kept. With the common umask of 022 a newly created file
    // would get 0644, so a lost mode would be seen.
    ASSERT_TRUE(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner));

    auto w = Open();
    w->FileList = {at("shown.bmp")};
    w->CurrentIndex = 0;
    w->LoadFile(at("shown.bmp"));
    ASSERT_EQ(w->controls().imgPreview->picture().width(), 8);
    w->Invert1Click();  // Save writes pixels that differ from the file's
    // Read just before the click: inverting changed the picture in memory, while the file must
    // still hold its earlier bytes.
    const QByteArray before = Contents(real);
    row.answer(prompter, link);
    QToolButton* button = w->controls().*row.button;
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);

    // Replacing the name instead of its target would turn the link into a plain file, so the link
    // is checked before the content behind it.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
    EXPECT_NE(Contents(real), before);
    EXPECT_EQ(QImage(real).size(), QSize(8, 6));
    struct stat st {};
    ASSERT_EQ(::stat(real.toStdString().c_str(), &st), 0);
    // The mask drops the file type from st_mode and keeps the permission bits with the set-id and
    // sticky bits, so an extra bit would fail too.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(QLatin1Char('|')).toStdString();
    // Temporary names begin with a dot, so hidden files must be listed to notice one left behind.
    // Save leaves shown.bmp alone in the folder; the other commands leave target.bmp beside it.
    EXPECT_EQ(QDir(at("real")).entryList(QDir::Files | QDir::Hidden).size(), row.link == std::string("shown.bmp") ? 1 : 2);
  }
}

}  // namespace
}  // namespace vistrel::test
