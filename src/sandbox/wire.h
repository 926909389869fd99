// Vistrel - picture viewer and organiser.
// The messages between the viewer and its decoder process: a request names the file (for its
// extension) and travels with the open file; a reply describes the decoded frames. A large frame
// is decoded straight into a buffer of the viewer's pixel pool, which the decoder asks for while it
// decodes (a buffer request, answered by a grant with the buffer's memfd); a small one travels as
// a sealed memfd of its own. All go over a SOCK_SEQPACKET socket pair, so a message arrives whole
// or not at all.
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
  // Declares a small picture, then asks for far more memory than it may take.
  OverAllocate = 5,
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
  // The frame of a multi-frame DICOM file to show (0-based).
  std::int32_t dicom_frame = 0;
  // Nonzero: only the picture's size is wanted (DecodeReply::picture_width, picture_height); the
  // reply carries no frames. For formats whose header only a library can read.
  std::int32_t header_only = 0;
};

// Pixel memory asked for in the middle of a decode, and the answer; a granted buffer's memfd,
// sealed against shrinking, travels with the grant.
struct BufferRequest {
  std::uint64_t bytes = 0;
};
struct BufferGrant {
  bool ok = false;
  std::uint64_t id = 0;
  std::uint64_t capacity = 0;  // at least the bytes asked for
};
// Whether a buffer of `capacity` should serve `bytes`: a far larger one would hold memory idle.
inline bool PoolBufferFits(std::uint64_t capacity, std::uint64_t bytes) {
  return capacity >= bytes && capacity - bytes <= bytes / 4 + (std::uint64_t{2} << 20);
}

struct DecodeRequest {
  Op op = Op::Decode;
  std::string name;  // the file's name: the decoder chooses the reader by its extension
  DecodeOptions options;
  // Pool buffers the viewer has let go of since its last request to this decoder: unmapped there.
  std::vector<std::uint64_t> forget;
  // Nonzero: a pool buffer lent with the request (its memfd the second descriptor), the one that
  // served the last picture, so that a picture of its size needs no buffer request.
  BufferGrant spare;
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
  // Nonzero: the pixels are at the start of this pool buffer, granted during this request, and no
  // memfd comes with the frame.
  std::uint64_t buffer_id = 0;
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
  std::vector<std::string> listing;  // a DICOM file's header lines
  std::int32_t frames_in_file = 1;   // frames of a multi-frame DICOM file; one came back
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
bool IsBufferRequest(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> EncodeBufferRequest(const BufferRequest& request);
BufferRequest BufferRequestBytes(std::span<const std::uint8_t> bytes);  // throws Error(Corrupt)
std::vector<std::uint8_t> EncodeBufferGrant(const BufferGrant& grant);
BufferGrant BufferGrantBytes(std::span<const std::uint8_t> bytes);  // throws Error(Corrupt)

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
