// Vistrel - picture viewer and organiser.
// The messages between the viewer and its decoder process: a request names the file (for its
// extension) and travels with the open file; a reply describes the decoded frames, whose pixels
// travel as sealed memfds, one per frame. Both go over a SOCK_SEQPACKET socket pair, so a message
// arrives whole or not at all.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel::sandbox {

enum class Op : std::uint32_t {
  Decode = 1,
  // Test entries: try to break out and report what failed; crash; hang.
  ProbeConfinement = 2,
  Crash = 3,
  Hang = 4,
};

// The first message a decoder sends, unasked, once it has shut itself in: a reply whose lines are
// "namespaces: yes|no", "seccomp: yes|no" and "detail: ..." (what the kernel did not offer).

// How to decode. Encoded with its own length, so an older decoder skips fields it does not know
// and a newer one takes defaults for fields an older viewer did not send; add fields at the end.
struct DecodeOptions {
  // When both are above zero, a JPEG may be decoded reduced, to at least this size (libjpeg's
  // DCT scaling), as the first paint and the thumbnails do. Other formats decode whole.
  std::int32_t reduce_to_width = 0;
  std::int32_t reduce_to_height = 0;
  // Nonzero: read by the picture format registry's row for the extension even where the viewer
  // has a route of its own (TIFF, PCX, PGM), as the thumbnails do.
  std::int32_t registry_only = 0;
  // Zero: keep a photo's stored orientation (the viewer's auto-rotation is off).
  std::int32_t auto_rotate = 1;
  // Nonzero: only the picture's size is wanted (DecodeReply::picture_width, picture_height); the
  // reply carries no frames. For formats whose header only a library can read.
  std::int32_t header_only = 0;
};

struct DecodeRequest {
  Op op = Op::Decode;
  std::string name;  // the file's name: the decoder chooses the reader by its extension
  DecodeOptions options;
};

struct Notice {
  std::string title;
  std::string text;
  bool read_failed = false;
};

struct FrameHeader {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bits_per_pixel = 24;
  std::int32_t delay_ms = 0;
  std::uint64_t bytes = 0;  // the pixel buffer in the frame's memfd
  std::vector<PaletteColor> palette;
};

// The error code of a reply whose decode ran out of the memory the decoder may use.
inline constexpr std::int32_t kMemoryLimitReached = -1;

struct DecodeReply {
  bool ok = false;
  std::int32_t error_code = 0;  // an ErrorCode when !ok, or kMemoryLimitReached
  std::string message;
  std::int32_t kind = 0;  // the graphic kind, as the picture layer numbers it
  std::vector<FrameHeader> frames;
  std::vector<Notice> notices;
  std::vector<std::string> lines;  // what a probe found
  // The whole picture's size as shown, when the reader tells it (a reduced or header-only decode).
  std::int32_t picture_width = 0;
  std::int32_t picture_height = 0;
  std::int32_t loop_count = 0;  // how often an animation plays; 0 for ever
};

// The largest message and the most descriptors one message carries.
inline constexpr std::size_t kMaxMessageBytes = 1 << 20;
inline constexpr std::size_t kMaxFrames = 250;

std::vector<std::uint8_t> EncodeRequest(const DecodeRequest& request);
DecodeRequest DecodeRequestBytes(std::span<const std::uint8_t> bytes);  // throws Error(Corrupt)
std::vector<std::uint8_t> EncodeReply(const DecodeReply& reply);
DecodeReply DecodeReplyBytes(std::span<const std::uint8_t> bytes);  // throws Error(Corrupt)

// One message with descriptors attached. Returns false when the peer is gone.
bool SendMessage(int socket, std::span<const std::uint8_t> bytes, std::span<const int> fds);

struct Received {
  bool closed = false;  // the peer closed its end (or died)
  std::vector<std::uint8_t> bytes;
  std::vector<int> fds;  // owned by the caller; close-on-exec
};
// Waits for one message. Throws Error(Corrupt) for a message cut short or with too many descriptors
// (those received are closed).
Received ReceiveMessage(int socket, std::size_t max_fds);

}  // namespace vistrel::sandbox
