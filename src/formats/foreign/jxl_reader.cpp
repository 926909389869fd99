// Vistrel - picture viewer and organiser.
#include "formats/foreign/jxl_reader.h"

#include <jxl/decode.h>
#include <jxl/encode.h>  // JxlColorEncodingSetToSRGB
#include <jxl/thread_parallel_runner.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "util/error.h"

namespace vistrel {

namespace {

[[noreturn]] void Fail(ErrorCode code, const std::string& reason) { throw Error(code, "JPEG XL: " + reason); }

// A frame costs more than its pixels; counting at least this many keeps files of countless tiny
// frames within bounds too.
constexpr std::uint64_t kLeastPixelsPerFrame = 4096;

struct DecoderCloser {
  void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};
struct RunnerCloser {
  void operator()(void* r) const { JxlThreadParallelRunnerDestroy(r); }
};

// 16-bit samples to 8 bits, v / 257 to the nearest (never a tie, 257 being odd): what libpng's
// scaling of 16-bit PNG files gives.
const std::array<std::uint8_t, 65536>& Narrowed() {
  static const std::array<std::uint8_t, 65536> table = [] {
    std::array<std::uint8_t, 65536> t{};
    for (std::size_t v = 0; v < t.size(); ++v) t[v] = static_cast<std::uint8_t>(std::nearbyint(double(v) / 257.0));
    return t;
  }();
  return table;
}

// Where libjxl's rows go: the frame's bitmap, blue first. libjxl calls in from both threads,
// each time with a different piece of a row.
struct Sink {
  Bitmap* out = nullptr;
  bool grey = false;
  bool alpha = false;
  bool wide = false;  // 16-bit samples
};

template <typename Sample>
void Place(const Sink& s, std::size_t x, std::size_t y, std::size_t n, const Sample* in) {
  const auto& narrowed = Narrowed();
  auto eight = [&](Sample v) -> std::uint8_t {
    if constexpr (sizeof(Sample) == 1) return v;
    else return narrowed[v];
  };
  const std::size_t out_step = s.alpha ? 4 : 3;
  std::uint8_t* p = s.out->row(static_cast<int>(y)) + x * out_step;
  if (s.grey) {
    const std::size_t in_step = s.alpha ? 2 : 1;
    for (std::size_t i = 0; i < n; ++i, in += in_step, p += out_step) {
      p[0] = p[1] = p[2] = eight(in[0]);
      if (s.alpha) p[3] = eight(in[1]);
    }
  } else if (s.alpha) {
    for (std::size_t i = 0; i < n; ++i, in += 4, p += 4) {
      p[0] = eight(in[2]), p[1] = eight(in[1]), p[2] = eight(in[0]), p[3] = eight(in[3]);
    }
  } else {
    for (std::size_t i = 0; i < n; ++i, in += 3, p += 3) {
      p[0] = eight(in[2]), p[1] = eight(in[1]), p[2] = eight(in[0]);
    }
  }
}

void PlaceRow(void* opaque, std::size_t x, std::size_t y, std::size_t n, const void* pixels) {
  const Sink& s = *static_cast<const Sink*>(opaque);
  if (s.wide) Place(s, x, y, n, static_cast<const std::uint16_t*>(pixels));
  else Place(s, x, y, n, static_cast<const std::uint8_t*>(pixels));
}

int DelayMs(std::uint32_t ticks, const JxlAnimationHeader& animation) {
  if (animation.tps_numerator == 0) return 0;
  const double ms = double(ticks) * 1000.0 * animation.tps_denominator / animation.tps_numerator;
  return static_cast<int>(std::nearbyint(std::min(ms, 3600.0 * 1000.0)));  // at most an hour, as a sane bound
}

// Runs libjxl over the whole file: the header always, the frames when `pixels` is asked for.
JxlPicture Run(std::span<const std::uint8_t> data, bool auto_rotate, bool pixels, JxlInfo& info) {
  const JxlSignature signature = JxlSignatureCheck(data.data(), data.size());
  if (signature != JXL_SIG_CODESTREAM && signature != JXL_SIG_CONTAINER) Fail(ErrorCode::UnknownFormat, "not a JPEG XL file");
  std::unique_ptr<JxlDecoder, DecoderCloser> decoder(JxlDecoderCreate(nullptr));
  if (!decoder) throw std::bad_alloc();
  JxlDecoder* dec = decoder.get();
  int events = JXL_DEC_BASIC_INFO;
  if (pixels) events |= JXL_DEC_COLOR_ENCODING | JXL_DEC_FRAME | JXL_DEC_FULL_IMAGE;
  if (JxlDecoderSubscribeEvents(dec, events) != JXL_DEC_SUCCESS ||
      JxlDecoderSetKeepOrientation(dec, auto_rotate ? JXL_FALSE : JXL_TRUE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetUnpremultiplyAlpha(dec, JXL_TRUE) != JXL_DEC_SUCCESS)
    Fail(ErrorCode::Codec, "the decoder cannot be set up");
  std::unique_ptr<void, RunnerCloser> runner;
  if (pixels) {
    runner.reset(JxlThreadParallelRunnerCreate(nullptr, 2));
    if (!runner || JxlDecoderSetParallelRunner(dec, JxlThreadParallelRunner, runner.get()) != JXL_DEC_SUCCESS)
      Fail(ErrorCode::Codec, "the decoder's threads cannot be started");
  }
  // The input is left open: libjxl then tells a file that ends early (it asks for more) from a
  // damaged one, where a closed input makes both an error.
  if (JxlDecoderSetInput(dec, data.data(), data.size()) != JXL_DEC_SUCCESS) Fail(ErrorCode::Codec, "the file cannot be read");

  JxlBasicInfo basic{};
  bool have_basic = false;
  JxlPicture picture;
  Bitmap frame;
  Sink sink;
  int delay_ms = 0;
  for (;;) {
    const JxlDecoderStatus status = JxlDecoderProcessInput(dec);
    switch (status) {
      case JXL_DEC_ERROR:
        if (!have_basic) Fail(ErrorCode::Corrupt, "the header is damaged");
        if (picture.frames.empty()) Fail(ErrorCode::Corrupt, "the picture data is damaged");
        Fail(ErrorCode::Corrupt, "frame " + std::to_string(picture.frames.size() + 1) + " is damaged");
      case JXL_DEC_NEED_MORE_INPUT: Fail(ErrorCode::Truncated, "the file ends before the picture does");
      case JXL_DEC_BASIC_INFO: {
        if (JxlDecoderGetBasicInfo(dec, &basic) != JXL_DEC_SUCCESS) Fail(ErrorCode::Corrupt, "the header is damaged");
        have_basic = true;
        if (basic.xsize == 0 || basic.ysize == 0) Fail(ErrorCode::Corrupt, "invalid picture size");
        if (std::uint64_t{basic.xsize} * basic.ysize > kMaxBitmapPixels)
          Fail(ErrorCode::TooLarge, "the picture of " + std::to_string(basic.xsize) + " x " + std::to_string(basic.ysize) +
                                        " pixels is larger than the program can hold");
        info.width = static_cast<int>(basic.xsize);
        info.height = static_cast<int>(basic.ysize);
        info.bits_per_sample = static_cast<int>(basic.bits_per_sample);
        info.grey = basic.num_color_channels == 1;
        info.has_alpha = basic.alpha_bits > 0;
        info.animated = basic.have_animation != 0;
        info.orientation = static_cast<int>(basic.orientation);
        if (!pixels) return picture;
        picture.loop_count = info.animated ? static_cast<int>(std::min<std::uint32_t>(basic.animation.num_loops, 1u << 30)) : 0;
        break;
      }
      case JXL_DEC_COLOR_ENCODING:
        // Pictures kept in XYB can be rendered in any colour space; ask for the screen's usual
        // one. The others come in their own colour space, whichever the file says.
        if (!basic.uses_original_profile) {
          JxlColorEncoding srgb;
          JxlColorEncodingSetToSRGB(&srgb, info.grey ? JXL_TRUE : JXL_FALSE);
          if (JxlDecoderSetPreferredColorProfile(dec, &srgb) != JXL_DEC_SUCCESS)
            Fail(ErrorCode::Codec, "the picture cannot be decoded in sRGB");
        }
        break;
      case JXL_DEC_FRAME: {
        JxlFrameHeader header;
        if (JxlDecoderGetFrameHeader(dec, &header) != JXL_DEC_SUCCESS) Fail(ErrorCode::Corrupt, "a frame header is damaged");
        const std::uint64_t per_frame = std::max(kLeastPixelsPerFrame, std::uint64_t{basic.xsize} * basic.ysize);
        if (per_frame * (picture.frames.size() + 1) > kMaxBitmapPixels)
          Fail(ErrorCode::TooLarge, "the animation's frames of " + std::to_string(info.width) + " x " +
                                        std::to_string(info.height) + " pixels are more than the program can hold");
        delay_ms = info.animated ? DelayMs(header.duration, basic.animation) : 0;
        break;
      }
      case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
        frame = Bitmap::Unfilled(info.width, info.height, info.has_alpha ? PixelFormat::k32 : PixelFormat::k24);
        sink = {&frame, info.grey, info.has_alpha, info.bits_per_sample > 8};
        const JxlPixelFormat format{static_cast<std::uint32_t>((info.grey ? 1 : 3) + (info.has_alpha ? 1 : 0)),
                                    sink.wide ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
        if (JxlDecoderSetImageOutCallback(dec, &format, PlaceRow, &sink) != JXL_DEC_SUCCESS)
          Fail(ErrorCode::Codec, "the picture's samples cannot be taken");
        break;
      }
      case JXL_DEC_FULL_IMAGE: picture.frames.push_back({std::move(frame), delay_ms}); break;
      case JXL_DEC_SUCCESS:
        if (picture.frames.empty()) Fail(ErrorCode::Corrupt, "the file holds no picture");
        return picture;
      default: Fail(ErrorCode::Codec, "the decoder stopped with status " + std::to_string(int(status)));
    }
  }
}

}  // namespace

JxlInfo ReadJxlInfo(std::span<const std::uint8_t> data, bool auto_rotate) {
  JxlInfo info;
  Run(data, auto_rotate, false, info);
  return info;
}

JxlPicture DecodeJxl(std::span<const std::uint8_t> data, bool auto_rotate) {
  JxlInfo info;
  return Run(data, auto_rotate, true, info);
}

}  // namespace vistrel
