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

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "sandbox/pixel_pool.h"

// Runs picture decoding in separate processes and turns their answers into bitmaps. A request
// takes a process from the idle list or starts one, sends it a message with the open file, then
// answers its requests for pixel buffers until the reply comes or the deadline passes. While it is
// out of the idle list a process belongs to one calling thread, so the mutex guards only the
// shared lists, counters and settings and is not held while talking to a decoder. A process that
// broke the protocol or timed out is reaped before it is released, which keeps a half-finished
// conversation out of the idle list.
extern char** environ;

namespace vistrel::sandbox {

namespace {

// The descriptor number the decoder finds its socket at.
constexpr int kChildSocket = 3;

void ReleaseMapping(void* memory, std::size_t bytes) { UnmapLater(memory, bytes); }

// What one request may borrow from the pixel pool: a picture at the largest size the readers
// accept and as much again for its other frames or a converted copy.
constexpr std::uint64_t kMaxLentBytesPerRequest = 2 * kMaxPictureFileBytes;

// Signal 9, for example, gives "the decoder was stopped by signal 9 (Killed)"; the part in
// brackets is left out when the C library has no name for the number.
std::string SignalText(int signal) {
  const char* name = ::strsignal(signal);
  return "the decoder was stopped by signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : "");
}

// Maps a small frame's memfd privately: the pixels can be changed in the viewer (copy on write)
// while the shared pages are only read. The seals guarantee the decoder cannot shrink the memfd under
// the mapping.
Bitmap MapFrame(int fd, const FrameHeader& header) {
  // Read before the size: once the shrink seal is known to be there, the size checked below cannot
  // fall afterwards. On a descriptor without seal support the call fails with -1, which is refused
  // too.
  const int seals = ::fcntl(fd, F_GET_SEALS);
  // Both bits must be set. Further seals do no harm, so the grow and seal-seal bits that
  // PixelsToSealedMemfd also sets pass.
  if (seals < 0 || (seals & (F_SEAL_SHRINK | F_SEAL_WRITE)) != (F_SEAL_SHRINK | F_SEAL_WRITE))
    throw DecoderFailure("the pixel memory was not sealed");
  struct stat st{};
  // Touching a mapped page past the end of the file raises SIGBUS in the viewer, so a short memfd
  // must be refused before it is mapped. Zero bytes are refused as well, since mmap rejects an
  // empty length.
  if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) < header.bytes || header.bytes == 0)
    throw DecoderFailure("the pixel memory is smaller than the picture");
  const auto format = static_cast<PixelFormat>(header.bits_per_pixel);
  // The header is the decoder's own claim. The byte count is worked out again from width, height
  // and depth, so that code walking the rows stays inside the mapping.
  if (CheckedPixelBufferSize(header.width, header.height, header.bits_per_pixel) != header.bytes)
    throw DecoderFailure("the picture's size does not match its pixels");
  void* map = ::mmap(nullptr, header.bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  // Not a DecoderFailure: here the viewer's own mapping failed, not the decoder.
  if (map == MAP_FAILED) throw Error(ErrorCode::TooLarge, "The picture cannot be mapped");
#ifdef MADV_POPULATE_READ
  ::madvise(map, header.bytes, MADV_POPULATE_READ);  // one call instead of a fault per page
#endif
  // The bitmap takes over the mapping and lets it go through ReleaseMapping. The mapping does not
  // need the descriptor any more, so the caller may close that straight away.
  return Bitmap::AdoptPixels(header.width, header.height, format, header.palette, map, header.bytes, ReleaseMapping);
}

}  // namespace

DecoderFailure::DecoderFailure(const std::string& reason)
    : Error(ErrorCode::Codec, "The picture could not be decoded safely: " + reason) {}

// The pool buffers lent during one request; those no frame came back in are given back.
struct DecoderClient::Lending {
  std::vector<std::uint64_t> ids;
  // Sum of the capacities lent, not of the sizes asked for; lend() counts it against the request's
  // allowance. take() does not lower it.
  std::uint64_t bytes = 0;
  ~Lending() {
    for (std::uint64_t id : ids) PixelPool::Global().giveBack(id);
  }
  // The buffer now belongs to a frame: no longer given back here.
  bool take(std::uint64_t id) { return std::erase(ids, id) == 1; }
  void add(Process& process, const PoolBuffer& buffer);
};

struct DecoderClient::Process {
  // Above 0 only while there is a child still to be waited for. Set to -1 once it has been reaped,
  // which is how release() tells a dead process from a reusable one.
  pid_t pid = -1;
  int socket = -1;
  bool greeted = false;  // its first message, on how it is shut in, has been read
  // Outlives the single request, unlike Lending: the decoder keeps some mappings between requests,
  // and exchange() uses this list to tell it which to drop.
  std::vector<std::uint64_t> mapped;  // pool buffers it was lent, and so may keep mapped
  ~Process() {
    if (socket >= 0) ::close(socket);
    // The check matters: kill() with pid -1 would signal every process the user may signal, and a
    // reaped number may already belong to another program.
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  // Why it ended, once it has: waits for it.
  std::string reap() {
    ::kill(pid, SIGKILL);
    // The SIGKILL does not change how an already dead process ended, so a crash still shows its
    // own signal here. A decoder that was merely hanging shows signal 9.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    if (WIFSIGNALED(status)) return SignalText(WTERMSIG(status));
    if (WIFEXITED(status)) return "the decoder ended with status " + std::to_string(WEXITSTATUS(status));
    return "the decoder ended";
  }
};

void DecoderClient::Lending::add(Process& process, const PoolBuffer& buffer) {
  ids.push_back(buffer.id);
  bytes += buffer.capacity;
  // A buffer can be lent to the same process again in a later request; its id is listed once.
  if (std::find(process.mapped.begin(), process.mapped.end(), buffer.id) == process.mapped.end())
    process.mapped.push_back(buffer.id);
}

DecoderClient::DecoderClient(std::string program, int max_processes)
    : program_(std::move(program)), max_processes_(max_processes < 1 ? 1 : max_processes) {}

// Defined here because Process is incomplete in the header. Destroying the idle list kills and
// reaps each process in it.
DecoderClient::~DecoderClient() = default;

void DecoderClient::setTimeLimit(std::chrono::milliseconds limit) {
  const std::lock_guard lock(mutex_);
  // exchange() copies the limit when it starts, so a request already under way keeps its old one.
  time_limit_ = limit;
}

void DecoderClient::warmUp() {
  // When an idle process is there already, it is taken and put back and nothing new is started.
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
  // SEQPACKET keeps message borders, so one receive yields one whole message, and unlike datagrams
  // it reports when the other end closes. Close-on-exec keeps both ends out of other programs the
  // viewer starts.
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
    throw DecoderFailure(std::string("the decoder cannot be started: ") + std::strerror(errno));
  // Made before the spawn so that its destructor closes the viewer's end when starting fails; pid
  // is still -1 then, so nothing is killed.
  auto process = std::make_unique<Process>();
  process->socket = pair[0];
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 onto 3 clears close-on-exec there; every other descriptor of the viewer stays behind.
  int child_end = pair[1];
  // dup2 of a descriptor onto itself leaves close-on-exec set, and the socket would be gone after
  // the exec. A copy numbered 10 or higher makes it a real dup2.
  if (child_end == kChildSocket) child_end = ::fcntl(pair[1], F_DUPFD_CLOEXEC, 10);
  // The actions run in this order in the child. The socket must be in place first, because the
  // next two may replace or close the descriptor it was copied from: opening /dev/null takes over
  // 0, and the last one closes everything from 4 up.
  posix_spawn_file_actions_adddup2(&actions, child_end, kChildSocket);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, kChildSocket + 1);
  std::string fd_arg = std::to_string(kChildSocket);
  char* argv[] = {const_cast<char*>(program_.c_str()), const_cast<char*>("--socket"), fd_arg.data(), nullptr};
  pid_t pid = -1;
  // Returns the error number itself and does not report through errno, hence strerror(rc) below.
  const int rc = ::posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The viewer must keep no copy of the child's end: while one is open, the decoder's death would
  // not show as a closed socket.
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
      // Taken from the back, where release() puts them, so the most recently used process goes
      // first.
      idle_.pop_back();
      // One that ended while idle (killed from outside, say) is reaped and passed over.
      if (::waitpid(p->pid, nullptr, WNOHANG) != 0) {
        // waitpid has already collected it, so the destructor must not signal or wait for that
        // number again.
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
    // With a maximum of 3 and three already idle, a fourth healthy process is not kept: it falls
    // through to the reset below. The maximum therefore bounds the idle processes, not those
    // running at once.
    if (process->pid > 0 && static_cast<int>(idle_.size()) < max_processes_) {
      idle_.push_back(std::move(process));
      return;
    }
    // A process that died is replaced at once, so the next picture does not wait for a start.
    replace = process->pid <= 0 && idle_.empty();
  }
  // Done after the lock is dropped, since the destructor waits for the child to end.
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

DecodeReply DecoderClient::exchange(Process& process, DecodeRequest request, int file, std::vector<int>& fds,
                                    Lending& lending) {
  std::chrono::milliseconds limit;
  {
    const std::lock_guard lock(mutex_);
    limit = time_limit_;
  }
  // Buffers the pool has unmapped since: the decoder's mappings of them are all that holds their pages.
  std::erase_if(process.mapped, [&](std::uint64_t id) {
    const bool gone = !PixelPool::Global().alive(id);
    // BeginRequest in the decoder unmaps these before it decodes. An id is sent once, as it leaves
    // the list here.
    if (gone) request.forget.push_back(id);
    return gone;
  });
  std::vector<int> send_fds;
  if (file >= 0) send_fds.push_back(file);
  if (request.op == Op::Decode && file >= 0) {
    // The decoder looks through the buffers it was lent before it asks for one, so a spare that
    // fits saves a round trip.
    if (const std::optional<PoolBuffer> spare = PixelPool::Global().lendLastUsed()) {
      lending.add(process, *spare);
      request.spare = {true, spare->id, spare->capacity};
      // Must follow the file, as descriptors arrive in the order they are sent.
      send_fds.push_back(spare->fd);
    }
  }
  if (!SendMessage(process.socket, EncodeRequest(request), send_fds)) throw DecoderFailure(process.reap());
  // One deadline covers the greeting and the reply with all buffer requests in between, so asking
  // for buffers again and again does not buy a decoder more time.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // A new process sends its greeting before any reply, so it has to be taken off the socket first;
  // for a process already greeted this returns at once.
  greet(process, deadline, limit);
  return receive(process, deadline, limit, fds, &lending);
}

void DecoderClient::lend(Process& process, std::span<const std::uint8_t> message, Lending& lending) {
  BufferRequest ask;
  try {
    ask = BufferRequestBytes(message);
  } catch (const std::exception&) {
    process.reap();
    throw DecoderFailure("the decoder sent a broken answer");
  }
  BufferGrant grant;
  int fd = -1;
  // A request for zero bytes, one beyond what is left of the allowance, or one after kMaxFrames
  // buffers, the spare included, is refused without asking the pool.
  if (ask.bytes > 0 && ask.bytes <= kMaxLentBytesPerRequest - lending.bytes && lending.ids.size() < kMaxFrames) {
    try {
      const PoolBuffer buffer = PixelPool::Global().lend(static_cast<std::size_t>(ask.bytes));
      lending.add(process, buffer);
      grant = {true, buffer.id, buffer.capacity};
      fd = buffer.fd;
    } catch (const Error&) {
      // Refused: the decoder reports that it ran out of memory.
    }
  }
  const int fds[] = {fd};
  // An answer goes out for a refusal too, without a descriptor: the decoder's Borrow blocks until
  // it receives one.
  if (!SendMessage(process.socket, EncodeBufferGrant(grant), fd >= 0 ? std::span<const int>(fds) : std::span<const int>()))
    throw DecoderFailure(process.reap());
}

void DecoderClient::greet(Process& process, std::chrono::steady_clock::time_point deadline,
                          std::chrono::milliseconds limit) {
  if (process.greeted) return;
  std::vector<int> none;
  // No request is being served yet, so null lending makes a buffer request at this point a
  // protocol error.
  const DecodeReply hello = receive(process, deadline, limit, none, nullptr);
  for (int fd : none) ::close(fd);
  ConfinementReport report;
  for (const std::string& line : hello.lines) {
    if (line == "namespaces: yes") report.namespaces = true;
    if (line == "seccomp: yes") report.seccomp = true;
    // 8 is the length of "detail: ", its space included.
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
    // A failed greeting has reaped the process, so release() discards it and may start another in
    // its place.
    release(std::move(process));
    throw;
  }
  release(std::move(process));
  // Has a value here: either greet() has just stored a report, or the process was greeted earlier
  // and a report was stored then.
  return *confinement();
}

DecodeReply DecoderClient::receive(Process& process, std::chrono::steady_clock::time_point deadline,
                                   std::chrono::milliseconds limit, std::vector<int>& fds, Lending* lending) {
  for (;;) {
    Received in = receiveMessage(process, deadline, limit);
    if (!IsBufferRequest(in.bytes)) {
      // Handed to the caller before parsing, so that decode()'s Closer closes them even when the
      // reply turns out to be broken.
      fds = std::move(in.fds);
      try {
        return DecodeReplyBytes(in.bytes);
      } catch (const std::exception&) {
        process.reap();
        throw DecoderFailure("the decoder sent a broken answer");
      }
    }
    // A buffer request has no use for descriptors; any sent along are closed so they do not pile
    // up in the viewer.
    for (int fd : in.fds) ::close(fd);
    if (!lending) {
      process.reap();
      throw DecoderFailure("the decoder sent a broken answer");
    }
    lend(process, in.bytes, *lending);
  }
}

Received DecoderClient::receiveMessage(Process& process, std::chrono::steady_clock::time_point deadline,
                                       std::chrono::milliseconds limit) {
  pollfd p{process.socket, POLLIN, 0};
  for (;;) {
    // Worked out again on each turn, so an interrupted poll does not start the full wait anew.
    // Less than a millisecond left rounds down to 0 and counts as expired.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      process.reap();
      // A limit of 20000 ms becomes "20.000000", cut to four characters: "20.0 seconds".
      throw DecoderFailure("the decoder took longer than " + std::to_string(limit.count() / 1000.0).substr(0, 4) + " seconds");
    }
    // poll takes an int, so a very long limit is waited out in pieces of at most INT_MAX ms.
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
  // The closed socket is how a crash is noticed; reap() supplies the reason for the message.
  if (in.closed) throw DecoderFailure(process.reap());
  return in;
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
  Lending lending;
  DecodeReply reply;
  try {
    reply = exchange(*process, {Op::Decode, name, options, {}, {}}, file, fds, lending);
  } catch (...) {
    // Also needed on failure: a dead process is dropped here, and replaced when none is idle. The
    // lent buffers go back to the pool only afterwards, when Lending is destroyed.
    release(std::move(process));
    throw;
  }
  // A decoder that reached its memory limit is replaced: its heap may be in pieces.
  const bool over_limit = !reply.ok && reply.error_code == kMemoryLimitReached;
  // Reaped before release(), which would otherwise put it back among the idle ones.
  if (over_limit) process->reap();
  release(std::move(process));
  if (over_limit) throw DecoderFailure(reply.message);
  // The reader in the decoder rejected the picture in an orderly way, so its own error code is
  // passed on and the process stays in use.
  if (!reply.ok) throw Error(static_cast<ErrorCode>(reply.error_code), reply.message);
  const bool header_only = options.header_only != 0;
  const auto with_memfd = std::count_if(reply.frames.begin(), reply.frames.end(), [](const FrameHeader& f) { return f.buffer_id == 0; });
  // Frames with buffer id 0 travel in memfds, one descriptor each: three frames of which one sits
  // in a pool buffer need exactly two. This also keeps the index into fds below in range. Frames
  // must be missing for a header-only decode and present otherwise.
  if (static_cast<std::size_t>(with_memfd) != fds.size() || reply.frames.empty() != header_only)
    throw DecoderFailure("the decoder sent a broken answer");
  DecoderResult result;
  result.kind = reply.kind;
  result.picture_width = reply.picture_width;
  result.picture_height = reply.picture_height;
  result.loop_count = reply.loop_count;
  result.notices = std::move(reply.notices);
  result.listing = std::move(reply.listing);
  result.frames_in_file = reply.frames_in_file;
  std::size_t next_fd = 0;
  for (FrameHeader& header : reply.frames) {
    if (header.buffer_id == 0) {
      // Descriptors are matched by order: the first belongs to the first frame with id 0, pool
      // frames being skipped.
      result.frames.push_back({MapFrame(fds[next_fd++], header), header.delay_ms});
      continue;
    }
    // A buffer lent for this request, once, holding the whole picture.
    if (!lending.take(header.buffer_id) ||
        CheckedPixelBufferSize(header.width, header.height, header.bits_per_pixel) != header.bytes)
      throw DecoderFailure("the decoder sent a broken answer");
    // From here the bitmap holds the buffer, which take() has removed from the lending. Should a
    // later frame be refused, the frames gathered so far go with the result and the unclaimed
    // buffers are given back by Lending.
    result.frames.push_back({PixelPool::Global().adopt(header.buffer_id, header.width, header.height,
                                                       static_cast<PixelFormat>(header.bits_per_pixel),
                                                       std::move(header.palette), static_cast<std::size_t>(header.bytes)),
                             header.delay_ms});
  }
  return result;
}

std::vector<std::string> DecoderClient::request(Op op, int file, const std::string& argument) {
  std::unique_ptr<Process> process = acquire();
  std::vector<int> fds;
  Lending lending;
  DecodeReply reply;
  try {
    reply = exchange(*process, {op, argument, {}, {}, {}}, file, fds, lending);
  } catch (...) {
    release(std::move(process));
    throw;
  }
  const bool over_limit = !reply.ok && reply.error_code == kMemoryLimitReached;
  if (over_limit) process->reap();
  release(std::move(process));
  // These entries answer in text lines, so any descriptors that came along are closed unread.
  for (int fd : fds) ::close(fd);
  if (over_limit) throw DecoderFailure(reply.message);
  if (!reply.ok) throw Error(static_cast<ErrorCode>(reply.error_code), reply.message);
  return reply.lines;
}

std::string FindDecoderProgram() {
  namespace fs = std::filesystem;
  // An empty variable counts as unset. A set one is returned without checking that the file
  // exists, so a wrong path shows up only when a process is started.
  if (const char* env = std::getenv("VISTREL_DECODER"); env && *env) return env;
  std::error_code ec;
  // The link names the running executable, whatever the working directory or the way it was
  // started. The error_code overloads make a failure fall through to the next place instead of
  // throwing.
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
