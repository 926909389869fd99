// Vistrel - picture viewer and organiser.
// The confined decoder on the real main window: a decoder killed while a large picture loads
// costs that picture only; the window, its lists and a running slide show go on.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "support/crash_notice.h"
#include "app/fake_prompter.h"
#include "app/safe_decoding.h"
#include "app/tfrm_vistrel.h"
#include "formats/jpeg.h"
#include "picture/sandboxed_load.h"
#include "sandbox/confinement.h"
#include "platform/form_storage.h"
#include "platform/settings_store.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

// Busy gradients with noise: a JPEG that takes the decoder a while.
Bitmap Busy(int w, int h, int seed) {
  Bitmap b(w, h);
  std::uint32_t state = 12345u + static_cast<std::uint32_t>(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      state = state * 1664525u + 1013904223u;
      for (int c = 0; c < 3; ++c) b.row(y)[3 * x + c] = static_cast<std::uint8_t>((x + y * c + seed * 50 + (state >> 27)) & 0xFF);
    }
  return b;
}

class SafeDecodingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.settings = &settings;
    services.prompter = &prompter;
    services.data_folder = Path("data");
    services.program_folder = Path("program");
    QDir().mkpath(services.data_folder);
    QDir().mkpath(Path("pics"));
    FormStorage main(settings, QStringLiteral("Main"));
    main.writeInt(QStringLiteral("Prefetch.Pictures"), 0);  // every picture is read by LoadFile itself
    main.writeInt(QStringLiteral("seShowSpeed.Value"), 1);
  }

  QString Write(const std::string& name, int w, int h, int seed) {
    test::WriteBytes(dir.file("pics/" + name), EncodeJpeg(Busy(w, h, seed)));
    return Path("pics/" + name);
  }

  std::unique_ptr<TfrmVistrel> Open(const QStringList& args) {
    auto w = std::make_unique<TfrmVistrel>(services, args);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    EXPECT_EVENTUALLY(!w->CurrentFile.isEmpty(), 10000);
    return w;
  }

  static void Press(QWidget* button) {
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
  }

  QString Path(const std::string& name) const { return QString::fromStdString(dir.file(name)); }

  test::TempDir dir;
  MemorySettingsStore settings;
  test::FakePrompter prompter;
  ViewerServices services;
};

TEST_F(SafeDecodingTest, DecoderKilledWhileALargePictureLoadsCostsThatPictureOnly) {
  const QStringList files = {Write("a.jpg", 64, 48, 0), Write("b.jpg", 5000, 3500, 1), Write("c.jpg", 80, 60, 2)};
  auto w = Open({Path("pics")});
  ASSERT_EQ(w->CurrentFile, files[0]);
  const std::shared_ptr<sandbox::DecoderClient> decoder = ViewerDecoder();
  ASSERT_TRUE(decoder) << "Main/SandboxDecoders is on by default";
  w->MarkedList = {files[0], files[2]};
  const QStringList file_list = w->FileList;

  // From outside, as a fault would: SIGSEGV to the decoder busy with b.jpg.
  std::atomic<bool> killed{false};
  std::atomic<pid_t> victim{-1};
  std::thread killer([&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!killed && std::chrono::steady_clock::now() < give_up) {
      for (pid_t pid : decoder->busyProcesses()) {
        killed = ::kill(pid, SIGSEGV) == 0;
        if (killed) victim = pid;
      }
      std::this_thread::yield();
    }
  });
  Press(w->controls().btnNext);
  const bool was_killed = killed;
  killed = true;  // ends the killer if it is still looking
  killer.join();
  ASSERT_TRUE(was_killed);

  EXPECT_EQ(w->CurrentFile, files[1]);
  EXPECT_EQ(w->windowTitle(), files[1] + QStringLiteral(" - Unable To Load Image - Vistrel"));
  auto* notice = w->findChild<QMessageBox*>(QLatin1String(kDecoderNoticeName));
  ASSERT_TRUE(notice);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_TRUE(notice->text().startsWith(QStringLiteral(VISTREL_SEGV_NOTICE)))
      << notice->text().toStdString();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->FileList, file_list);
  EXPECT_EQ(w->MarkedList, (QStringList{files[0], files[2]}));

  // The show started now goes on to the next picture, decoded by the replacement decoder.
  Press(w->controls().btnPlay);
  ASSERT_TRUE(w->controls().tmrSlideShow->isActive());
  EXPECT_EVENTUALLY(w->CurrentFile == files[2], 10000);
  EXPECT_EQ(w->windowTitle(), files[2] + QStringLiteral(" (3 of 3) - Joint Photographic Endeavors Group *"));
  EXPECT_EQ(w->controls().imgPreview->picture().width(), 80);
  EXPECT_TRUE(w->controls().tmrSlideShow->isActive());
  EXPECT_NE(::kill(victim, 0), 0);  // the killed decoder was reaped, not left behind
  Press(w->controls().btnStop);
}

// On a kernel without seccomp the window says so once and reads pictures itself; without
// namespaces alone the system-call filter still shuts the decoder in and it goes on decoding.
// The decoder's test switch stands in for such kernels.
TEST_F(SafeDecodingTest, WhereTheDecoderCannotBeShutInTheWindowSaysSoOnceAndDecodesItself) {
  if (!sandbox::SeccompBuiltIn()) GTEST_SKIP() << "sanitizer build: the decoder runs without its system-call filter";
  const QString a = Write("a.jpg", 64, 48, 0), b = Write("b.jpg", 80, 60, 1);
  const struct {
    const char* without;
    bool decodes_in_viewer;
  } kCases[] = {{"all", true}, {"seccomp", true}, {"namespaces", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.without);
    SetViewerDecoder(nullptr);  // a fresh decoder, started by the window under the switch
    ASSERT_EQ(::setenv(sandbox::kTestWithoutConfinementVariable, c.without, 1), 0);
    auto w = Open({a});
    ::unsetenv(sandbox::kTestWithoutConfinementVariable);
    EXPECT_EQ(w->controls().imgPreview->picture().width(), 64);
    auto* notice = w->findChild<QMessageBox*>(QLatin1String(kDecoderNoticeName));
    EXPECT_EQ(!ViewerDecoder(), c.decodes_in_viewer);
    if (!c.decodes_in_viewer) {
      EXPECT_TRUE(!notice || !notice->isVisible());
      const std::optional<sandbox::ConfinementReport> report = ViewerDecoder()->confinement();
      ASSERT_TRUE(report);
      EXPECT_FALSE(report->namespaces);
      EXPECT_TRUE(report->seccomp);
      continue;
    }
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().startsWith(QStringLiteral("This system cannot shut the picture decoder in (")))
        << notice->text().toStdString();
    EXPECT_TRUE(notice->text().contains(QStringLiteral("seccomp: switched off for a test"))) << notice->text().toStdString();
    EXPECT_TRUE(notice->text().endsWith(QStringLiteral("pictures are decoded inside the viewer.")));
    // Once: the next picture, read in the viewer, brings no second notice.
    notice->close();
    Press(w->controls().btnNext);
    EXPECT_EVENTUALLY(w->CurrentFile == b, 10000);
    EXPECT_EQ(w->controls().imgPreview->picture().width(), 80);
    EXPECT_FALSE(notice->isVisible());
    EXPECT_FALSE(ViewerDecoder());
  }
  SetViewerDecoder(nullptr);  // the next test starts a confined one
}

TEST_F(SafeDecodingTest, WithTheSettingOffPicturesAreDecodedInTheViewer) {
  FormStorage(settings, QStringLiteral("Main")).writeBool(QLatin1String(kSandboxDecodersKey), false);
  const QString file = Write("a.jpg", 64, 48, 0);
  auto w = Open({file});
  EXPECT_FALSE(ViewerDecoder());
  EXPECT_EQ(w->controls().imgPreview->picture().width(), 64);
  w->close();
  EXPECT_FALSE(FormStorage(settings, QStringLiteral("Main")).readBool(QLatin1String(kSandboxDecodersKey), true));
  // Back on, the next window decodes in the decoder process again.
  FormStorage(settings, QStringLiteral("Main")).writeBool(QLatin1String(kSandboxDecodersKey), true);
  auto on = Open({file});
  EXPECT_TRUE(ViewerDecoder());
}

}  // namespace
}  // namespace vistrel
