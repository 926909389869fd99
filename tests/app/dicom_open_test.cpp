// Vistrel - picture viewer and organiser.
// DICOM files without a DICOM name, opened directly on the real window: named on the command line
// and dropped. Their "DICM" mark takes them to the DICOM reader; the folder scan still goes by names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "app/fake_prompter.h"
#include "app/tfrm_vistrel.h"
#include "platform/settings_store.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

class DicomOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.settings = &settings;
    services.prompter = &prompter;
    services.data_folder = QString::fromStdString(dir.path().string());
    // A picture-archive export: no extension at all.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VISTREL_TEST_DATA_DIR "/dicom/syntaxes/rgb_jpeg_baseline_ybr422.dcm"), exported));
  }

  std::unique_ptr<TfrmVistrel> Open(const QStringList& args) {
    auto w = std::make_unique<TfrmVistrel>(services, args);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return w;
  }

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

  // The picture shown is the file's colour picture, not grey noise.
  static bool ShowsTheColourPicture(const TfrmVistrel& w) {
    const Graphic* g = w.controls().imgPreview->picture().graphic();
    return g && g->bitmap() && g->width() == 64 && g->height() == 48 && g->bitmap()->format() == PixelFormat::k24;
  }

  test::TempDir dir;
  const QString exported = QString::fromStdString(dir.file("IM000001"));
  MemorySettingsStore settings;
  test::FakePrompter prompter;
  ViewerServices services;
};

TEST_F(DicomOpenTest, NamedOnTheCommandLine) {
  auto w = Open({exported});
  ASSERT_EVENTUALLY(w->CurrentFile == exported, 5000);
  EXPECT_TRUE(ShowsTheColourPicture(*w));
  ASSERT_FALSE(prompter.messages.isEmpty());
  EXPECT_TRUE(prompter.messages.last().contains(QStringLiteral("Transfer syntax: JPEG Baseline")));
  EXPECT_TRUE(w->FileList.isEmpty() || !w->FileList.contains(exported));  // the folder scan goes by names
}

TEST_F(DicomOpenTest, Dropped) {
  auto w = Open({});
  prompter.answers = {true};  // "Clear Current File List?"
  Drop(w.get(), {exported, QString::fromStdString(dir.file("absent.txt"))});
  ASSERT_EVENTUALLY(w->CurrentFile == exported, 5000);
  EXPECT_EQ(w->FileList, QStringList{exported});
  EXPECT_TRUE(ShowsTheColourPicture(*w));
}

}  // namespace
}  // namespace vistrel
