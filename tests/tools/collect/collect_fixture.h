// Vistrel - picture viewer and organiser.
// Pictures with known CRC-32s, catalogues naming them, and an observer that records a run.
#pragma once

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/collect/collect_run.h"

namespace vistrel::collect {
// Readable rows in test failures.
inline void PrintTo(const ReportRow& row, std::ostream* os) {
  *os << "{" << row.type << " | " << row.source << " | " << row.destination << " | " << row.status << "}";
}
}  // namespace vistrel::collect

namespace vistrel::collect::test {

using vistrel::test::ReadBytes;
using vistrel::test::TempDir;
using vistrel::test::WriteBytes;

inline std::vector<std::uint8_t> Content(std::size_t size, int seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + static_cast<std::size_t>(seed) * 7) ^ (i >> 8));
  return bytes;
}

inline std::string CrcOf(const std::vector<std::uint8_t>& bytes, bool lower = false) {
  char text[9];
  std::snprintf(text, sizeof text, lower ? "%08x" : "%08X",
                static_cast<unsigned>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))));
  return text;
}

// Writes a catalogue from its lines, each ended by CR LF.
inline void WriteCatalogue(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Keeps what a run shows: rows (after clears), titles, progress, and how many rows there ever were.
class RecordingObserver : public CollectObserver {
 public:
  void setTitle(const std::string& title) override { titles.push_back(title); }
  void setProgressMaximum(int maximum) override { progress_maximum = maximum; }
  void setProgress(int position) override { progress.push_back(position); }
  int rowCount() const override { return static_cast<int>(rows.size()); }
  void clearRows() override {
    rows.clear();
    ++clears;
  }
  void addRow(const ReportRow& row) override {
    rows.push_back(row);
    most_rows = std::max(most_rows, rows.size());
  }
  void runStarted() override {
    running = true;
    stop = false;
  }
  void processEvents() override {
    ++events;
    if (on_events) on_events(*this);
  }
  bool stopRequested() const override { return stop; }
  void runFinished() override { running = false; }

  std::vector<ReportRow> rows;
  std::vector<std::string> titles;
  std::vector<int> progress;
  int progress_maximum = -2;
  int clears = 0;
  std::size_t most_rows = 0;
  int events = 0;
  bool running = false;
  bool stop = false;
  std::function<void(RecordingObserver&)> on_events;
};

}  // namespace vistrel::collect::test
