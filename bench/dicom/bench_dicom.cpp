// Vistrel - picture viewer and organiser.
// Reading a 4096 x 4096 16-bit DICOM file (implicit VR, with preamble and meta group) from disk.
// The file is written once to the temporary folder; compare.sh times dcmdump on the same file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/dicom/dicom_reader.h"
#include "util/file_io.h"

namespace {

constexpr int kSide = 4096;

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, static_cast<std::uint16_t>(v));
  Put16(out, static_cast<std::uint16_t>(v >> 16));
}

void ImplicitUs(std::vector<std::uint8_t>& out, std::uint16_t group, std::uint16_t element, std::uint16_t v) {
  Put16(out, group);
  Put16(out, element);
  Put32(out, 2);
  Put16(out, v);
}

void ExplicitUi(std::vector<std::uint8_t>& out, std::uint16_t element, const std::string& uid) {
  std::string value = uid;
  if (value.size() % 2) value.push_back('\0');
  Put16(out, 0x0002);
  Put16(out, element);
  out.push_back('U');
  out.push_back('I');
  Put16(out, static_cast<std::uint16_t>(value.size()));
  out.insert(out.end(), value.begin(), value.end());
}

// A valid Part 10 file dcmdump reads too: preamble, meta group in explicit VR, implicit data set.
std::vector<std::uint8_t> MakeFile() {
  std::vector<std::uint8_t> meta;
  Put16(meta, 0x0002);
  Put16(meta, 0x0001);
  meta.insert(meta.end(), {'O', 'B', 0, 0});
  Put32(meta, 2);
  meta.insert(meta.end(), {0, 1});
  ExplicitUi(meta, 0x0002, "1.2.840.10008.5.1.4.1.1.7");
  ExplicitUi(meta, 0x0003, "1.2.3.4.5");
  ExplicitUi(meta, 0x0010, "1.2.840.10008.1.2");

  std::vector<std::uint8_t> file(128, 0);
  file.insert(file.end(), {'D', 'I', 'C', 'M'});
  Put16(file, 0x0002);
  Put16(file, 0x0000);
  file.insert(file.end(), {'U', 'L'});
  Put16(file, 4);
  Put32(file, static_cast<std::uint32_t>(meta.size()));
  file.insert(file.end(), meta.begin(), meta.end());

  ImplicitUs(file, 0x0028, 0x0002, 1);
  ImplicitUs(file, 0x0028, 0x0010, kSide);
  ImplicitUs(file, 0x0028, 0x0011, kSide);
  ImplicitUs(file, 0x0028, 0x0100, 16);
  ImplicitUs(file, 0x0028, 0x0101, 12);
  ImplicitUs(file, 0x0028, 0x0102, 11);
  ImplicitUs(file, 0x0028, 0x0103, 0);
  Put16(file, 0x7FE0);
  Put16(file, 0x0010);
  Put32(file, static_cast<std::uint32_t>(kSide) * kSide * 2);
  std::uint32_t state = 12345;
  for (int i = 0; i < kSide * kSide; ++i) {
    state = state * 1103515245u + 12345u;
    Put16(file, static_cast<std::uint16_t>((state >> 16) & 0x0FFF));
  }
  return file;
}

std::string BenchFile() {
  const char* env = std::getenv("VISTREL_BENCH_DICOM");
  const std::string path =
      env ? env : (std::filesystem::temp_directory_path() / "vistrel_bench_4096x4096_16bit.dicom").string();
  if (!std::filesystem::exists(path)) vistrel::WriteFileAtomically(path, MakeFile());
  return path;
}

void BM_ReadDicom4096x4096x16(benchmark::State& state) {
  const std::string path = BenchFile();
  for (auto _ : state) {
    vistrel::DicomImage image = vistrel::ReadDicomFile(path);
    benchmark::DoNotOptimize(image.bitmap.data());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t{kSide} * kSide * 2);
}
BENCHMARK(BM_ReadDicom4096x4096x16)->Unit(benchmark::kMillisecond);

// User and system time of this process and of its children that have been waited for.
double ProcessCpuSeconds() {
  double seconds = 0;
  for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    getrusage(who, &usage);
    seconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  return seconds;
}

// A compressed file made by compare_compressed.sh (named by an environment variable): the whole
// read, GDCM's decode included, as the viewer does it.
void ReadCompressed(benchmark::State& state, const char* variable) {
  const char* path = std::getenv(variable);
  if (!path) {
    state.SkipWithError((std::string(variable) + " names no file").c_str());
    return;
  }
  // GDCM decodes in a process of its own, whose CPU time the CPU column leaves out: the counter
  // cpu_ms counts both processes.
  const double before = ProcessCpuSeconds();
  for (auto _ : state) {
    vistrel::DicomImage image = vistrel::ReadDicomFile(path);
    benchmark::DoNotOptimize(image.bitmap.data());
  }
  state.counters["cpu_ms"] =
      benchmark::Counter((ProcessCpuSeconds() - before) * 1000 / static_cast<double>(state.iterations()));
}
void BM_ReadJpegLossless512(benchmark::State& state) { ReadCompressed(state, "VISTREL_BENCH_DICOM_JPEG_LOSSLESS"); }
void BM_ReadJpeg2000Lossless512(benchmark::State& state) { ReadCompressed(state, "VISTREL_BENCH_DICOM_J2K"); }
BENCHMARK(BM_ReadJpegLossless512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJpeg2000Lossless512)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
