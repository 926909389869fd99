// Vistrel - picture viewer and organiser.
// The thumbnail dialog driven through its controls on the offscreen platform.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <filesystem>

#include "formats/bmp.h"
#include "formats/jpeg.h"
#include "formats/png_writer.h"
#include "platform/form_storage.h"
#include "platform/settings_store.h"
#include "support/temp_dir.h"
#include "support/widget_input.h"
#include "tools/thumbs/effect_color_button.h"
#include "tools/thumbs/tfrm_thumbs.h"
#include "tools/thumbs/thumbs_messages.h"
#include "tools/thumbs/thumbs_prompts.h"
#include "util/file_io.h"

namespace vistrel::thumbs {
namespace {

using vistrel::test::Child;
using vistrel::test::Type;

// Answers the dialog's questions from prepared values and records what was asked, so no modal
// window opens to hold up a test.
class ScriptedPrompts : public ThumbsPrompts {
 public:
  void showMessage(QWidget*, const QString& text) override { messages << text; }
  // Hands out the prepared folders in order. A null string in the queue, like an empty queue, is
  // the answer of a user who cancels.
  QString chooseFolder(QWidget*, const QString& start) override {
    folder_starts << start;
    if (folders.empty()) return {};
    // Copied before the pop, because front() returns a reference into the element that pop_front()
    // destroys.
    QString f = folders.front();
    folders.pop_front();
    return f;
  }
  std::optional<QColor> chooseColor(QWidget*, const QColor& initial, QList<QColor>& custom) override {
    colour_initials << initial;
    // The copy is taken before slot 0 is changed below, so custom_seen shows the colours as the
    // dialog passed them in.
    custom_seen = custom;
    custom[0] = Qt::yellow;  // the dialog's own custom slots keep what the user put there
    return colour;
  }
  QStringList messages;
  std::deque<QString> folders;
  QStringList folder_starts;
  // While this is unset, chooseColor() returns an empty optional, the same as a cancelled colour
  // dialog.
  std::optional<QColor> colour;
  QList<QColor> colour_initials;
  QList<QColor> custom_seen;
};

// The colour arguments follow the byte order of the row, blue, green, red, so Filled(w, h, 0, 200,
// 0) reads back as 0x00C800.
Bitmap Filled(int w, int h, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  Bitmap b(w, h, PixelFormat::k24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.row(y)[3 * x] = blue, b.row(y)[3 * x + 1] = green, b.row(y)[3 * x + 2] = red;
  return b;
}

class ThumbsDialogTest : public ::testing::Test {
 protected:
  // Sets up and shows the dialog the way a caller would: files and preset folder go in before
  // show(). The preset is a fallback, since a folder stored by an earlier dialog takes its place.
  std::unique_ptr<TfrmThumbs> Open(const QStringList& files, const QString& preset = QString()) {
    auto d = std::make_unique<TfrmThumbs>(settings, prompts);
    d->setFileList(files);
    d->presetFolder(preset);
    d->show();
    // Mouse and key events need a window that is really up. This is an EXPECT because an ASSERT
    // cannot be used in a function that returns a value.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    return d;
  }
  // Radio buttons and check boxes answer clicks on their box and caption, not on empty space.
  static void Click(QWidget& d, const char* name) {
    QAbstractButton* b = Child<QAbstractButton>(d, name);
    const bool boxed = qobject_cast<QRadioButton*>(b) || qobject_cast<QCheckBox*>(b);
    // A null QPoint makes QTest click the middle of the widget. For a wide radio button or check
    // box that can be empty space, so those are clicked 6 pixels from the left edge, on the box
    // itself.
    QTest::mouseClick(b, Qt::LeftButton, {}, boxed ? QPoint(6, b->height() / 2) : QPoint());
  }
  static void SetSpin(QWidget& d, const char* name, int value) {
    QSpinBox* s = Child<QSpinBox>(d, name);
    s->setFocus();
    // Selects the old number so that the typed digits replace it; otherwise 64 would be added to
    // the 150 already there. Enter then commits the value.
    s->selectAll();
    QTest::keyClicks(s, QString::number(value));
    QTest::keyClick(s, Qt::Key_Enter);
  }
  QString Path(const std::string& name) const { return QString::fromStdString(dir.file(name)); }
  // Makes p0.jpg, p1.png, p2.jpg and so on, so a run covers both readers. Blue is 40 * i and must
  // fit a byte, which holds up to seven pictures (40 * 6 = 240).
  QStringList Pictures(int count) {
    QStringList files;
    std::filesystem::create_directories(dir.file("in"));
    for (int i = 0; i < count; ++i) {
      const std::string path = dir.file("in/p" + std::to_string(i) + (i % 2 ? ".png" : ".jpg"));
      const Bitmap b = Filled(120 + 10 * i, 90, static_cast<std::uint8_t>(40 * i), 120, 200);
      test::WriteBytes(path, i % 2 ? EncodePng(b) : EncodeJpeg(b));
      files << QString::fromStdString(path);
    }
    return files;
  }
  // Reads the store directly under the dialog's section, without going through a dialog. An empty
  // optional means the value was never written.
  std::optional<QString> Stored(const char* name) const {
    return settings.value(kVistrelKey, QStringLiteral("ThumbCreate"), QString::fromLatin1(name));
  }

  test::TempDir dir;
  // Lives as long as the test, so a dialog opened later finds what an earlier one stored when it
  // closed.
  MemorySettingsStore settings;
  ScriptedPrompts prompts;
};

TEST_F(ThumbsDialogTest, ShowsItsControlsWithTheirDefaults) {
  auto d = Open({}, "/pictures/");
  EXPECT_EQ(d->windowTitle(), "Thumbnail Export");
  EXPECT_EQ(Child<QLineEdit>(*d, "txtFolder")->text(), "/pictures/");
  EXPECT_EQ(Child<QPushButton>(*d, "Button1")->text(), "&Browse");
  EXPECT_TRUE(Child<QRadioButton>(*d, "rdoStyle4")->isChecked());
  EXPECT_EQ(Child<QRadioButton>(*d, "rdoStyle4")->text(), "Trace");
  EXPECT_EQ(Child<QRadioButton>(*d, "rdoStyle11")->text(), "Plain (No Effect)");
  EXPECT_EQ(Child<QSpinBox>(*d, "seWidth")->value(), 150);
  EXPECT_EQ(Child<QSpinBox>(*d, "seHeight")->value(), 150);
  EXPECT_EQ(Child<QCheckBox>(*d, "chkProp")->text(), "Resize Propotional");
  EXPECT_TRUE(Child<QCheckBox>(*d, "chkProp")->isChecked());
  EXPECT_EQ(Child<QLineEdit>(*d, "txtPrefix")->text(), "tn_");
  QComboBox* types = Child<QComboBox>(*d, "cboOutStyle");
  ASSERT_EQ(types->count(), 3);
  EXPECT_EQ(types->currentText(), "JPG Files");
  EXPECT_EQ(types->itemText(1), "GIF Files");
  EXPECT_EQ(Child<QPushButton>(*d, "btnColor")->text(), "Effect Color");
  // The cast is unchecked: it relies on btnColor being an EffectColorButton in the dialog. Colour
  // 0 is black.
  EXPECT_EQ(static_cast<EffectColorButton*>(Child<QPushButton>(*d, "btnColor"))->color(), 0u);
  EXPECT_EQ(Child<QPushButton>(*d, "btnGo")->text(), "&Create thumbnails using options now");
  // Cancel is enabled just while a run is going on, the opposite of the Create button.
  EXPECT_FALSE(Child<QPushButton>(*d, "btnCancel")->isEnabled());
  EXPECT_EQ(Child<QProgressBar>(*d, "pbar")->value(), 0);
  const QSize size = d->size();
  // With a fixed size the minimum and maximum are equal, so Qt bounds this request back to the
  // size the dialog had.
  d->resize(size.width() + 100, size.height() + 100);
  EXPECT_EQ(d->size(), size) << "the dialog has a fixed size";
}

TEST_F(ThumbsDialogTest, RunsThreeFilesWithProgressAndPreview) {
  const QStringList files = Pictures(3);
  auto d = Open(files);
  Type(*d, "txtFolder", Path("out"));
  Click(*d, "rdoStyle10");  // Grayscale
  QComboBox* types = Child<QComboBox>(*d, "cboOutStyle");
  types->setFocus();
  // Two steps down lead from JPG past GIF to BMP, whose pixels can be compared exactly further
  // down.
  QTest::keyClick(types, Qt::Key_Down);
  QTest::keyClick(types, Qt::Key_Down);
  ASSERT_EQ(types->currentText(), "BMP Files");

  QProgressBar* bar = Child<QProgressBar>(*d, "pbar");
  QLabel* preview = Child<QLabel>(*d, "imgThumbs");
  std::vector<int> bar_values;
  std::vector<bool> previews, go_enabled, cancel_enabled;
  // The click on btnGo returns when the run is over and the controls are reset. Their state during
  // the run can therefore be seen only from this signal, which comes once per file.
  QObject::connect(d.get(), &TfrmThumbs::fileShown, d.get(), [&](int) {
    bar_values.push_back(bar->value());
    previews.push_back(!preview->pixmap().isNull());
    go_enabled.push_back(Child<QPushButton>(*d, "btnGo")->isEnabled());
    cancel_enabled.push_back(Child<QPushButton>(*d, "btnCancel")->isEnabled());
  });
  Click(*d, "btnGo");

  EXPECT_EQ(bar_values, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(bar->maximum(), 3);
  EXPECT_EQ(previews, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(go_enabled, (std::vector<bool>{false, false, false}));
  EXPECT_EQ(cancel_enabled, (std::vector<bool>{true, true, true}));
  for (int i = 0; i < 3; ++i) {
    const Bitmap t = ReadBmp(ReadFileBytes(dir.file("out/tn_p" + std::to_string(i) + ".bmp")));
    const std::uint32_t rgb = t.pixelRgb(20, 20);
    // Grey means equal channels: red (the top byte) and blue (the lowest) are each compared with
    // green.
    EXPECT_TRUE((rgb >> 16) == ((rgb >> 8) & 0xFF) && (rgb & 0xFF) == ((rgb >> 8) & 0xFF)) << std::hex << rgb;
  }
  // Afterwards the bar is back at 0, the preview is empty and the dialog stays open.
  EXPECT_EQ(bar->value(), 0);
  EXPECT_TRUE(preview->pixmap().isNull());
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(Child<QPushButton>(*d, "btnGo")->isEnabled());
  // A run in which every file is written ends without a message.
  EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("|").toStdString();
}

TEST_F(ThumbsDialogTest, CancelStopsTheRunAfterTheFileInHand) {
  const QStringList files = Pictures(6);
  auto d = Open(files, Path("out/"));
  bool clicked = false;
  QObject::connect(d.get(), &TfrmThumbs::fileShown, d.get(), [&](int) {
    // The click arrives like a person's: as an event the run lets through between files.
    if (!clicked) QTimer::singleShot(0, d.get(), [&] { Click(*d, "btnCancel"); });
    // The connection stays for the second run below. Without this flag that run would be cancelled
    // after its first file too.
    clicked = true;
  });
  Click(*d, "btnGo");
  // The first thumbnail was already written when fileShown came, so it stays; cancelling does not
  // delete finished files.
  EXPECT_TRUE(std::filesystem::exists(dir.file("out/tn_p0.jpg")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("out/tn_p1.jpg")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("out/tn_p2.jpg")));
  EXPECT_EQ(Child<QProgressBar>(*d, "pbar")->value(), 0);
  EXPECT_FALSE(d->running());
  EXPECT_TRUE(Child<QPushButton>(*d, "btnGo")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(*d, "btnCancel")->isEnabled());
  // Another run can follow and goes through the whole list.
  Click(*d, "btnGo");
  EXPECT_TRUE(std::filesystem::exists(dir.file("out/tn_p5.jpg")));
}

TEST_F(ThumbsDialogTest, ClosingDuringARunCancelsItAndThenCloses) {
  const QStringList files = Pictures(4);
  auto d = Open(files, Path("out"));
  QObject::connect(d.get(), &TfrmThumbs::fileShown, d.get(), [&](int index) {
    // Index 1 is the second file, so p1 is finished when Escape arrives and p2 has not been
    // written. The timer queues the key press instead of sending it from inside the signal
    // handler.
    if (index == 1) QTimer::singleShot(0, d.get(), [&] { QTest::keyClick(d.get(), Qt::Key_Escape); });
  });
  Click(*d, "btnGo");
  // Escape during a run does two things in turn: the run stops after the file in hand, then the
  // dialog closes as rejected without a second key press.
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->result(), QDialog::Rejected);
  EXPECT_TRUE(std::filesystem::exists(dir.file("out/tn_p1.jpg")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("out/tn_p2.jpg")));
  // Closing this way still stores the settings, just as closing an idle dialog does.
  EXPECT_EQ(Stored("txtFolder.Text"), Path("out"));
}

TEST_F(ThumbsDialogTest, StoredValuesReplaceTheControlsAndAreStoredOnClose) {
  {
    auto d = Open({}, "/preset/");
    // Values are written when the dialog closes. The block also destroys the dialog, so the next
    // one starts from the store alone.
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_EQ(Stored("txtFolder.Text"), "/preset/");
    EXPECT_EQ(Stored("rdoStyle.ItemIndex"), "4");
    EXPECT_EQ(Stored("seWidth.Value"), "150");
    EXPECT_EQ(Stored("cboOutStyle.Text"), "JPG Files");
    EXPECT_EQ(Stored("chkProp.Checked"), "1");
    EXPECT_EQ(Stored("txtPrefix.Text"), "tn_");
    EXPECT_TRUE(Stored("Left").has_value());
  }
  // Uses the same section name as Stored(), so the values written here are the ones the next
  // dialog loads.
  FormStorage storage(settings, QStringLiteral("ThumbCreate"));
  storage.writeString("cboOutStyle.Text", "GIF Files");
  storage.writeBool("chkProp.Checked", false);
  storage.writeString("dlgBrowse.Folder", "/browsed");
  storage.writeInt("rdoStyle.ItemIndex", 7);
  storage.writeInt("seHeight.Value", 90);
  storage.writeInt("seWidth.Value", 120);
  storage.writeString("txtFolder.Text", "/stored/");
  storage.writeString("txtPrefix.Text", "s_");
  // The 10 x 10 size plays no part in the check: the dialog has a fixed size and the position is
  // what is looked at below.
  storage.writePlacement(QRect(40, 30, 10, 10));
  storage.writeString("ActiveControl", "txtPrefix");
  {
    auto d = Open({}, "/preset/");
    // The stored folder wins over the preset passed to Open().
    EXPECT_EQ(Child<QLineEdit>(*d, "txtFolder")->text(), "/stored/");
    EXPECT_EQ(Child<QComboBox>(*d, "cboOutStyle")->currentText(), "GIF Files");
    EXPECT_FALSE(Child<QCheckBox>(*d, "chkProp")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(*d, "rdoStyle7")->isChecked());
    EXPECT_EQ(Child<QSpinBox>(*d, "seHeight")->value(), 90);
    EXPECT_EQ(Child<QSpinBox>(*d, "seWidth")->value(), 120);
    EXPECT_EQ(Child<QLineEdit>(*d, "txtPrefix")->text(), "s_");
    EXPECT_EQ(d->focusWidget(), Child<QLineEdit>(*d, "txtPrefix"));
    EXPECT_EQ(d->geometry().topLeft(), QPoint(40, 30));
    // The folder browser starts at the folder shown; dlgBrowse.Folder only remembers.
    Click(*d, "Button1");
    // No folder was prepared, so this browse counts as cancelled. That is why /stored/ and
    // /browsed are both still in place at the end of the test.
    EXPECT_EQ(prompts.folder_starts, QStringList{"/stored/"});

    Click(*d, "rdoStyle2");
    SetSpin(*d, "seWidth", 64);
    // A click toggles: the stored value was unchecked, so the next dialog must come up checked.
    Click(*d, "chkProp");
    Type(*d, "txtPrefix", "mine-");
    Click(*d, "btnColor");
    Click(*d, "btnColor1");
    // The colour is 0x00BBGGRR with red in the lowest byte, so 0x0000FF is red here, while the
    // same number from pixelRgb() would be blue.
    EXPECT_EQ(static_cast<EffectColorButton*>(Child<QPushButton>(*d, "btnColor"))->color(), 0x0000FFu);
    QTest::keyClick(d.get(), Qt::Key_Escape);
  }
  EXPECT_EQ(Stored("dlgBrowse.Folder"), "/browsed");
  {
    auto d = Open({}, "/preset/");
    EXPECT_TRUE(Child<QRadioButton>(*d, "rdoStyle2")->isChecked());
    EXPECT_EQ(Child<QSpinBox>(*d, "seWidth")->value(), 64);
    EXPECT_TRUE(Child<QCheckBox>(*d, "chkProp")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(*d, "txtPrefix")->text(), "mine-");
    EXPECT_EQ(Child<QLineEdit>(*d, "txtFolder")->text(), "/stored/");
    // The effect colour is not kept: black again.
    EXPECT_EQ(static_cast<EffectColorButton*>(Child<QPushButton>(*d, "btnColor"))->color(), 0u);
  }
}

TEST_F(ThumbsDialogTest, BrowseSetsTheFolderAndRemembersIt) {
  auto d = Open({}, "/start/");
  // Two answers in order: a cancel, then a real folder.
  prompts.folders = {QString(), Path("chosen")};
  Click(*d, "Button1");  // cancelled
  EXPECT_EQ(Child<QLineEdit>(*d, "txtFolder")->text(), "/start/");
  Click(*d, "Button1");
  // The second browse starts at /start/ again, which shows that the cancelled one left the folder
  // alone.
  EXPECT_EQ(prompts.folder_starts, (QStringList{"/start/", "/start/"}));
  EXPECT_EQ(Child<QLineEdit>(*d, "txtFolder")->text(), Path("chosen"));
  // The folder reaches the store through closing, so the check has to come after Escape.
  QTest::keyClick(d.get(), Qt::Key_Escape);
  EXPECT_EQ(Stored("dlgBrowse.Folder"), Path("chosen"));
}

TEST_F(ThumbsDialogTest, ColourFromThePaletteOrTheColourDialogFramesTheThumbnail) {
  const std::string in = dir.file("green.bmp");
  test::WriteBytes(in, WriteBmp(Filled(60, 40, 0, 200, 0)));
  auto d = Open({QString::fromStdString(in)}, Path("out"));
  auto* button = static_cast<EffectColorButton*>(Child<QPushButton>(*d, "btnColor"));
  Click(*d, "btnColor");
  EXPECT_TRUE(button->palettePopup()->isVisible());
  Click(*button->palettePopup(), "btnColor3");
  EXPECT_FALSE(button->palettePopup()->isVisible());
  EXPECT_EQ(button->color(), 0xFF0000u);  // 0x00BBGGRR: blue

  // Red 0, green 128, blue 255 becomes 0xFF8000 on the button (blue first) and 0x0080FF in the
  // finished thumbnail (red first). The checks below follow this one colour through both orders.
  prompts.colour = QColor(0, 128, 255);
  Click(*d, "btnColor");
  Click(*button->palettePopup(), "btnColorOther");
  ASSERT_EQ(prompts.colour_initials.size(), 1);
  // The colour dialog opens on the button's current colour, the blue just picked from the palette.
  EXPECT_EQ(prompts.colour_initials[0], QColor(0, 0, 255));
  EXPECT_EQ(prompts.custom_seen, QList<QColor>(16, QColor(Qt::white)));  // the custom slots start white
  EXPECT_EQ(button->customColors()[0], QColor(Qt::yellow));
  EXPECT_EQ(button->color(), 0xFF8000u);

  Click(*d, "rdoStyle3");  // Frame
  // BMP output, because JPEG would shift the frame colour and the exact comparisons below would
  // fail.
  Child<QComboBox>(*d, "cboOutStyle")->setCurrentIndex(2);
  Click(*d, "btnGo");
  const Bitmap t = ReadBmp(ReadFileBytes(dir.file("out/tn_green.bmp")));
  EXPECT_EQ(t.pixelRgb(0, 0), 0x0080FFu);
  // 60 x 40 grows to 150 x 100, so this is the centre, well inside the frame, where the green of
  // 200 (0xC8) is unchanged.
  EXPECT_EQ(t.pixelRgb(75, 50), 0x00C800u);
}

TEST_F(ThumbsDialogTest, RefusesAnEmptyFolderAndSizesBelowOne) {
  const QStringList files = Pictures(1);
  // Opened without a preset and with nothing stored, so the folder box is empty and the first
  // click is refused for that reason.
  auto d = Open(files);
  Click(*d, "btnGo");
  EXPECT_EQ(prompts.messages, QStringList{msg::kNoOutputFolder});
  Type(*d, "txtFolder", Path("out"));
  SetSpin(*d, "seHeight", 0);
  Click(*d, "btnGo");
  EXPECT_EQ(prompts.messages.size(), 2);
  // value(1) gives an empty string if the second message is missing, where [1] would run past the
  // end after the failed count above.
  EXPECT_EQ(prompts.messages.value(1), msg::kThumbSizeBelowOne);
  // Both refusals come before anything touches the disk: the output folder is not even created.
  EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
}

TEST_F(ThumbsDialogTest, AFileThatCannotBeWrittenStopsTheRunWithItsMessage) {
  const QStringList files = Pictures(3);
  // A folder with the thumbnail's name blocks the write whatever rights the user running the test
  // has, which a read-only file would not do for an administrator.
  std::filesystem::create_directories(dir.file("out/tn_p1.jpg"));  // a folder where a thumbnail goes
  auto d = Open(files, Path("out"));
  Click(*d, "rdoStyle11");
  Click(*d, "btnGo");
  // One message for the run: a failed write ends it at once, unlike a picture that cannot be read,
  // which is skipped while the run goes on.
  ASSERT_EQ(prompts.messages.size(), 1);
  EXPECT_TRUE(prompts.messages[0].contains(Path("out/tn_p1.jpg"))) << prompts.messages[0].toStdString();
  EXPECT_TRUE(std::filesystem::exists(dir.file("out/tn_p0.jpg")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("out/tn_p2.jpg")));
  // The bar stays at the last file written and the preview keeps the last picture.
  EXPECT_EQ(Child<QProgressBar>(*d, "pbar")->value(), 1);
  EXPECT_FALSE(Child<QLabel>(*d, "imgThumbs")->pixmap().isNull());
}

TEST_F(ThumbsDialogTest, SkippedAndClashingFilesAreReportedAtTheEnd) {
  const QStringList files = Pictures(1);
  // p0.bmp differs from the first picture, p0.jpg, just in its extension, so both lead to
  // tn_p0.jpg.
  const QString bad = Path("in/bad.png"), clash = Path("in/p0.bmp");
  test::WriteBytes(bad.toStdString(), {'x'});
  test::WriteBytes(clash.toStdString(), WriteBmp(Filled(10, 10, 1, 2, 3)));
  auto d = Open(files + QStringList{bad, clash}, Path("out"));
  Click(*d, "btnGo");
  ASSERT_EQ(prompts.messages.size(), 1);
  const QString& m = prompts.messages[0];
  // A replaced thumbnail counts as written: p0.jpg and p0.bmp make 2, although one file remains on
  // disk, and bad.png is the third of the 3.
  EXPECT_TRUE(m.startsWith("Thumbnails written: 2 of 3.\n\n")) << m.toStdString();
  EXPECT_TRUE(m.contains(bad + ": not loaded, no thumbnail written: ")) << m.toStdString();
  // The line names the later source, the earlier source it displaced and the output they share, so
  // a user can tell which picture to rename.
  EXPECT_TRUE(m.contains(clash + ": replaced the thumbnail of " + files[0] + " (" + Path("out/tn_p0.jpg") + ")"))
      << m.toStdString();
  EXPECT_FALSE(std::filesystem::exists(dir.file("out/tn_bad.jpg")));
}

TEST_F(ThumbsDialogTest, AnEmptyListWritesNothing) {
  // The folder is filled in, so the empty list is the one thing being tested and the
  // missing-folder message cannot come up.
  auto d = Open({}, Path("out"));
  Click(*d, "btnGo");
  EXPECT_TRUE(prompts.messages.isEmpty());
  EXPECT_EQ(Child<QProgressBar>(*d, "pbar")->value(), 0);
}

}  // namespace
}  // namespace vistrel::thumbs
