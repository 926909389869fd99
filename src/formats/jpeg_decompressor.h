// Vistrel - picture viewer and organiser.
// The libjpeg plumbing the JPEG readers share: errors that leave libjpeg by longjmp and become
// Error in C++ frames, warnings kept without allocating. Included by the JPEG sources only.
#pragma once

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>

#include "util/error.h"

namespace vistrel::jpeg_detail {

// libjpeg reports fatal errors through error_exit; we jump back to the caller and throw there,
// so no C++ exception ever crosses libjpeg's C frames.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  // The first few distinct warnings, kept without allocating (libjpeg's frames are C).
  static constexpr int kMaxWarnings = 4;
  char warnings[kMaxWarnings][JMSG_LENGTH_MAX];
  int warning_count;
};

inline void OnError(j_common_ptr info) {
  auto* err = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings are not fatal (corrupt data shows as grey); they are kept for the caller to report.
// Trace messages (levels 1 and up) are dropped.
inline void OnMessage(j_common_ptr info, int level) {
  if (level != -1) return;
  auto* err = reinterpret_cast<ErrorManager*>(info->err);
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  for (int i = 0; i < err->warning_count; ++i)
    if (std::strcmp(err->warnings[i], text) == 0) return;
  if (err->warning_count < ErrorManager::kMaxWarnings) std::memcpy(err->warnings[err->warning_count++], text, sizeof text);
}

struct Decompressor {
  jpeg_decompress_struct info{};
  ErrorManager err{};
  Decompressor() {
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
  }
  ~Decompressor() { jpeg_destroy_decompress(&info); }
};

struct Compressor {
  jpeg_compress_struct info{};
  ErrorManager err{};
  Compressor() {
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
  }
  ~Compressor() { jpeg_destroy_compress(&info); }
};

// Runs libjpeg calls; a libjpeg error comes back here by longjmp and leaves as Error. The body
// must own no objects with destructors, since the jump skips its frames.
template <typename Body>
inline void Guarded(ErrorManager& err, Body&& body) {
  if (setjmp(err.jump)) throw Error(ErrorCode::Codec, std::string("JPEG error: ") + err.message);
  body();
}

// CMYK as libjpeg gives it (plain, or inverted as Adobe writes it) to blue, green, red by the plain formula.
inline void ConvertCmykRow(const std::uint8_t* cmyk, std::uint8_t* bgr, int width, bool inverted) {
  for (int x = 0; x < width; ++x) {
    unsigned c = cmyk[4 * x], m = cmyk[4 * x + 1], y = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    bgr[3 * x] = static_cast<std::uint8_t>(y * k / 255);
    bgr[3 * x + 1] = static_cast<std::uint8_t>(m * k / 255);
    bgr[3 * x + 2] = static_cast<std::uint8_t>(c * k / 255);
  }
}

}  // namespace vistrel::jpeg_detail
