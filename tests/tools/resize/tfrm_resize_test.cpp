// Vistrel - picture viewer and organiser.
// The resize dialog driven through its controls on the offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <deque>

#include "support/eventually.h"
#include "picture/picture.h"
#include "formats/transform/resample.h"
#include "support/temp_dir.h"
#include "support/widget_input.h"
#include "tools/resize/resize_command.h"
#include "tools/resize/resize_messages.h"
#include "tools/resize/resize_prompts.h"
#include "tools/resize/size_presets.h"
#include "tools/resize/tfrm_resize.h"
#include "util/error.h"

namespace vistrel::resize {
namespace {

using vistrel::test::Child;
using vistrel::test::Type;

// Records every message and answers input boxes from a script (nothing left means Cancel).
class ScriptedPrompts : public ResizePrompts {
 public:
  // Recording the text takes the place of a message box, which would wait for a click that no test
  // makes.
  void showMessage(QWidget*, const QString& text) override { messages.push_back(text); }
  // An empty string in the script means OK with nothing typed, which is not the same as the
  // nullopt that stands for Cancel.
  std::optional<QString> askText(QWidget*, const QString& title, const QString& prompt, const QString&) override {
    questions.push_back(title + "|" + prompt);
    if (answers.empty()) return std::nullopt;
    QString a = answers.front();
    answers.pop_front();
    return a;
  }
  std::vector<QString> messages;
  std::vector<QString> questions;
  std::deque<QString> answers;
};

// Gives the same pixels for the same size, so a test can build the dialog's source a second time
// and compute the expected result from it. The three bytes of a pixel vary across, down and
// diagonally, so a swapped axis or channel changes the picture.
Bitmap Gradient(int w, int h) {
  Bitmap b(w, h, PixelFormat::k24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = b.row(y) + 3 * x;
      // Runs from 0 at the left to 255 at the right: for w = 40 the last x is 39, and 39 * 255 /
      // 39 = 255. The max keeps a picture one pixel wide from dividing by zero.
      p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1));
      p[2] = static_cast<std::uint8_t>((x + y) & 0xFF);
    }
  return b;
}

class ResizeDialogTest : public ::testing::Test {
 protected:
  // The default locale belongs to the whole process and decides the separator in the ratio edit.
  // It is fixed before each test and put back afterwards, so the German test cannot affect the
  // others.
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  // A width of 0 leaves the source bitmap unset. Dialogs opened one after another in a test share
  // the folder, and so the preset file, as well as the prompts object with its recorded messages
  // and remaining answers.
  std::unique_ptr<TfrmResize> Open(int w, int h) {
    auto dialog = std::make_unique<TfrmResize>(dir.path().string(), prompts);
    if (w > 0) dialog->setSourceBitmap(Gradient(w, h));
    dialog->show();
    return dialog;
  }
  static QString Text(TfrmResize& d, const char* edit) { return Child<QLineEdit>(d, edit)->text(); }

  test::TempDir dir;
  // The dialog reports to this object while it runs, so the object has to outlive it. Dialogs are
  // locals of the test body and go before the fixture's members do.
  ScriptedPrompts prompts;
};

TEST_F(ResizeDialogTest, ShowsThePictureSizeAndControls) {
  auto d = Open(1024, 768);
  EXPECT_EQ(d->windowTitle(), "Resize");
  EXPECT_EQ(Text(*d, "ActWidEdit"), "1024");
  EXPECT_EQ(Text(*d, "ActHeiEdit"), "768");
  EXPECT_EQ(Text(*d, "ActHPercEdit"), "100");
  EXPECT_EQ(Text(*d, "ActVPercEdit"), "100");
  EXPECT_EQ(Text(*d, "RatioEdit"), "1.33333333333333");
  EXPECT_TRUE(Child<QCheckBox>(*d, "RatioCheckBox")->isChecked());
  EXPECT_TRUE(Child<QGroupBox>(*d, "GBPix")->isEnabled());
  // The dialog starts with sizes in pixels, so the percent group is disabled until the other radio
  // button is chosen.
  EXPECT_FALSE(Child<QGroupBox>(*d, "GBPer")->isEnabled());
  EXPECT_FALSE(Child<QCheckBox>(*d, "SynchronCheck")->isVisible());
  QComboBox* filters = Child<QComboBox>(*d, "TypeCombo");
  ASSERT_EQ(filters->count(), 7);
  EXPECT_EQ(filters->currentText(), "MitchellFilter");
  EXPECT_EQ(filters->itemText(0), "SplineFilter");
  EXPECT_EQ(Child<QPushButton>(*d, "SpeedButton1")->text(), "&OK");
  EXPECT_EQ(Child<QPushButton>(*d, "SpeedButton2")->text(), "&Cancel");
  QStringList captions;
  // Separators are turned into "-" so that one string comparison covers order, grouping and
  // captions.
  for (QAction* a : d->popupMenu()->actions()) captions << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(captions.join(","), "Screen Sizes,-,1280x1024,1152x864,1024x768,800x600,720x576,720x480,640x480,-,"
                                "Other Sizes,-,240x268,152x287");
  // The heading "Screen Sizes" is an ordinary menu entry that is disabled so that it cannot be
  // picked.
  EXPECT_FALSE(d->popupMenu()->actions().front()->isEnabled());
}

TEST_F(ResizeDialogTest, RatioUsesTheLocaleSeparator) {
  // Set before the dialog opens, because the ratio text is already filled in when it is shown.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  auto d = Open(1024, 768);
  EXPECT_EQ(Text(*d, "RatioEdit"), "1,33333333333333");
  // Typed key by key, "2," would read as 2 and be rewritten at once; paste the text instead and
  // let a navigation key's release read it.
  QLineEdit* ratio = Child<QLineEdit>(*d, "RatioEdit");
  ratio->setText("2,5");
  QTest::keyClick(ratio, Qt::Key_End);
  EXPECT_EQ(d->values().aspect_ratio, 2.5);
  EXPECT_EQ(d->values().new_height, 410);  // 1024 / 2.5 = 409.6
}

TEST_F(ResizeDialogTest, TypingKeepsSizesInStep) {
  auto d = Open(1024, 768);
  Type(*d, "ActWidEdit", "0800");
  // The edit is rewritten with the number that was read, so the leading zero disappears.
  EXPECT_EQ(Text(*d, "ActWidEdit"), "800");
  EXPECT_EQ(Text(*d, "ActHeiEdit"), "600");
  EXPECT_EQ(Text(*d, "ActHPercEdit"), "78");
  EXPECT_EQ(Text(*d, "ActVPercEdit"), "78");

  // Emptying the edit changes nothing; the last valid width stays in force.
  QLineEdit* width = Child<QLineEdit>(*d, "ActWidEdit");
  width->selectAll();
  QTest::keyClick(width, Qt::Key_Backspace);
  // The edit may stay empty: writing the old width back at once would make it impossible to clear
  // the field and type a new number.
  EXPECT_EQ(width->text(), "");
  EXPECT_EQ(d->values().new_width, 800);

  d->rdoTypeClick();
  Child<QRadioButton>(*d, "rdoType1")->click();
  EXPECT_FALSE(Child<QGroupBox>(*d, "GBPix")->isEnabled());
  EXPECT_TRUE(Child<QGroupBox>(*d, "GBPer")->isEnabled());
  // Percentages refer to the source picture and not to the width typed before: 33 percent of 1024
  // is 337.92, shown as 338, while 33 percent of 800 would be 264.
  Type(*d, "ActHPercEdit", "33");
  EXPECT_EQ(Text(*d, "ActVPercEdit"), "33");
  EXPECT_EQ(Text(*d, "ActWidEdit"), "338");
  EXPECT_EQ(Text(*d, "ActHeiEdit"), "253");
  EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(ResizeDialogTest, BadTextIsReportedAndValuesStay) {
  auto d = Open(200, 100);
  Type(*d, "ActWidEdit", "101");
  // 101 of 200 is 50.5 percent, and the half goes to the even 50.
  EXPECT_EQ(Text(*d, "ActHPercEdit"), "50");
  const ResizeValues before = d->values();
  // Adds one key to the "101" already there. The text is read after the key, so one bad key gives
  // exactly one message, and it quotes the whole edit.
  QTest::keyClicks(Child<QLineEdit>(*d, "ActWidEdit"), "x");
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0], "'101x' is not a valid integer value");
  EXPECT_EQ(d->values(), before);

  Type(*d, "RatioEdit", "0");
  ASSERT_EQ(prompts.messages.size(), 2u);
  EXPECT_EQ(prompts.messages[1], "Floating point division by zero");
  // The whole set is compared, so a ratio of 0 must not be stored before the division fails.
  EXPECT_EQ(d->values(), before);
}

TEST_F(ResizeDialogTest, ScreenSizeMenuUnchecksRatioAndKeepsPercentages) {
  auto d = Open(2048, 1536);
  // 1000 of 2048 is 48.83 percent, shown as 49. The 1024 picked below would be exactly 50, so an
  // unchanged 49 proves that the menu leaves the percentages alone.
  Type(*d, "ActWidEdit", "1000");
  const QString percent = Text(*d, "ActHPercEdit");
  // Finds the entry by its caption, as a user would, so the test does not depend on its position
  // or tag.
  for (QAction* a : d->popupMenu()->actions())
    if (a->text() == "1024x768") a->trigger();
  EXPECT_FALSE(Child<QCheckBox>(*d, "RatioCheckBox")->isChecked());
  EXPECT_EQ(Text(*d, "ActWidEdit"), "1024");
  EXPECT_EQ(Text(*d, "ActHeiEdit"), "768");
  EXPECT_EQ(Text(*d, "ActHPercEdit"), percent);
  // Unchecked, width and height change independently.
  Type(*d, "ActWidEdit", "500");
  EXPECT_EQ(Text(*d, "ActHeiEdit"), "768");
}

TEST_F(ResizeDialogTest, OkResamplesWithTheChosenFilter) {
  auto d = Open(40, 30);
  // Height follows the ratio: 17 / 1.3333 = 12.75, which rounds to the 13 used below.
  Type(*d, "ActWidEdit", "17");
  Child<QComboBox>(*d, "TypeCombo")->setCurrentIndex(5);
  QTest::mouseClick(Child<QPushButton>(*d, "SpeedButton1"), Qt::LeftButton);
  EXPECT_EQ(d->result(), QDialog::Accepted);
  Bitmap expected;
  // The expected picture comes from calling the resampler directly. Index 5 in the list must
  // therefore mean Lanczos3, and the dialog has to arrive at the same size and the same last
  // argument for the pixels to agree.
  ResampleBitmap(Gradient(40, 30), expected, 17, 13, ResampleFilter::Lanczos3, 3.0f);
  EXPECT_EQ(d->resultBitmap(), expected);
}

TEST_F(ResizeDialogTest, OkRefusesSizesBelowOne) {
  auto d = Open(40, 30);
  // A zero is accepted while typing, since it may be the start of a longer entry. Only OK refuses
  // it, so there is one message in total, the dialog stays open and no result is produced.
  Type(*d, "ActWidEdit", "0");
  QTest::mouseClick(Child<QPushButton>(*d, "SpeedButton1"), Qt::LeftButton);
  EXPECT_TRUE(d->isVisible());
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0], msg::kSizeBelowOne);
  EXPECT_TRUE(d->resultBitmap().empty());
}

TEST_F(ResizeDialogTest, MissingSourceClosesAtOnce) {
  auto d = Open(0, 0);
  // Waits for the dialog to close instead of testing at once, since the closing need not have
  // happened by the time show() returns.
  EXPECT_EVENTUALLY(!d->isVisible(), 5000);
  EXPECT_EQ(d->result(), QDialog::Rejected);
}

TEST_F(ResizeDialogTest, PresetsAddSaveDeleteAndClose) {
  {
    auto d = Open(1024, 768);
    Type(*d, "ActWidEdit", "800");
    // Answers for the three clicks below, in order: a new name, the same name again, and OK with
    // nothing typed.
    prompts.answers = {"Small", "Small", ""};
    QToolButton* add = Child<QToolButton>(*d, "btnAdd");
    add->click();
    add->click();
    add->click();  // an empty answer adds nothing
    EXPECT_EQ(prompts.questions.front(), "Vistrel|Please Enter Name");
    QComboBox* presets = Child<QComboBox>(*d, "cboPresets");
    // The same name may be listed twice. Adding selects nothing, which is why the index is still
    // -1.
    ASSERT_EQ(presets->count(), 2);
    EXPECT_EQ(presets->currentIndex(), -1);
    Child<QPushButton>(*d, "SpeedButton2")->click();
    // Cancel gives up the resize but not the presets: the file read after this block holds both
    // names.
    EXPECT_EQ(d->result(), QDialog::Rejected);
  }
  // Read through a separate object after the first dialog is gone, so only what reached the disk
  // counts.
  SizePresetsFile file(SizePresetsFile::PathInFolder(dir.path().string()));
  EXPECT_EQ(file.readNames(), (std::vector<std::string>{"Small", "Small"}));
  // The preset holds the edited 800x600, not the 1024x768 of the source.
  EXPECT_EQ(file.readPreset("Small").width, 800);
  EXPECT_EQ(file.readPreset("Small").height, 600);
  {
    auto d = Open(300, 200);
    QComboBox* presets = Child<QComboBox>(*d, "cboPresets");
    presets->setCurrentIndex(1);
    // The handler is called directly after the index is set by code, standing in for the user's
    // pick from the list.
    d->cboPresetsClick();
    EXPECT_EQ(Text(*d, "ActWidEdit"), "800");
    EXPECT_EQ(Text(*d, "ActHeiEdit"), "600");
    EXPECT_EQ(Text(*d, "ActHPercEdit"), "100");  // percentages are not recomputed
    Type(*d, "ActWidEdit", "120");
    Child<QToolButton>(*d, "btnSave")->click();
    // Checked while the dialog is still open, so Save has to write at once and not on closing.
    EXPECT_EQ(file.readPreset("Small").width, 120);
    presets->setCurrentIndex(0);
    // Both entries share one section. Deleting the first entry removes that section, and the
    // second entry stays listed with nothing behind it, so it reads as defaults further down.
    Child<QToolButton>(*d, "btnDelete")->click();
    EXPECT_EQ(presets->count(), 1);
    d->reject();
  }
  EXPECT_EQ(file.readNames(), (std::vector<std::string>{"Small"}));
  EXPECT_EQ(file.readPreset("Small"), SizePreset{});  // its section is gone
  EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(ResizeDialogTest, PresetLoadsEveryValue) {
  const std::string path = SizePresetsFile::PathInFolder(dir.path().string());
  const std::string text =
      "[Size_Presets]\nCount=4\n1=Full\n2=Bare\n3=BadFilter\n4=Zero\n\n"
      "[Full]\nGBPix=0\nGBPer=1\nActWidEdit=320\nActHeiEdit=200\nTypeCombo=2\nRatioCheckBox=0\nRdoType=1\n\n"
      "[BadFilter]\nActWidEdit=320\nActHeiEdit=200\nTypeCombo=9\n\n"
      "[Zero]\nActWidEdit=0\nActHeiEdit=200\n\n";
  // The file has to exist before the dialog opens, since the list is already filled when the
  // dialog appears.
  test::WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
  auto d = Open(640, 480);
  QComboBox* presets = Child<QComboBox>(*d, "cboPresets");
  ASSERT_EQ(presets->count(), 4);
  presets->setCurrentIndex(0);
  d->cboPresetsClick();
  EXPECT_EQ(Text(*d, "ActWidEdit"), "320");
  EXPECT_EQ(Text(*d, "ActHeiEdit"), "200");
  EXPECT_EQ(d->filterIndex(), 2);
  EXPECT_FALSE(Child<QCheckBox>(*d, "RatioCheckBox")->isChecked());
  EXPECT_TRUE(Child<QRadioButton>(*d, "rdoType1")->isChecked());
  EXPECT_FALSE(Child<QGroupBox>(*d, "GBPix")->isEnabled());
  // A stored RdoType=1 has to switch the groups just as a click on the radio button does.
  EXPECT_TRUE(Child<QGroupBox>(*d, "GBPer")->isEnabled());

  // A section without sizes (0 x 0), a filter outside the list and a zero width are refused.
  const ResizeValues before = d->values();
  // Each entry fails for one reason. "Bare" has no section and reads as 0x0, "BadFilter" has good
  // sizes but index 9 in a list of seven, and "Zero" has only its width wrong.
  for (int i : {1, 2, 3}) {
    presets->setCurrentIndex(i);
    d->cboPresetsClick();
  }
  ASSERT_EQ(prompts.messages.size(), 3u);
  EXPECT_EQ(prompts.messages[0], "The preset 'Bare' has a width or height below 1 pixel and was not applied.");
  EXPECT_EQ(prompts.messages[1], "The preset 'BadFilter' names no known filter (9) and was not applied.");
  EXPECT_EQ(prompts.messages[2], "The preset 'Zero' has a width or height below 1 pixel and was not applied.");
  EXPECT_EQ(d->values(), before);
  EXPECT_EQ(d->filterIndex(), 2);
}

TEST_F(ResizeDialogTest, ReservedPresetNameIsRefused) {
  auto d = Open(64, 64);
  // Preset sections share the file with the [Size_Presets] name list, and sections compare without
  // case. A preset with this name would write its values into the list itself, so lower case must
  // be refused as well.
  prompts.answers = {"size_presets"};
  Child<QToolButton>(*d, "btnAdd")->click();
  EXPECT_EQ(Child<QComboBox>(*d, "cboPresets")->count(), 0);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0], "A preset cannot be named 'size_presets'.");
}

// A graphic with no pixels of its own, like a metafile.
class VectorGraphic : public Graphic {
 public:
  // The kind is what makes the command refuse this graphic; the size and the drawing are there
  // only to complete the interface.
  GraphicKind kind() const override { return GraphicKind::Metafile; }
  int width() const override { return 10; }
  int height() const override { return 10; }
  void draw(QPainter& painter, const QRectF& target) const override { painter.fillRect(target, Qt::black); }
  std::unique_ptr<Graphic> clone() const override { return std::make_unique<VectorGraphic>(); }
};

TEST_F(ResizeDialogTest, CommandRefusesAPictureWithoutPixelsBeforeTheDialog) {
  Picture picture;
  picture.setGraphic(std::make_unique<VectorGraphic>());
  try {
    RunResizeCommand(picture, dir.path().string(), prompts, nullptr);
    // Records a failure and returns without throwing, so the catch below cannot swallow it.
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a metafile to a bitmap");
  }
  // The refusal must leave the picture holding its old graphic.
  EXPECT_EQ(picture.graphic()->kind(), GraphicKind::Metafile);
}

}  // namespace
}  // namespace vistrel::resize
