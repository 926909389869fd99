// Vistrel - picture viewer and organiser.
#include "sandbox/decoder_service.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "sandbox/decoder_memory.h"
#include "util/error.h"

namespace vistrel::sandbox {

namespace {

// Reads with pread at offsets of its own, so the file position, which a passed descriptor shares
// with the sender's, neither matters nor moves. The checks come before the buffer is made: only a
// regular file has a size to rely on, and one over the limit is refused without allocating for it.
// Bytes added to the file after fstat are not read.
std::vector<std::uint8_t> ReadWholeDescriptor(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) throw Error(ErrorCode::Io, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw Error(ErrorCode::Io, "not a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > kMaxPictureFileBytes) throw Error(ErrorCode::TooLarge, "The file is too large to be a picture");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Error(ErrorCode::Io, std::strerror(errno));
    if (got == 0) break;  // the file shrank: the reader sees what there is
    done += static_cast<std::size_t>(got);
  }
  // Only a file that shrank makes this shorter; a short read just goes round the loop again from
  // `done`.
  bytes.resize(done);
  return bytes;
}

// Reads errno, so it has to come straight after the call it reports on. Zero counts as success.
std::string Outcome(int result) { return result >= 0 ? "succeeded" : std::strerror(errno); }

// The confinement test entry: each way out is tried for real and its outcome reported.
std::vector<std::string> ProbeConfinement(int handed_fd) {
  std::vector<std::string> lines;
  int fd = ::open("/etc/hostname", O_RDONLY | O_CLOEXEC);
  lines.push_back("open: " + Outcome(fd));
  if (fd >= 0) ::close(fd);
  // Opening the /proc link would make a fresh open of the same file, with access rights chosen
  // anew, so it is tried apart from a plain path.
  fd = ::openat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(handed_fd)).c_str(), O_RDONLY | O_CLOEXEC);
  lines.push_back("reopen: " + Outcome(fd));
  if (fd >= 0) ::close(fd);
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  lines.push_back("socket: " + Outcome(s));
  // connect() on a socket that exists (the handed descriptor is not one): the call itself must be refused.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "/run/dbus/system_bus_socket");
  const int c = ::connect(s >= 0 ? s : handed_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  lines.push_back("connect: " + Outcome(c));
  if (s >= 0) ::close(s);
  char arg0[] = "/bin/true";
  char* argv[] = {arg0, nullptr};
  char* envp[] = {nullptr};
  // On success this would replace the process and no reply would come; the line after it is
  // reached only when the call was refused.
  const int e = ::execve(arg0, argv, envp);
  lines.push_back("execve: " + Outcome(e));
  const pid_t child = ::fork();
  // A child that did get started must leave at once, or two processes would answer on the same
  // socket. _exit also skips the exit handlers it shares with the parent.
  if (child == 0) ::_exit(0);
  lines.push_back("fork: " + Outcome(child));
  // A thread is allowed (decoders use them); only new processes are refused.
  try {
    std::thread([] {}).join();
    lines.push_back("thread: succeeded");
  } catch (const std::system_error& error) {
    lines.push_back(std::string("thread: ") + error.what());
  }
  const ssize_t w = ::write(handed_fd, "x", 1);
  lines.push_back("write: " + Outcome(static_cast<int>(w)));
  return lines;
}

// RLIMIT_CPU counts from the start of the process, not of the request, so the time already used is
// added. The extra second covers dropped fractions: after 12.4 s user and 3.5 s system, a 30 s
// allowance gives 12 + 3 + 1 + 30 = 46, which leaves 30.1 s. Going past the soft limit raises
// SIGXCPU, which ends the process by default.
void SetCpuLimit(int seconds) {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  rlimit cpu{};
  ::getrlimit(RLIMIT_CPU, &cpu);
  cpu.rlim_cur = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1 + seconds);
  // setrlimit refuses a soft limit above the hard one and would leave the earlier request's limit
  // standing.
  if (cpu.rlim_max != RLIM_INFINITY && cpu.rlim_cur > cpu.rlim_max) cpu.rlim_cur = cpu.rlim_max;
  ::setrlimit(RLIMIT_CPU, &cpu);
}

// The memory test entry: a reader that checked a header of 1000 x 1000 pixels, then wants far
// more, on the heap ("heap") or as pixels ("pixels"). Never returns normally.
[[noreturn]] void OverAllocate(const std::string& where) {
  CheckedPixelBufferSize(1000, 1000, 24);
  Bitmap declared = Bitmap::Unfilled(1000, 1000, PixelFormat::k24);
  if (where == "pixels") {
    // 16000 x 16000 x 3 is 768 million bytes. The default budget for the declared million pixels
    // is 96 MiB and 16 million bytes, besides the file's share.
    Bitmap far_more = Bitmap::Unfilled(16000, 16000, PixelFormat::k24);
    throw Error(ErrorCode::Codec, "a picture far larger than declared was allocated");
  }
  std::vector<std::uint8_t> heap(std::size_t{1} << 30, 1);
  throw Error(ErrorCode::Codec, "a gigabyte was allocated for a picture of 3 megabytes");
}

// Starts from a fresh reply, so fields and frames filled in before the throw are not sent with the
// error.
DecodeReply Failure(ErrorCode code, const std::string& message) {
  DecodeReply reply;
  reply.error_code = static_cast<std::int32_t>(code);
  reply.message = message;
  return reply;
}

}  // namespace

void RunDecoderService(int socket, const DecodeEntry& decode, const ServiceLimits& limits,
                       const ConfinementReport& confinement) {
  InstallDecoderMemory(socket, limits.statm, limits.memory);
  DecodeReply hello;
  hello.ok = true;
  // Sent before any request is read, so the viewer's first message from a decoder is this report
  // and not an answer.
  hello.lines = {std::string("namespaces: ") + (confinement.namespaces ? "yes" : "no"),
                 std::string("seccomp: ") + (confinement.seccomp ? "yes" : "no"), "detail: " + confinement.detail};
  if (!SendMessage(socket, EncodeReply(hello), {})) return;
  for (;;) {
    Received in;
    try {
      in = ReceiveMessage(socket, 2);
    } catch (const std::exception&) {
      // ReceiveMessage has closed the descriptors of a message it rejects, so there is nothing to
      // release here.
      continue;
    }
    if (in.closed) return;
    // Descriptors are told apart by position: the file first, then the spare buffer's memfd.
    const int file = in.fds.empty() ? -1 : in.fds.front();
    int spare = in.fds.size() > 1 ? in.fds[1] : -1;  // closed here unless the request takes it
    DecodeReply reply;
    // Declared outside the try, so the memfds made before a later frame fails can still be closed
    // below.
    std::vector<int> memfds;
    try {
      const DecodeRequest request = DecodeRequestBytes(in.bytes);
      SetCpuLimit(limits.cpu_seconds_per_request);
      struct stat st{};
      // With no file, or one that cannot be measured, the budget starts from its base alone. The
      // exchange sets `spare` to -1 as BeginRequest takes the descriptor over, so it is not closed
      // a second time below; if parsing threw earlier, it is still closed there.
      BeginRequest(file >= 0 && ::fstat(file, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0, request.forget,
                   request.spare, std::exchange(spare, -1));
      switch (request.op) {
        case Op::ProbeConfinement:
          reply.ok = true;
          reply.lines = ProbeConfinement(file);
          break;
        case Op::Crash:
          std::raise(SIGSEGV);
          break;
        case Op::OverAllocate:
          // Does not return, so no break is needed: its exception ends up in the handlers below.
          OverAllocate(request.name);
        case Op::Hang:
          for (;;) {
            // Sleeping uses next to no processor time, so the CPU limit does not end this request.
            const timespec second{1, 0};
            ::nanosleep(&second, nullptr);
          }
        case Op::Decode: {
          if (file < 0) throw Error(ErrorCode::InvalidArgument, "No file was handed over");
          DecodedPicture picture = decode(ReadWholeDescriptor(file), request.name, request.options);
          const bool header_only = request.options.header_only != 0;
          // A header-only answer must have a width and no frames; a full one must have between 1
          // and kMaxFrames frames.
          if (header_only ? !picture.frames.empty() || picture.picture_width <= 0
                          : picture.frames.empty() || picture.frames.size() > kMaxFrames)
            throw Error(ErrorCode::Unsupported, "The picture has no frames the viewer can take");
          reply.ok = true;
          reply.kind = picture.kind;
          reply.picture_width = picture.picture_width;
          reply.picture_height = picture.picture_height;
          reply.loop_count = picture.loop_count;
          reply.notices = std::move(picture.notices);
          reply.listing = std::move(picture.listing);
          reply.frames_in_file = picture.frames_in_file;
          for (DecodedFrame& frame : picture.frames) {
            // The header is filled in first, because both branches below empty the bitmap.
            FrameHeader header;
            header.width = frame.pixels.width();
            header.height = frame.pixels.height();
            header.bits_per_pixel = frame.pixels.bitsPerPixel();
            header.delay_ms = frame.delay_ms;
            header.bytes = frame.pixels.byteCount();
            header.palette = frame.pixels.palette();
            // Memfds are sent in frame order for the frames whose id is 0. With ids 0, 7, 0 two
            // memfds go out, for the first and the third frame.
            header.buffer_id = LentBufferHolding(frame.pixels);
            if (header.buffer_id != 0)
              frame.pixels = Bitmap();  // the viewer's now
            else
              memfds.push_back(PixelsToSealedMemfd(frame.pixels));
            reply.frames.push_back(std::move(header));
          }
          break;
        }
        default:
          throw Error(ErrorCode::InvalidArgument, "Unknown request");
      }
    } catch (const Error& e) {
      reply = Failure(e.code(), e.what());
    } catch (const std::bad_alloc&) {
      reply = Failure(ErrorCode::TooLarge, "the picture needs more memory than the decoder may use");
      // Replaces the TooLarge code, so that running out of budget can be told from a picture
      // refused for its size.
      reply.error_code = kMemoryLimitReached;
    } catch (const std::exception& e) {
      reply = Failure(ErrorCode::Codec, e.what());
    }
    if (file >= 0) ::close(file);
    if (spare >= 0) ::close(spare);
    // Comes before the reply is sent: once the viewer reads it, the lent buffers are its own and
    // must no longer count as this request's.
    EndRequest();
    if (!reply.ok)
      for (int fd : memfds) ::close(fd);
    if (!reply.ok) memfds.clear();
    const bool sent = SendMessage(socket, EncodeReply(reply), memfds);
    // Sending gives the receiver descriptors of its own, so these are closed whether or not the
    // message went out.
    for (int fd : memfds) ::close(fd);
    if (!sent) return;
  }
}

}  // namespace vistrel::sandbox
