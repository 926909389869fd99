// Vistrel - picture viewer and organiser.
// A real main window on the offscreen platform with every outside service answered by fakes.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/fake_prompter.h"
#include "app/filled_bitmap.h"
#include "app/tfrm_vistrel.h"
#include "formats/bmp.h"
#include "platform/settings_store.h"
#include "platform/wallpaper_service.h"
#include "support/answer_modal.h"
#include "support/temp_dir.h"

namespace vistrel::test {

// Records the wallpaper tools' calls instead of running them.
class RecordingRunner : public ProcessRunner {
 public:
  bool tools_present = true;
  std::vector<ToolCall> calls;
  bool available(const QString&) const override { return tools_present; }
  Result run(const QString& program, const QStringList& arguments) override {
    calls.push_back({program, arguments, true});
    return {true, 0, {}};
  }
};

class ViewerCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.settings = &settings;
    services.prompter = &prompter;
    services.data_folder = Path("data");
    services.program_folder = Path("program");
    QDir().mkpath(services.data_folder);
    QDir().mkpath(services.program_folder);
    file_services.runner = runner;
    file_services.session = {QStringLiteral("GNOME"), QString()};
    file_services.wallpaper_folder = Path("wallpaper");
    file_services.show_properties = [this](const QString& path) {
      properties_asked << path;
      return file_manager_answers;
    };
  }

  // The window, given `arguments` as its command line.
  std::unique_ptr<TfrmVistrel> Open(const QStringList& arguments = {}) {
    auto window = std::make_unique<TfrmVistrel>(services, arguments);
    window->setFileCommandServices(file_services);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::processEvents();
    return window;
  }

  QString Path(const QString& name) const { return QString::fromStdString(dir.file(name.toStdString())); }

  // Writes small BMP files of distinct colours; returns their full names.
  QStringList WritePictures(const QStringList& names) {
    QStringList paths;
    int shade = 10;
    for (const QString& name : names) {
      const QString path = Path(name);
      QDir().mkpath(QFileInfo(path).absolutePath());
      WriteBytes(path.toStdString(), WriteBmp(Filled(8, 6, static_cast<std::uint8_t>(shade), 100, 50)));
      shade += 40;
      paths << path;
    }
    return paths;
  }

  // Runs `answer` on the modal dialog of type D once it is open; `run` opens it.
  template <typename D>
  bool AnswerDialog(const std::function<void()>& run, const std::function<void(D&)>& answer) {
    return AnswerModal<D>(run, answer);
  }

  TempDir dir;
  MemorySettingsStore settings;
  FakePrompter prompter;
  ViewerServices services;
  std::shared_ptr<RecordingRunner> runner = std::make_shared<RecordingRunner>();
  FileCommandServices file_services;
  QStringList properties_asked;
  bool file_manager_answers = false;
};

}  // namespace vistrel::test
