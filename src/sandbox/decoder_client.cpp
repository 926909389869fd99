// Vistrel - picture viewer and organiser.
#include "sandbox/decoder_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace vistrel::sandbox {

namespace {

// The descriptor number the decoder finds its socket at.
constexpr int kChildSocket = 3;

// Unmapping a picture frees its shared pages one by one, tens of milliseconds for a photo: done
// on a thread of its own, so that the thread that let go of the picture (the window's, when the
// next picture replaces it) does not wait for it.
class Unmapper {
 public:
  static void Unmap(void* memory, std::size_t bytes) {
    static Unmapper* unmapper = new Unmapper;  // never destroyed: mappings may be let go at exit
    unmapper->push(memory, bytes);
  }

 private:
  Unmapper() { std::thread([this] { run(); }).detach(); }
  void push(void* memory, std::size_t bytes) {
    {
      const std::lock_guard lock(mutex_);
      pending_.push_back({memory, bytes});
    }
    wake_.notify_one();
  }
  [[noreturn]] void run() {
    for (;;) {
      std::vector<std::pair<void*, std::size_t>> batch;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !pending_.empty(); });
        batch.swap(pending_);
      }
      for (const auto& [memory, bytes] : batch) ::munmap(memory, bytes);
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::pair<void*, std::size_t>> pending_;
};

void ReleaseMapping(void* memory, std::size_t bytes) { Unmapper::Unmap(memory, bytes); }

std::string SignalText(int signal) {
  const char* name = ::strsignal(signal);
  return "the decoder was stopped by signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : "");
}

// Maps a frame's memfd privately: the pixels can be changed in the viewer (copy on write) while
// the shared pages are only read. The seals guarantee the decoder cannot shrink the memfd under
// the mapping.
Bitmap MapFrame(int fd, const FrameHeader& header) {
  const int seals = ::fcntl(fd, F_GET_SEALS);
  if (seals < 0 || (seals & (F_SEAL_SHRINK | F_SEAL_WRITE)) != (F_SEAL_SHRINK | F_SEAL_WRITE))
    throw DecoderFailure("the pixel memory was not sealed");
  struct stat st{};
  if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) < header.bytes || header.bytes == 0)
    throw DecoderFailure("the pixel memory is smaller than the picture");
  const auto format = static_cast<PixelFormat>(header.bits_per_pixel);
  if (CheckedPixelBufferSize(header.width, header.height, header.bits_per_pixel) != header.bytes)
    throw DecoderFailure("the picture's size does not match its pixels");
  void* map = ::mmap(nullptr, header.bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) throw Error(ErrorCode::TooLarge, "The picture cannot be mapped");
#ifdef MADV_POPULATE_READ
  ::madvise(map, header.bytes, MADV_POPULATE_READ);  // one call instead of a fault per page
#endif
  return Bitmap::AdoptPixels(header.width, header.height, format, header.palette, map, header.bytes, ReleaseMapping);
}

}  // namespace

DecoderFailure::DecoderFailure(const std::string& reason)
    : Error(ErrorCode::Codec, "The picture could not be decoded safely: " + reason) {}

struct DecoderClient::Process {
  pid_t pid = -1;
  int socket = -1;
  bool greeted = false;  // its first message, on how it is shut in, has been read
  ~Process() {
    if (socket >= 0) ::close(socket);
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  // Why it ended, once it has: waits for it.
  std::string reap() {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    if (WIFSIGNALED(status)) return SignalText(WTERMSIG(status));
    if (WIFEXITED(status)) return "the decoder ended with status " + std::to_string(WEXITSTATUS(status));
    return "the decoder ended";
  }
};

DecoderClient::DecoderClient(std::string program, int max_processes)
    : program_(std::move(program)), max_processes_(max_processes < 1 ? 1 : max_processes) {}

DecoderClient::~DecoderClient() = default;

void DecoderClient::setTimeLimit(std::chrono::milliseconds limit) {
  const std::lock_guard lock(mutex_);
  time_limit_ = limit;
}

void DecoderClient::warmUp() {
  std::unique_ptr<Process> p = acquire();
  release(std::move(p));
}

std::optional<ConfinementReport> DecoderClient::confinement() const {
  const std::lock_guard lock(mutex_);
  return confinement_;
}

std::vector<pid_t> DecoderClient::busyProcesses() const {
  const std::lock_guard lock(mutex_);
  return busy_;
}

std::vector<pid_t> DecoderClient::processes() const {
  const std::lock_guard lock(mutex_);
  std::vector<pid_t> all = busy_;
  for (const std::unique_ptr<Process>& p : idle_) all.push_back(p->pid);
  return all;
}

int DecoderClient::startedCount() const {
  const std::lock_guard lock(mutex_);
  return started_;
}

std::unique_ptr<DecoderClient::Process> DecoderClient::start() {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
    throw DecoderFailure(std::string("the decoder cannot be started: ") + std::strerror(errno));
  auto process = std::make_unique<Process>();
  process->socket = pair[0];
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 onto 3 clears close-on-exec there; every other descriptor of the viewer stays behind.
  int child_end = pair[1];
  if (child_end == kChildSocket) child_end = ::fcntl(pair[1], F_DUPFD_CLOEXEC, 10);
  posix_spawn_file_actions_adddup2(&actions, child_end, kChildSocket);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, kChildSocket + 1);
  std::string fd_arg = std::to_string(kChildSocket);
  char* argv[] = {const_cast<char*>(program_.c_str()), const_cast<char*>("--socket"), fd_arg.data(), nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (child_end != pair[1]) ::close(child_end);
  ::close(pair[1]);
  if (rc != 0) throw DecoderFailure("the decoder cannot be started: " + std::string(std::strerror(rc)));
  process->pid = pid;
  return process;
}

std::unique_ptr<DecoderClient::Process> DecoderClient::acquire() {
  {
    std::unique_lock lock(mutex_);
    while (!idle_.empty()) {
      std::unique_ptr<Process> p = std::move(idle_.back());
      idle_.pop_back();
      // One that ended while idle (killed from outside, say) is reaped and passed over.
      if (::waitpid(p->pid, nullptr, WNOHANG) != 0) {
        p->pid = -1;
        continue;
      }
      busy_.push_back(p->pid);
      return p;
    }
    ++started_;
  }
  // Every caller gets a process of its own; beyond `max_processes_` idle ones are ended on release.
  std::unique_ptr<Process> p = start();
  const std::lock_guard lock(mutex_);
  busy_.push_back(p->pid);
  return p;
}

void DecoderClient::release(std::unique_ptr<Process> process) {
  bool replace = false;
  {
    const std::lock_guard lock(mutex_);
    std::erase(busy_, process->pid);
    if (process->pid > 0 && static_cast<int>(idle_.size()) < max_processes_) {
      idle_.push_back(std::move(process));
      return;
    }
    // A process that died is replaced at once, so the next picture does not wait for a start.
    replace = process->pid <= 0 && idle_.empty();
  }
  process.reset();  // ends a surplus process
  if (!replace) return;
  try {
    std::unique_ptr<Process> fresh = start();
    const std::lock_guard lock(mutex_);
    ++started_;
    idle_.push_back(std::move(fresh));
  } catch (const std::exception&) {
    // The next request tries again and reports why it cannot.
  }
}

DecodeReply DecoderClient::exchange(Process& process, const DecodeRequest& request, int file, std::vector<int>& fds) {
  std::chrono::milliseconds limit;
  {
    const std::lock_guard lock(mutex_);
    limit = time_limit_;
  }
  const int send_fds[] = {file};
  if (!SendMessage(process.socket, EncodeRequest(request), file >= 0 ? std::span<const int>(send_fds) : std::span<const int>()))
    throw DecoderFailure(process.reap());
  const auto deadline = std::chrono::steady_clock::now() + limit;
  greet(process, deadline, limit);
  return receive(process, deadline, limit, fds);
}

void DecoderClient::greet(Process& process, std::chrono::steady_clock::time_point deadline,
                          std::chrono::milliseconds limit) {
  if (process.greeted) return;
  std::vector<int> none;
  const DecodeReply hello = receive(process, deadline, limit, none);
  for (int fd : none) ::close(fd);
  ConfinementReport report;
  for (const std::string& line : hello.lines) {
    if (line == "namespaces: yes") report.namespaces = true;
    if (line == "seccomp: yes") report.seccomp = true;
    if (line.starts_with("detail: ")) report.detail = line.substr(8);
  }
  process.greeted = true;
  const std::lock_guard lock(mutex_);
  confinement_ = report;
}

ConfinementReport DecoderClient::confinementNow() {
  std::unique_ptr<Process> process = acquire();
  std::chrono::milliseconds limit;
  {
    const std::lock_guard lock(mutex_);
    limit = time_limit_;
  }
  try {
    greet(*process, std::chrono::steady_clock::now() + limit, limit);
  } catch (...) {
    release(std::move(process));
    throw;
  }
  release(std::move(process));
  return *confinement();
}

DecodeReply DecoderClient::receive(Process& process, std::chrono::steady_clock::time_point deadline,
                                   std::chrono::milliseconds limit, std::vector<int>& fds) {
  pollfd p{process.socket, POLLIN, 0};
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      process.reap();
      throw DecoderFailure("the decoder took longer than " + std::to_string(limit.count() / 1000.0).substr(0, 4) + " seconds");
    }
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0) break;
  }
  Received in;
  try {
    in = ReceiveMessage(process.socket, kMaxFrames);
  } catch (const std::exception&) {
    process.reap();
    throw DecoderFailure("the decoder sent a broken answer");
  }
  if (in.closed) throw DecoderFailure(process.reap());
  fds = std::move(in.fds);
  try {
    return DecodeReplyBytes(in.bytes);
  } catch (const std::exception&) {
    process.reap();
    throw DecoderFailure("the decoder sent a broken answer");
  }
}

DecoderResult DecoderClient::decode(int file, const std::string& name, const DecodeOptions& options) {
  std::unique_ptr<Process> process = acquire();
  std::vector<int> fds;
  struct Closer {
    std::vector<int>& fds;
    ~Closer() {
      for (int fd : fds) ::close(fd);
    }
  } closer{fds};
  DecodeReply reply;
  try {
    reply = exchange(*process, {Op::Decode, name, options}, file, fds);
  } catch (...) {
    release(std::move(process));
    throw;
  }
  // A decoder that reached its memory limit is replaced: its heap may be in pieces.
  const bool over_limit = !reply.ok && reply.error_code == kMemoryLimitReached;
  if (over_limit) process->reap();
  release(std::move(process));
  if (over_limit) throw DecoderFailure(reply.message);
  if (!reply.ok) throw Error(static_cast<ErrorCode>(reply.error_code), reply.message);
  const bool header_only = options.header_only != 0;
  if (reply.frames.size() != fds.size() || reply.frames.empty() != header_only)
    throw DecoderFailure("the decoder sent a broken answer");
  DecoderResult result;
  result.kind = reply.kind;
  result.picture_width = reply.picture_width;
  result.picture_height = reply.picture_height;
  result.loop_count = reply.loop_count;
  result.notices = std::move(reply.notices);
  for (std::size_t i = 0; i < fds.size(); ++i)
    result.frames.push_back({MapFrame(fds[i], reply.frames[i]), reply.frames[i].delay_ms});
  return result;
}

std::vector<std::string> DecoderClient::request(Op op, int file) {
  std::unique_ptr<Process> process = acquire();
  std::vector<int> fds;
  DecodeReply reply;
  try {
    reply = exchange(*process, {op, "", {}}, file, fds);
  } catch (...) {
    release(std::move(process));
    throw;
  }
  release(std::move(process));
  for (int fd : fds) ::close(fd);
  if (!reply.ok) throw Error(static_cast<ErrorCode>(reply.error_code), reply.message);
  return reply.lines;
}

std::string FindDecoderProgram() {
  namespace fs = std::filesystem;
  if (const char* env = std::getenv("VISTREL_DECODER"); env && *env) return env;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = self.parent_path() / "vistrel-decoder";
    if (fs::exists(beside, ec)) return beside.string();
  }
#ifdef VISTREL_DECODER_BUILD_PATH
  if (fs::exists(VISTREL_DECODER_BUILD_PATH, ec)) return VISTREL_DECODER_BUILD_PATH;
#endif
  return {};
}

}  // namespace vistrel::sandbox
