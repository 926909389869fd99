// Vistrel - picture viewer and organiser.
#include "sandbox/wire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/error.h"

namespace vistrel::sandbox {

namespace {

// Each kind of message starts with its own number, so a buffer request can be told from a reply on
// the same socket.
constexpr std::uint32_t kRequestMagic = 0x56445251;  // "VDRQ"
constexpr std::uint32_t kReplyMagic = 0x56445250;    // "VDRP"
constexpr std::uint32_t kBufferRequestMagic = 0x56444252;  // "VDBR"
constexpr std::uint32_t kBufferGrantMagic = 0x56444247;    // "VDBG"

// Appends fields with no padding and in the machine's own byte order, which suits two processes on
// one computer. Reader must take them in the same order and widths, as no field carries a tag.
class Writer {
 public:
  void u32(std::uint32_t v) { put(&v, sizeof v); }
  void i32(std::int32_t v) { put(&v, sizeof v); }
  void u64(std::uint64_t v) { put(&v, sizeof v); }
  // The length, then the characters without a terminator: "abc" takes 7 bytes.
  void str(const std::string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    put(s.data(), s.size());
  }
  void put(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  std::vector<std::uint8_t> bytes;
};

// Reads what Writer wrote, from bytes it does not own and which must outlive it. Each read is
// checked against what is left before the position moves, so `pos_` never passes the end and
// left() cannot wrap below zero.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
  std::uint32_t u32() { return get<std::uint32_t>(); }
  std::int32_t i32() { return get<std::int32_t>(); }
  std::uint64_t u64() { return get<std::uint64_t>(); }
  std::string str() {
    const std::uint32_t n = u32();
    // Checked before the string is made, so a false length costs no memory.
    need(n);
    std::string s(reinterpret_cast<const char*>(data_.data() + pos_), n);
    pos_ += n;
    return s;
  }
  std::size_t left() const { return data_.size() - pos_; }
  void skip(std::size_t n) {
    need(n);
    pos_ += n;
  }
  // A count of items of at least `item_bytes` each: checked against what is left.
  std::uint32_t count(std::size_t item_bytes, std::size_t limit) {
    const std::uint32_t n = u32();
    // `item_bytes` is the least an item can take, so a false count fails before anything is sized
    // by it: 1000 frames of at least 36 bytes need 36,000 bytes to be left. Items of varying
    // length are still checked as they are read.
    if (n > limit || n * item_bytes > left()) throw Error(ErrorCode::Corrupt, "Decoder message: bad count");
    return n;
  }

 private:
  template <typename T>
  T get() {
    need(sizeof(T));
    T v;
    // Copied rather than read in place, because a string before it can leave a number at an
    // unaligned position.
    std::memcpy(&v, data_.data() + pos_, sizeof v);
    pos_ += sizeof v;
    return v;
  }
  void need(std::size_t n) const {
    if (n > left()) throw Error(ErrorCode::Corrupt, "Decoder message: cut short");
  }
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

// Built apart so that its size can go in front, which lets a reader with fewer or more fields find
// the end. New fields may only be added at the end, since their position is all that names them.
void WriteOptions(Writer& w, const DecodeOptions& o) {
  Writer block;
  block.i32(o.reduce_to_width);
  block.i32(o.reduce_to_height);
  block.i32(o.registry_only);
  block.i32(o.auto_rotate);
  block.i32(o.dicom_frame);
  block.i32(o.header_only);
  w.u32(static_cast<std::uint32_t>(block.bytes.size()));
  w.put(block.bytes.data(), block.bytes.size());
}

DecodeOptions ReadOptions(Reader& r) {
  const std::uint32_t size = r.u32();
  if (size > r.left()) throw Error(ErrorCode::Corrupt, "Decoder message: cut short");
  // The end is kept as the bytes that remain after the block. With 40 left and a block of 24 it is
  // 16, and left() - end says how much of the block is unread.
  const std::size_t end = r.left() - size;
  DecodeOptions o;
  if (r.left() - end >= 8) {
    o.reduce_to_width = r.i32();
    o.reduce_to_height = r.i32();
  }
  // Fields that a shorter block lacks keep their defaults: one of 12 bytes fills the two sizes and
  // this field, and leaves the other three alone.
  if (r.left() - end >= 4) o.registry_only = r.i32();
  if (r.left() - end >= 4) o.auto_rotate = r.i32();
  if (r.left() - end >= 4) o.dicom_frame = r.i32();
  if (r.left() - end >= 4) o.header_only = r.i32();
  r.skip(r.left() - end);  // fields of a newer sender
  return o;
}

}  // namespace

std::vector<std::uint8_t> EncodeRequest(const DecodeRequest& request) {
  Writer w;
  w.u32(kRequestMagic);
  w.u32(static_cast<std::uint32_t>(request.op));
  w.str(request.name);
  w.u32(static_cast<std::uint32_t>(request.forget.size()));
  for (std::uint64_t id : request.forget) w.u64(id);
  // Id 0 stands for no spare; the pool's ids start at 1. The capacity is written either way, so
  // the layout does not change.
  w.u64(request.spare.ok ? request.spare.id : 0);
  w.u64(request.spare.capacity);
  WriteOptions(w, request.options);
  return std::move(w.bytes);
}

DecodeRequest DecodeRequestBytes(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  if (r.u32() != kRequestMagic) throw Error(ErrorCode::Corrupt, "Decoder message: not a request");
  DecodeRequest request;
  // Not checked here: an unknown value reaches the default case of the service's switch and is
  // answered with an error.
  request.op = static_cast<Op>(r.u32());
  request.name = r.str();
  request.forget.resize(r.count(8, kMaxFrames * 4));
  for (std::uint64_t& id : request.forget) id = r.u64();
  request.spare.id = r.u64();
  request.spare.capacity = r.u64();
  request.spare.ok = request.spare.id != 0;
  request.options = ReadOptions(r);
  return request;
}

// Writes the same fields for success and failure, so the reader needs no second layout.
// DecodeReplyBytes must be changed together with it.
std::vector<std::uint8_t> EncodeReply(const DecodeReply& reply) {
  Writer w;
  w.u32(kReplyMagic);
  w.u32(reply.ok ? 1 : 0);
  w.i32(reply.error_code);
  w.str(reply.message);
  w.i32(reply.kind);
  w.u32(static_cast<std::uint32_t>(reply.frames.size()));
  for (const FrameHeader& f : reply.frames) {
    w.i32(f.width);
    w.i32(f.height);
    w.i32(f.bits_per_pixel);
    w.i32(f.delay_ms);
    w.u64(f.bytes);
    w.u32(static_cast<std::uint32_t>(f.palette.size()));
    // Packed with blue lowest: red 0x11, green 0x22, blue 0x33 and reserved 0 give 0x00112233.
    for (const PaletteColor& c : f.palette)
      w.u32(std::uint32_t{c.blue} | std::uint32_t{c.green} << 8 | std::uint32_t{c.red} << 16 | std::uint32_t{c.reserved} << 24);
    w.u64(f.buffer_id);
  }
  w.u32(static_cast<std::uint32_t>(reply.notices.size()));
  for (const Notice& n : reply.notices) {
    w.str(n.title);
    w.str(n.text);
    w.u32(n.read_failed ? 1 : 0);
  }
  w.u32(static_cast<std::uint32_t>(reply.lines.size()));
  for (const std::string& line : reply.lines) w.str(line);
  w.u32(static_cast<std::uint32_t>(reply.listing.size()));
  for (const std::string& line : reply.listing) w.str(line);
  w.i32(reply.frames_in_file);
  w.i32(reply.picture_width);
  w.i32(reply.picture_height);
  w.i32(reply.loop_count);
  return std::move(w.bytes);
}

DecodeReply DecodeReplyBytes(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  if (r.u32() != kReplyMagic) throw Error(ErrorCode::Corrupt, "Decoder message: not a reply");
  DecodeReply reply;
  reply.ok = r.u32() != 0;
  reply.error_code = r.i32();
  reply.message = r.str();
  reply.kind = r.i32();
  // 36 is a frame with no palette: four 32-bit fields, the byte count (8), the palette's count (4)
  // and the buffer id (8).
  const std::uint32_t frames = r.count(36, kMaxFrames);
  for (std::uint32_t i = 0; i < frames; ++i) {
    FrameHeader f;
    f.width = r.i32();
    f.height = r.i32();
    f.bits_per_pixel = r.i32();
    f.delay_ms = r.i32();
    f.bytes = r.u64();
    // At most 256 colours, as many as an 8-bit index can name.
    f.palette.resize(r.count(4, 256));
    for (PaletteColor& c : f.palette) {
      const std::uint32_t v = r.u32();  // blue, green, red, reserved in memory order
      c = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
           static_cast<std::uint8_t>(v >> 24)};
    }
    f.buffer_id = r.u64();
    reply.frames.push_back(std::move(f));
  }
  // The least a notice takes is two empty strings and a flag, 4 bytes each.
  const std::uint32_t notices = r.count(12, 64);
  for (std::uint32_t i = 0; i < notices; ++i) {
    Notice n;
    n.title = r.str();
    n.text = r.str();
    n.read_failed = r.u32() != 0;
    reply.notices.push_back(std::move(n));
  }
  const std::uint32_t lines = r.count(4, 256);
  for (std::uint32_t i = 0; i < lines; ++i) reply.lines.push_back(r.str());
  // Even empty lines take 4 bytes, so no message can hold more than this limit.
  const std::uint32_t listing = r.count(4, kMaxMessageBytes / 4);
  for (std::uint32_t i = 0; i < listing; ++i) reply.listing.push_back(r.str());
  reply.frames_in_file = r.i32();
  // The three are read together or not at all; otherwise they keep their defaults.
  if (r.left() >= 12) {  // absent in the replies of an older decoder
    reply.picture_width = r.i32();
    reply.picture_height = r.i32();
    reply.loop_count = r.i32();
  }
  return reply;
}

// Only looks at the first number and does not throw: a message too short to hold one leaves
// `magic` at 0, which matches no kind.
bool IsBufferRequest(std::span<const std::uint8_t> bytes) {
  std::uint32_t magic = 0;
  if (bytes.size() >= sizeof magic) std::memcpy(&magic, bytes.data(), sizeof magic);
  return magic == kBufferRequestMagic;
}

std::vector<std::uint8_t> EncodeBufferRequest(const BufferRequest& request) {
  Writer w;
  w.u32(kBufferRequestMagic);
  w.u64(request.bytes);
  return std::move(w.bytes);
}

BufferRequest BufferRequestBytes(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  if (r.u32() != kBufferRequestMagic) throw Error(ErrorCode::Corrupt, "Decoder message: not a buffer request");
  return {r.u64()};
}

std::vector<std::uint8_t> EncodeBufferGrant(const BufferGrant& grant) {
  Writer w;
  w.u32(kBufferGrantMagic);
  w.u32(grant.ok ? 1 : 0);
  w.u64(grant.id);
  w.u64(grant.capacity);
  return std::move(w.bytes);
}

BufferGrant BufferGrantBytes(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  if (r.u32() != kBufferGrantMagic) throw Error(ErrorCode::Corrupt, "Decoder message: not a buffer grant");
  BufferGrant grant;
  grant.ok = r.u32() != 0;
  grant.id = r.u64();
  grant.capacity = r.u64();
  return grant;
}

bool SendMessage(int socket, std::span<const std::uint8_t> bytes, std::span<const int> fds) {
  // iovec has no const form; sendmsg only reads the bytes.
  iovec iov{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  // CMSG_SPACE counts the padding after the data and CMSG_LEN does not: on a 64-bit system one
  // descriptor needs 24 bytes of space but has a length of 20.
  std::vector<std::uint8_t> control(fds.empty() ? 0 : CMSG_SPACE(fds.size() * sizeof(int)));
  if (!fds.empty()) {
    msg.msg_control = control.data();
    msg.msg_controllen = control.size();
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(fds.size() * sizeof(int));
    std::memcpy(CMSG_DATA(c), fds.data(), fds.size() * sizeof(int));
  }
  for (;;) {
    // With MSG_NOSIGNAL a closed peer gives an error and a false return, where SIGPIPE would end
    // the process.
    const ssize_t sent = ::sendmsg(socket, &msg, MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<std::size_t>(sent) == bytes.size();
    if (errno != EINTR) return false;
  }
}

// Takes one recvmsg as one whole message, so the socket must keep message boundaries. The caller
// owns the descriptors it gets back; when this throws or reports a closed socket, there are none
// to close.
Received ReceiveMessage(int socket, std::size_t max_fds) {
  Received out;
  out.bytes.resize(kMaxMessageBytes);
  iovec iov{out.bytes.data(), out.bytes.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  // Room for one more than allowed, so that a surplus descriptor shows up in the count. Padding
  // can let in yet another: for a limit of 2 the 12 bytes round up to 16, enough for four.
  std::vector<std::uint8_t> control(CMSG_SPACE((max_fds + 1) * sizeof(int)));
  msg.msg_control = control.data();
  msg.msg_controllen = control.size();
  ssize_t got;
  do got = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC);
  while (got < 0 && errno == EINTR);
  // After a failed call the buffer is still all zeros, so its first header does not pass for
  // SCM_RIGHTS.
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // The length includes the header: 24 less 16 leaves 8 bytes, two descriptors.
    const std::size_t n = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < n; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      out.fds.push_back(fd);
    }
  }
  const bool bad = (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 || out.fds.size() > max_fds;
  if (got <= 0 || bad) {
    // The kernel has already opened these in this process, so a rejected message would leak them
    // if they were not closed here.
    for (int fd : out.fds) ::close(fd);
    out.fds.clear();
    // Zero means the peer has closed; a receive error other than an interruption is treated alike,
    // as the end of the conversation.
    if (got <= 0) {
      out.closed = true;
      out.bytes.clear();
      return out;
    }
    throw Error(ErrorCode::Corrupt, "Decoder message: cut short");
  }
  out.bytes.resize(static_cast<std::size_t>(got));
  return out;
}

}  // namespace vistrel::sandbox
