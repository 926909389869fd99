// Vistrel - picture viewer and organiser.
#include "formats/mng.h"

// libmng pulls in jpeglib.h, which needs FILE declared first.
#include <cstdio>

#include <libmng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "util/error.h"

namespace vistrel {

namespace {

constexpr std::uint8_t kMngSignature[8] = {0x8A, 'M', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kJngSignature[8] = {0x8B, 'J', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// All kept frames together; more is refused rather than exhausting memory.
constexpr std::uint64_t kMaxTotalFramePixels = kMaxBitmapPixels / 4;
// A pass that never ends (a file looping inside itself) is cut here.
constexpr std::size_t kMaxFrames = 10000;
constexpr int kMaxWaits = 100000;
// Damaged critical chunks are errors, as libpng treats them; damaged ancillary ones only warn.
constexpr mng_uint32 kCrcMode = MNG_CRC_INPUT_PRESENT | MNG_CRC_ANCILLARY_WARNING | MNG_CRC_CRITICAL_ERROR;
// libmng asks for waits of a millisecond between its own steps; those show nothing new.
constexpr mng_uint32 kInternalWaitMs = 1;

// What the callbacks share with DecodeMng. Callbacks run inside C code, so they record
// failures here instead of throwing.
struct DecodeState {
  std::span<const std::uint8_t> data;
  std::size_t position = 0;
  Bitmap canvas;
  std::uint32_t ticks = 0;
  std::uint32_t timer_ms = 0;
  bool pass_ended = false;  // the decoder reached the end of the stream once (MEND)
  std::string failure;
  ErrorCode failure_code = ErrorCode::Corrupt;
};

DecodeState& StateOf(mng_handle handle) { return *static_cast<DecodeState*>(mng_get_userdata(handle)); }

mng_ptr MNG_DECL Allocate(mng_size_t size) { return std::calloc(1, size); }
void MNG_DECL Release(mng_ptr pointer, mng_size_t) { std::free(pointer); }
mng_bool MNG_DECL OpenStream(mng_handle) { return MNG_TRUE; }
mng_bool MNG_DECL CloseStream(mng_handle) { return MNG_TRUE; }

mng_bool MNG_DECL ReadData(mng_handle handle, mng_ptr buffer, mng_uint32 size, mng_uint32p read) {
  DecodeState& state = StateOf(handle);
  const std::size_t n = std::min<std::size_t>(size, state.data.size() - state.position);
  std::memcpy(buffer, state.data.data() + state.position, n);
  state.position += n;
  *read = static_cast<mng_uint32>(n);
  return MNG_TRUE;
}

mng_bool MNG_DECL ProcessHeader(mng_handle handle, mng_uint32 width, mng_uint32 height) {
  DecodeState& state = StateOf(handle);
  try {
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
      throw Error(ErrorCode::Corrupt, "PNG/JNG/MNG error: the picture has no valid size");
    state.canvas.reset(static_cast<int>(width), static_cast<int>(height), PixelFormat::k24);
  } catch (const Error& error) {
    state.failure = error.what();
    state.failure_code = error.code();
    return MNG_FALSE;
  }
  return MNG_TRUE;
}

mng_ptr MNG_DECL CanvasLine(mng_handle handle, mng_uint32 line) {
  DecodeState& state = StateOf(handle);
  if (line >= static_cast<mng_uint32>(state.canvas.height())) return nullptr;
  return state.canvas.row(static_cast<int>(line));
}

mng_bool MNG_DECL Refresh(mng_handle, mng_uint32, mng_uint32, mng_uint32, mng_uint32) { return MNG_TRUE; }
mng_bool MNG_DECL PassEnded(mng_handle handle, mng_uint32, mng_uint32) {
  StateOf(handle).pass_ended = true;
  return MNG_TRUE;
}
mng_uint32 MNG_DECL TickCount(mng_handle handle) { return StateOf(handle).ticks; }
mng_bool MNG_DECL SetTimer(mng_handle handle, mng_uint32 ms) {
  StateOf(handle).timer_ms = ms;
  return MNG_TRUE;
}

[[noreturn]] void ThrowDecoderError(mng_handle handle, DecodeState& state) {
  if (!state.failure.empty()) throw Error(state.failure_code, state.failure);
  mng_int8 severity = 0;
  mng_chunkid chunk = 0;
  mng_uint32 chunk_number = 0;
  mng_int32 extra1 = 0;
  mng_int32 extra2 = 0;
  mng_pchar text = nullptr;
  const mng_retcode code = mng_getlasterror(handle, &severity, &chunk, &chunk_number, &extra1, &extra2, &text);
  char message[512];
  std::snprintf(message, sizeof message, "PNG/JNG/MNG error: %s [Code=%d; Severity=%d; Chunknr=%d; Extra=%d/%d]",
                text ? text : "unknown error", static_cast<int>(code), static_cast<int>(severity),
                static_cast<int>(chunk_number), static_cast<int>(extra1), static_cast<int>(extra2));
  throw Error(ErrorCode::Codec, message);
}

struct HandleCloser {
  void operator()(mng_handle handle) const { mng_cleanup(&handle); }
};

}  // namespace

bool HasMngSignature(std::span<const std::uint8_t> data) {
  return data.size() >= 8 && std::memcmp(data.data(), kMngSignature, 8) == 0;
}

bool HasJngSignature(std::span<const std::uint8_t> data) {
  return data.size() >= 8 && std::memcmp(data.data(), kJngSignature, 8) == 0;
}

MngAnimation DecodeMng(std::span<const std::uint8_t> data) {
  DecodeState state;
  state.data = data;
  std::unique_ptr<std::remove_pointer_t<mng_handle>, HandleCloser> owner(
      mng_initialize(&state, Allocate, Release, MNG_NULL));
  if (!owner) throw Error(ErrorCode::Codec, "PNG/JNG/MNG error: the decoder cannot start");
  mng_handle handle = owner.get();
  if (mng_setcb_openstream(handle, OpenStream) != MNG_NOERROR ||
      mng_setcb_closestream(handle, CloseStream) != MNG_NOERROR ||
      mng_setcb_readdata(handle, ReadData) != MNG_NOERROR ||
      mng_setcb_processheader(handle, ProcessHeader) != MNG_NOERROR ||
      mng_setcb_getcanvasline(handle, CanvasLine) != MNG_NOERROR ||
      mng_setcb_refresh(handle, Refresh) != MNG_NOERROR || mng_setcb_processmend(handle, PassEnded) != MNG_NOERROR ||
      mng_setcb_gettickcount(handle, TickCount) != MNG_NOERROR ||
      mng_setcb_settimer(handle, SetTimer) != MNG_NOERROR ||
      mng_set_canvasstyle(handle, MNG_CANVAS_BGR8) != MNG_NOERROR ||
      mng_set_crcmode(handle, kCrcMode) != MNG_NOERROR ||
      mng_set_bgcolor(handle, 0xFFFF, 0xFFFF, 0xFFFF) != MNG_NOERROR)
    ThrowDecoderError(handle, state);

  MngAnimation animation;
  std::uint64_t total_pixels = 0;
  // Each wait shows the canvas for that long: a new state becomes a frame, an unchanged one
  // lengthens the frame before it.
  auto show = [&](int delay_ms) {
    if (!animation.frames.empty() && animation.frames.back().pixels == state.canvas) {
      animation.frames.back().delay_ms += delay_ms;
      return;
    }
    total_pixels += static_cast<std::uint64_t>(state.canvas.width()) * static_cast<std::uint64_t>(state.canvas.height());
    if (total_pixels > kMaxTotalFramePixels)
      throw Error(ErrorCode::TooLarge, "PNG/JNG/MNG error: the animation is too large");
    animation.frames.push_back({state.canvas, delay_ms});
  };

  // Reading everything first tells how many layers one pass shows, so a looping file stops
  // after its first pass instead of playing forever.
  mng_retcode rc = mng_read(handle);
  if (rc != MNG_NOERROR) ThrowDecoderError(handle, state);
  const mng_uint32 layers_per_pass = mng_get_totallayers(handle);
  rc = mng_display(handle);
  for (int waits = 0; rc == MNG_NEEDTIMERWAIT && !state.canvas.empty() && waits < kMaxWaits; ++waits) {
    if (state.timer_ms > kInternalWaitMs) show(static_cast<int>(state.timer_ms));
    const bool pass_done = layers_per_pass > 0 ? mng_get_currentlayer(handle) >= layers_per_pass : state.pass_ended;
    if (pass_done || animation.frames.size() >= kMaxFrames) break;
    state.ticks += state.timer_ms;
    rc = mng_display_resume(handle);
  }
  if (rc != MNG_NOERROR && rc != MNG_NEEDTIMERWAIT) ThrowDecoderError(handle, state);
  if (state.canvas.empty()) throw Error(ErrorCode::Corrupt, "PNG/JNG/MNG error: the file shows no picture");
  if (rc == MNG_NOERROR || animation.frames.empty()) show(0);
  animation.width = state.canvas.width();
  animation.height = state.canvas.height();
  return animation;
}

}  // namespace vistrel
