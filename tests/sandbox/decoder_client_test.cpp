// Vistrel - picture viewer and organiser.
// The decoder process from outside: what it cannot do once shut in, and how the viewer's client
// survives a decoder that crashes, hangs or is killed.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/crash_notice.h"
#include "formats/png_writer.h"
#include "picture/picture_format_registry.h"
#include "picture/sandboxed_load.h"
#include "sandbox/decoder_client.h"
#include "sandbox/pixel_pool.h"
#include "support/temp_dir.h"

namespace vistrel::sandbox {
namespace {

using namespace std::chrono_literals;

bool IsZombie(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

class DecoderClientTest : public ::testing::Test {
 protected:
  DecoderClientTest() : client_(FindDecoderProgram()) {}
  void SetUp() override {
    ASSERT_FALSE(FindDecoderProgram().empty());
    RegisterMainWindowFormats();
  }

  // A small picture that decodes, to see the client go on after a failure.
  std::string WritePicture(int width, int height) {
    Bitmap pixels(width, height, PixelFormat::k24);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        std::uint8_t* p = pixels.row(y) + 3 * x;
        p[0] = static_cast<std::uint8_t>(x * 7 + y);
        p[1] = static_cast<std::uint8_t>(x ^ y);
        p[2] = static_cast<std::uint8_t>(y * 3);
      }
    const std::string path = dir_.file("p" + std::to_string(width) + ".png");
    test::WriteBytes(path, EncodePng(pixels));
    return path;
  }

  void ExpectDecodes(const std::string& path, int width) {
    const LoadedImage image = LoadThroughDecoder(client_, path);
    ASSERT_TRUE(image.graphic);
    EXPECT_EQ(image.graphic->width(), width);
  }

  test::TempDir dir_;
  DecoderClient client_;
};

// The test entry tries each way out for real inside the decoder and reports what happened.
TEST_F(DecoderClientTest, ConfinedDecoderCannotOpenConnectExecForkOrWrite) {
  if (!SeccompBuiltIn()) GTEST_SKIP() << "sanitizer build: the decoder runs without its system-call filter";
  const std::string path = WritePicture(4, 4);
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  const std::vector<std::string> lines = client_.request(Op::ProbeConfinement, file);
  ::close(file);
  const ConfinementReport report = *client_.confinement();
  EXPECT_TRUE(report.seccomp) << report.detail;
  EXPECT_TRUE(report.namespaces) << report.detail;
  const struct {
    const char* attempt;
    const char* outcome;
  } kExpected[] = {
      {"open", "Operation not permitted"},     // another file by name
      {"reopen", "Operation not permitted"},   // the handed file again, through /proc
      {"socket", "Operation not permitted"},   // the network
      {"connect", "Operation not permitted"},  // a local socket by name
      {"execve", "Operation not permitted"},   // a program
      {"fork", "Operation not permitted"},     // a process
      {"thread", "succeeded"},                 // but a thread of its own
      {"write", "Operation not permitted"},    // any descriptor but its socket
  };
  ASSERT_EQ(lines.size(), std::size(kExpected));
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], std::string(kExpected[i].attempt) + ": " + kExpected[i].outcome);
}

TEST_F(DecoderClientTest, CrashIsReportedAndTheNextPictureDecodes) {
  const std::string path = WritePicture(5, 3);
  ExpectDecodes(path, 5);
  try {
    client_.request(Op::Crash);
    FAIL() << "a crashing decoder answered";
  } catch (const DecoderFailure& e) {
    EXPECT_EQ(std::string(e.what()).rfind(VISTREL_SEGV_NOTICE, 0), 0u)
        << e.what();
  }
  ExpectDecodes(path, 5);
  EXPECT_EQ(client_.startedCount(), 2);  // one replacement, not one per picture
}

TEST_F(DecoderClientTest, HangingDecoderIsEndedAtTheTimeLimit) {
  client_.setTimeLimit(400ms);
  const auto start = std::chrono::steady_clock::now();
  try {
    client_.request(Op::Hang);
    FAIL() << "a hanging decoder answered";
  } catch (const DecoderFailure& e) {
    EXPECT_NE(std::string(e.what()).find("took longer than"), std::string::npos) << e.what();
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
  client_.setTimeLimit(20s);
  ExpectDecodes(WritePicture(6, 2), 6);
}

// SIGSEGV sent from outside to the decoder while it reads a large picture.
TEST_F(DecoderClientTest, DecoderKilledWhileDecodingIsReplaced) {
  const std::string large = WritePicture(3000, 2000);
  std::atomic<bool> killed{false};
  std::thread killer([&] {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (!killed && std::chrono::steady_clock::now() < give_up) {
      for (pid_t pid : client_.busyProcesses()) killed = ::kill(pid, SIGSEGV) == 0;
      std::this_thread::yield();
    }
  });
  EXPECT_THROW(LoadThroughDecoder(client_, large), DecoderFailure);
  killer.join();
  EXPECT_TRUE(killed);
  ExpectDecodes(large, 3000);
}

// A decoder that dies while it waits for work costs no picture: the next one is decoded by a new one.
TEST_F(DecoderClientTest, DecoderKilledWhileIdleIsPassedOver) {
  const std::string path = WritePicture(7, 5);
  ExpectDecodes(path, 7);
  const std::vector<pid_t> idle = client_.processes();
  ASSERT_EQ(idle.size(), 1u);
  ASSERT_EQ(::kill(idle[0], SIGKILL), 0);
  while (!IsZombie(idle[0])) std::this_thread::yield();  // dead, not yet reaped by the client
  ExpectDecodes(path, 7);
  EXPECT_EQ(client_.startedCount(), 2);
}

// The decode's memory follows the size the header declares: a reader that declared 1000 x 1000
// pixels and then asks for a gigabyte, on the heap or as pixels, is stopped, and the next picture
// is decoded by a fresh decoder.
TEST_F(DecoderClientTest, AReaderAskingForFarMoreThanItsHeaderDeclaredIsStopped) {
  const std::string large = WritePicture(3000, 2000);  // 18 MB of pixels: within its own budget
  ExpectDecodes(large, 3000);
  for (const char* where : {"heap", "pixels"}) {
    SCOPED_TRACE(where);
    if (std::string(where) == "heap" && !SeccompBuiltIn()) continue;  // sanitizer builds set no heap limit
    const int started = client_.startedCount();
    try {
      client_.request(Op::OverAllocate, -1, where);
      FAIL() << "the decoder took far more memory than its picture declared";
    } catch (const DecoderFailure& e) {
      EXPECT_EQ(std::string(e.what()),
                "The picture could not be decoded safely: the picture needs more memory than the decoder may use");
    }
    ExpectDecodes(large, 3000);
    EXPECT_EQ(client_.startedCount(), started + 1);
  }
}

// Photos of one size reuse one shared buffer of the pool; a decoder keeps no more buffers mapped
// than the few the pool keeps idle, however many sizes pass through it.
TEST_F(DecoderClientTest, PixelBuffersAreReusedAndNotHeldBeyondThePool) {
  const std::string photo = WritePicture(1600, 1200);
  const int made = PixelPool::Global().madeCount();
  for (int i = 0; i < 4; ++i) ExpectDecodes(photo, 1600);
  EXPECT_EQ(PixelPool::Global().madeCount(), made + 1);
  {
    // Two held at once are two buffers, each the viewer's own to change.
    LoadedImage a = LoadThroughDecoder(client_, photo);
    const LoadedImage b = LoadThroughDecoder(client_, photo);
    ASSERT_NE(a.graphic->bitmap()->data(), b.graphic->bitmap()->data());
    a.graphic->mutableBitmap()->data()[0] ^= 0xFF;
    EXPECT_FALSE(*a.graphic->bitmap() == *b.graphic->bitmap());
    EXPECT_TRUE(*LoadThroughDecoder(client_, photo).graphic->bitmap() == *b.graphic->bitmap());
  }
  for (int width = 1700; width <= 2400; width += 100) ExpectDecodes(WritePicture(width, 500), width);
  ExpectDecodes(photo, 1600);
  const std::vector<pid_t> decoders = client_.processes();
  ASSERT_EQ(decoders.size(), 1u);
  std::ifstream maps("/proc/" + std::to_string(decoders[0]) + "/maps");
  int mapped = 0;
  for (std::string line; std::getline(maps, line);) mapped += line.find("vistrel-pixels") != std::string::npos;
  EXPECT_GE(mapped, 1);
  EXPECT_LE(mapped, 4);  // the buffers the pool keeps idle and the one just used
  EXPECT_LE(PixelPool::Global().idleCount(), 3);
}

TEST_F(DecoderClientTest, ReaderErrorsComeBackAsTheReaderGaveThem) {
  const std::string path = dir_.file("broken.png");
  test::WriteBytes(path, {0x89, 'P', 'N', 'G', 1, 2, 3});
  std::string in_process;
  try {
    LoadImageForViewer(path);
  } catch (const Error& e) {
    in_process = e.what();
  }
  ASSERT_FALSE(in_process.empty());
  try {
    LoadThroughDecoder(client_, path);
    FAIL() << "a broken file decoded";
  } catch (const DecoderFailure& e) {
    FAIL() << "a reader's error ended the decoder: " << e.what();
  } catch (const Error& e) {
    EXPECT_EQ(e.what(), in_process);
  }
  EXPECT_EQ(client_.startedCount(), 1);
}

}  // namespace
}  // namespace vistrel::sandbox
