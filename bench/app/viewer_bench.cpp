// Vistrel - picture viewer and organiser.
// Folder scans, JPEG loading, start-up to the first shown picture, stepping to the next picture
// with and without reading ahead, and the list manager with 50,000 names.
//   bench_viewer [--benchmark_filter=...]   (VISTREL_BENCH_JPEG=path to use a real photo)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <random>

#include "app/tfrm_list_man.h"
#include "app/tfrm_vistrel.h"
#include "platform/form_storage.h"
#include "formats/jpeg.h"
#include "formats/transform/downscale.h"
#include "util/file_io.h"
#include "picture/picture_format_registry.h"
#include "picture/viewer_load.h"
#include "platform/folder_scanner.h"

namespace vistrel {
namespace {

class NullPrompter : public QtPrompter {
 public:
  void showError(QWidget*, const QString&, const QString&) override {}
};

// A 24-megapixel test photo: smooth gradients with detail, so the JPEG is photo-sized.
QString PhotoPath() {
  if (const char* given = std::getenv("VISTREL_BENCH_JPEG")) return QString::fromLocal8Bit(given);
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("photo24mp.jpg"));
  if (!QFile::exists(path)) {
    Bitmap bmp(6000, 4000);
    for (int y = 0; y < bmp.height(); ++y) {
      std::uint8_t* row = bmp.row(y);
      for (int x = 0; x < bmp.width(); ++x) {
        row[3 * x] = static_cast<std::uint8_t>(x * 255 / 6000);
        row[3 * x + 1] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
        row[3 * x + 2] = static_cast<std::uint8_t>(y * 255 / 4000);
      }
    }
    const std::vector<std::uint8_t> bytes = EncodeJpeg(bmp, 90);
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  }
  return path;
}

void BM_ScanFolder20000(benchmark::State& state) {
  QTemporaryDir dir;
  for (int i = 0; i < 20000; ++i) {
    QFile f(dir.filePath(QStringLiteral("Picture %1.%2").arg((i * 7919) % 20000).arg(i % 3 ? "jpg" : "PNG")));
    f.open(QIODevice::WriteOnly);
  }
  for (auto _ : state) benchmark::DoNotOptimize(ScanFolderFiles(dir.path()));
}
BENCHMARK(BM_ScanFolder20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadJpeg24MP(benchmark::State& state) {
  const std::string path = PhotoPath().toStdString();
  for (auto _ : state) benchmark::DoNotOptimize(LoadImageForViewer(path));
}
BENCHMARK(BM_LoadJpeg24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// The view's scaled copy of a fitted 24-megapixel photo: every source pixel averaged in.
void BM_DownscaleFit24MP(benchmark::State& state) {
  const Bitmap photo = DecodeJpeg(ReadFileBytes(PhotoPath().toStdString()));
  for (auto _ : state) benchmark::DoNotOptimize(DownscaleByArea(photo, 872, 581));
}
BENCHMARK(BM_DownscaleFit24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// From creating the main window with a file on its command line until the picture is shown.
// Argument: decoding in the confined decoder process (1) or in the viewer (0).
void BM_StartToFirstPicture(benchmark::State& state) {
  const QString path = PhotoPath();
  MemorySettingsStore settings;
  FormStorage(settings, QStringLiteral("Main")).writeBool(QStringLiteral("SandboxDecoders"), state.range(0) != 0);
  NullPrompter prompter;
  ViewerServices services{&settings, &prompter, QDir::tempPath(), QDir::tempPath(), nullptr};
  for (auto _ : state) {
    TfrmVistrel window(services, {path});
    window.show();
    QApplication::processEvents();
    while (!window.controls().imgPreview->picture().hasGraphic()) QApplication::processEvents();
    QApplication::processEvents();  // the first paint
  }
}
BENCHMARK(BM_StartToFirstPicture)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A folder of 12-megapixel photos (4000 x 3000), made once.
QString TwelveMegapixelFolder() {
  static QTemporaryDir dir;
  static bool made = false;
  if (!made) {
    made = true;
    for (int i = 0; i < 6; ++i) {
      Bitmap bmp(4000, 3000);
      for (int y = 0; y < bmp.height(); ++y) {
        std::uint8_t* row = bmp.row(y);
        for (int x = 0; x < bmp.width(); ++x) {
          row[3 * x] = static_cast<std::uint8_t>(x * 255 / 4000 + 40 * i);
          row[3 * x + 1] = static_cast<std::uint8_t>(((x * 3) ^ (y * 5)) + i);
          row[3 * x + 2] = static_cast<std::uint8_t>(y * 255 / 3000);
        }
      }
      const std::vector<std::uint8_t> bytes = EncodeJpeg(bmp, 90);
      QFile out(dir.filePath(QStringLiteral("photo%1.jpg").arg(i)));
      out.open(QIODevice::WriteOnly);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
  }
  return dir.path();
}

// From the key press (Right) to the new picture painted in a 1024 x 768 window, through a folder
// of 12-megapixel photos. Argument 1: reading ahead on (each step first waits, untimed, until
// the next photo is read); 0: off, every step decodes. Second argument: decoding in the confined
// decoder process (1) or in the viewer (0).
void BM_NextPicture12MP(benchmark::State& state) {
  const QString folder = TwelveMegapixelFolder();
  MemorySettingsStore settings;
  FormStorage(settings, QStringLiteral("Main")).writeInt(QStringLiteral("Prefetch.Pictures"), state.range(0) ? 3 : 0);
  FormStorage(settings, QStringLiteral("Main")).writeBool(QStringLiteral("SandboxDecoders"), state.range(1) != 0);
  NullPrompter prompter;
  ViewerServices services{&settings, &prompter, QDir::tempPath(), QDir::tempPath(), nullptr};
  TfrmVistrel window(services, {folder});
  window.resize(1024, 768);
  window.show();
  if (!QTest::qWaitFor([&] { return window.controls().imgPreview->picture().hasGraphic(); }, 30000))
    state.SkipWithError("the first photo did not show");
  for (auto _ : state) {
    state.PauseTiming();
    if (!QTest::qWaitFor([&] { return window.prefetcher().idle(); }, 30000)) state.SkipWithError("no end of reading ahead");
    QApplication::processEvents();
    state.ResumeTiming();
    QTest::keyClick(window.controls().sc, Qt::Key_Right);
    window.controls().imgPreview->repaint();  // painted now, not at the next turn of the event loop
  }
}
BENCHMARK(BM_NextPicture12MP)->Args({1, 1})->Args({1, 0})->Args({0, 1})->Args({0, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(12);

QStringList ManyNames(int count) {
  QStringList names;
  for (int i = 0; i < count; ++i) names << QStringLiteral("/pictures/Holiday %1.jpg").arg(i);
  std::shuffle(names.begin(), names.end(), std::mt19937(11));
  return names;
}

// "Mana&gement" on a file list of 50,000 names: the dialog opens, OK applies it (the file list
// sorted, its first entry loaded, here a missing file).
void BM_ListManagerOpenAndApply50000(benchmark::State& state) {
  const QStringList names = ManyNames(50000);
  MemorySettingsStore settings;
  NullPrompter prompter;
  ViewerServices services{&settings, &prompter, QDir::tempPath(), QDir::tempPath(), nullptr};
  TfrmVistrel window(services, {});
  window.show();
  for (auto _ : state) {
    window.FileList = names;
    window.MarkedList = names.mid(0, 500);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (auto* d = qobject_cast<TfrmListMan*>(QApplication::activeModalWidget())) d->SpeedButton5->click();
    });
    poll.start(1);
    window.mnuManagementClick();
  }
  if (window.FileList.size() != 50000) state.SkipWithError("the list was not applied");
}
BENCHMARK(BM_ListManagerOpenAndApply50000)->Unit(benchmark::kMillisecond)->UseRealTime();

// ">>" then "<<" with 50,000 names.
void BM_ListManagerMoveAll50000(benchmark::State& state) {
  TfrmListMan dialog;
  dialog.setLists(ManyNames(50000), {});
  for (auto _ : state) {
    dialog.IncAllBtnClick();
    dialog.ExcAllBtnClick();
  }
}
BENCHMARK(BM_ListManagerMoveAll50000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vistrel

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  vistrel::RegisterMainWindowFormats();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
