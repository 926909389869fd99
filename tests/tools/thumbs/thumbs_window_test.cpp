// Vistrel - picture viewer and organiser.
// "Create &Thumbnails" (F7) in the main window: the dialog over the window's file list, its
// output folder preset to the shown file's folder.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "app/viewer_commands_fixture.h"
#include "platform/form_storage.h"
#include "platform/native_names.h"
#include "tools/thumbs/tfrm_thumbs.h"
#include "tools/thumbs/thumbs_prompts.h"

namespace vistrel::test {
namespace {

class SilentPrompts : public thumbs::ThumbsPrompts {
 public:
  void showMessage(QWidget*, const QString& text) override { messages << text; }
  QString chooseFolder(QWidget*, const QString&) override { return {}; }
  std::optional<QColor> chooseColor(QWidget*, const QColor&, QList<QColor>&) override { return std::nullopt; }
  QStringList messages;
};

class ThumbsCommandTest : public ViewerCommandsTest {
 protected:
  SilentPrompts thumbs_prompts;
};

TEST_F(ThumbsCommandTest, F7OpensTheDialogOverTheFileListWithTheShownFilesFolder) {
  services.thumbs_prompts = &thumbs_prompts;
  auto w = Open();
  QStringList files = WritePictures({"pics/a.bmp", "pics/b.bmp", "pics/c.bmp"});
  // A name that is not UTF-8 (Latin-1, as on an old USB drive) reaches its file too.
  std::filesystem::copy_file(dir.file("pics/a.bmp"), dir.file("pics/d\xE9j\xE0.bmp"));
  files << NameFromBytes(QByteArray::fromStdString(dir.file("pics/d\xE9j\xE0.bmp")));
  w->FileList = files;
  w->CurrentIndex = 1;
  w->LoadFile(files[1]);
  QString preset;
  const bool answered = AnswerDialog<thumbs::TfrmThumbs>(
      [&] { QTest::keyClick(w.get(), Qt::Key_F7); },
      [&](thumbs::TfrmThumbs& d) {
        auto* folder = d.findChild<QLineEdit*>(QStringLiteral("txtFolder"));
        preset = folder->text();
        folder->setText(Path("thumbs"));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnGo")), Qt::LeftButton);
        QTest::keyClick(&d, Qt::Key_Escape);
      });
  ASSERT_TRUE(answered);
  EXPECT_EQ(preset, Path("pics") + "/");
  for (const char* name : {"tn_a.jpg", "tn_b.jpg", "tn_c.jpg", "tn_d\xE9j\xE0.jpg"})
    EXPECT_TRUE(std::filesystem::exists(dir.file(std::string("thumbs/") + name))) << name;
  EXPECT_TRUE(thumbs_prompts.messages.isEmpty());
  EXPECT_EQ(settings.value(kVistrelKey, QStringLiteral("ThumbCreate"), QStringLiteral("txtFolder.Text")), Path("thumbs"));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace vistrel::test
