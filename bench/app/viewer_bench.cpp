// Vistrel - picture viewer and organiser.
// Folder scans, JPEG loading and start-up to the first shown picture.
//   bench_viewer [--benchmark_filter=...]   (VISTREL_BENCH_JPEG=path to use a real photo)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "app/tfrm_vistrel.h"
#include "formats/jpeg.h"
#include "formats/transform/downscale.h"
#include "util/file_io.h"
#include "formats/picture/picture_format_registry.h"
#include "formats/picture/viewer_load.h"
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
void BM_StartToFirstPicture(benchmark::State& state) {
  const QString path = PhotoPath();
  MemorySettingsStore settings;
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
BENCHMARK(BM_StartToFirstPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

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
