// Vistrel - picture viewer and organiser.
#include "formats/own/own_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "support/temp_dir.h"

// Supplies reference pictures and runs programs for the codec tests. ReadNetpbm parses a file
// itself and DecodeWithMagick has ImageMagick decode it; both give 24-bit bitmaps. FirstDifference
// compares two bitmaps, and MapColours derives one from another by a colour function. RunTool
// starts a program without a shell, hands it this process's environment through `environ`, and
// collects its two output streams in temporary files.
extern char** environ;

namespace vistrel::test {

namespace {

// Skips white space and # comments, then takes bytes up to the next one that is a space or below.
// `pos` is left on that separator, which ReadNetpbm relies on to find the raster. At the end of
// the data the token is empty.
std::string Token(const std::vector<std::uint8_t>& d, std::size_t& pos) {
  while (pos < d.size() && (d[pos] == ' ' || d[pos] == '\n' || d[pos] == '\r' || d[pos] == '\t' || d[pos] == '#')) {
    if (d[pos] == '#')
      while (pos < d.size() && d[pos] != '\n') ++pos;
    else
      ++pos;
  }
  std::string t;
  while (pos < d.size() && d[pos] > ' ') t += static_cast<char>(d[pos++]);
  return t;
}

}  // namespace

Bitmap ReadNetpbm(const std::string& path) {
  const std::vector<std::uint8_t> d = ReadBytes(path);
  std::size_t pos = 0;
  const std::string magic = Token(d, pos);
  const int w = std::stoi(Token(d, pos));
  const int h = std::stoi(Token(d, pos));
  // P4 has no maxval. The magic is tested first so that no token is consumed for it; otherwise
  // raster bytes would be taken as header.
  if (magic != "P4" && Token(d, pos) != "255") throw std::runtime_error("maxval must be 255: " + path);
  ++pos;  // the single white space before the raster
  Bitmap out(w, h, PixelFormat::k24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t r, g, b;
      if (magic == "P6") {
        const std::size_t at = pos + 3 * (static_cast<std::size_t>(y) * w + x);
        r = d.at(at), g = d.at(at + 1), b = d.at(at + 2);
      } else if (magic == "P5") {
        r = g = b = d.at(pos + static_cast<std::size_t>(y) * w + x);
      } else {
        // P4 rows are padded to whole bytes, highest bit first. At width 37 a row takes 5 bytes,
        // and x = 10 is bit 5 of the row's second byte.
        const std::size_t at = pos + static_cast<std::size_t>(y) * ((w + 7) / 8) + x / 8;
        r = g = b = ((d.at(at) >> (7 - x % 8)) & 1) ? 0 : 255;  // 1 is black
      }
      std::uint8_t* p = out.row(y) + 3 * x;
      p[0] = b, p[1] = g, p[2] = r;
    }
  return out;
}

// Empty when the pictures match. Sizes go first because the loop reads `expected` at the
// coordinates of `actual`. Colours are compared through pixelRgb, so the pixel formats may differ.
std::string FirstDifference(const Bitmap& actual, const Bitmap& expected) {
  std::ostringstream s;
  if (actual.width() != expected.width() || actual.height() != expected.height()) {
    s << "size " << actual.width() << "x" << actual.height() << ", expected " << expected.width() << "x" << expected.height();
    return s.str();
  }
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x)
      if (actual.pixelRgb(x, y) != expected.pixelRgb(x, y)) {
        s << std::hex << "pixel (" << std::dec << x << "," << y << ") is 0x" << std::hex << actual.pixelRgb(x, y)
          << ", expected 0x" << expected.pixelRgb(x, y);
        return s.str();
      }
  return "";
}

// `f` takes and returns 0xRRGGBB. The work is done on the 24-bit copy, and each pixel is read
// whole before its bytes are overwritten.
Bitmap MapColours(const Bitmap& source, const std::function<std::uint32_t(std::uint32_t)>& f) {
  Bitmap out = source.toRgb24();
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const std::uint32_t c = f(out.pixelRgb(x, y));
      std::uint8_t* p = out.row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(c), p[1] = static_cast<std::uint8_t>(c >> 8), p[2] = static_cast<std::uint8_t>(c >> 16);
    }
  return out;
}

// A name with a slash is tested as a path; others are looked for in each PATH directory, with
// empty entries skipped.
bool ToolAvailable(const std::string& program) {
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

ToolOutput RunTool(const std::vector<std::string>& argv) {
  TempDir dir;
  const std::string out_file = dir.file("out"), err_file = dir.file("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Files instead of pipes: the program cannot block on a full pipe while the other stream is
  // being read.
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // posix_spawnp finds the end of the arguments by this null pointer. The entries point into the
  // strings of `argv`, which outlive the call.
  args.push_back(nullptr);
  pid_t pid = 0;
  ToolOutput result;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program ended by a signal has no exit status and gives -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  const std::vector<std::uint8_t> o = ReadBytes(out_file), e = ReadBytes(err_file);
  result.out.assign(o.begin(), o.end());
  result.err.assign(e.begin(), e.end());
  return result;
}

std::string MagickConvert() { return "/usr/bin/convert"; }

Bitmap DecodeWithMagick(const std::string& path, int width, int height) {
  const ToolOutput r = RunTool({MagickConvert(), path, "-depth", "8", "rgb:-"});
  if (r.exit_code != 0) throw std::runtime_error("convert failed: " + r.err);
  // The raw output has no header, so its length is the one check on the size passed in: 37 x 11
  // needs 1221 bytes.
  if (r.out.size() != static_cast<std::size_t>(width) * height * 3) throw std::runtime_error("convert gave " + std::to_string(r.out.size()) + " bytes");
  Bitmap out(width, height, PixelFormat::k24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t at = 3 * (static_cast<std::size_t>(y) * width + x);
      std::uint8_t* p = out.row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(r.out[at + 2]), p[1] = static_cast<std::uint8_t>(r.out[at + 1]), p[2] = static_cast<std::uint8_t>(r.out[at]);
    }
  return out;
}

}  // namespace vistrel::test
