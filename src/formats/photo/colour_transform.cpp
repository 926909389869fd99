// Vistrel - picture viewer and organiser.
#include "formats/photo/colour_transform.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "formats/photo/colour_tables.h"

namespace vistrel {

namespace {

// Profiles larger than this are not read (a damaged length would otherwise ask for gigabytes).
constexpr std::size_t kMaxProfileBytes = std::size_t{64} << 20;
constexpr std::size_t kCacheSize = 16;
// Below this many pixels one thread converts: starting threads would cost more than they save.
constexpr std::int64_t kParallelPixels = 1 << 20;

void Silent(cmsContext, cmsUInt32Number, const char*) {}

// One context for the process: its only job is to keep Little CMS quiet about bad profiles.
cmsContext Context() {
  // Built once, on first use, even when several threads arrive together, and never deleted, so
  // cached transforms can rely on it until the process ends.
  static const cmsContext context = [] {
    cmsContext c = cmsCreateContext(nullptr, nullptr);
    cmsSetLogErrorHandlerTHR(c, Silent);
    return c;
  }();
  return context;
}

// Packs the layout into Little CMS's format word; samples beyond the colour channels are declared
// extra, which it steps over. Valid must have passed, or a subtraction here could go negative and
// wrap.
cmsUInt32Number InputFormat(const PixelLayout& l) {
  const cmsUInt32Number bytes = BYTES_SH(static_cast<cmsUInt32Number>(l.bytes_per_sample));
  switch (l.model) {
    case SampleModel::Rgb:
      // Blue, green, red: the reversed order of RGB, with any alpha after them.
      return COLORSPACE_SH(PT_RGB) | CHANNELS_SH(3) | DOSWAP_SH(1) | bytes |
             EXTRA_SH(static_cast<cmsUInt32Number>(l.samples_per_pixel - 3));
    case SampleModel::Grey:
      return COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | bytes |
             EXTRA_SH(static_cast<cmsUInt32Number>(l.samples_per_pixel - 1));
    case SampleModel::Cmyk:
      return COLORSPACE_SH(PT_CMYK) | CHANNELS_SH(4) | bytes | FLAVOR_SH(l.inverted ? 1 : 0) |
             EXTRA_SH(static_cast<cmsUInt32Number>(l.samples_per_pixel - 4));
  }
  return 0;
}

cmsColorSpaceSignature SpaceOf(SampleModel model) {
  switch (model) {
    case SampleModel::Rgb: return cmsSigRgbData;
    case SampleModel::Grey: return cmsSigGrayData;
    case SampleModel::Cmyk: return cmsSigCmykData;
  }
  return cmsSigRgbData;
}

// Keeps the sample counts that InputFormat subtracts from at or above the colour count: Cmyk must
// have exactly 4, Rgb 3 or 4.
bool Valid(const PixelLayout& l) {
  if (l.bytes_per_sample != 1 && l.bytes_per_sample != 2) return false;
  const int colour = l.model == SampleModel::Cmyk ? 4 : l.model == SampleModel::Rgb ? 3 : 1;
  if (l.samples_per_pixel < colour || l.samples_per_pixel > 4) return false;
  if (l.model == SampleModel::Grey && l.samples_per_pixel < 3) return false;  // spread to blue, green, red
  return true;
}

struct CacheEntry {
  // The whole profile is the key, compared byte for byte, so two different profiles can't share a
  // transform.
  std::vector<std::uint8_t> profile;
  PixelLayout layout;
  bool to_display;
  std::shared_ptr<const ColourTransform> transform;  // null: the profile was found unusable
};

// Hold this for each access to Cache(), even for a lookup, because a hit reorders the list.
std::mutex& CacheMutex() {
  static std::mutex m;
  return m;
}
std::list<CacheEntry>& Cache() {
  static std::list<CacheEntry> cache;
  return cache;
}

constexpr int kLinearScale = ColourTransform::Tables::kScale;

double SrgbEncode(double linear) {
  return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// Samples a matrix/TRC profile's conversion to linear sRGB through Little CMS (same intent), one
// channel at a time; null when the profile is not matrix/TRC or the sum of the channels' parts
// does not reproduce `reference` (Little CMS's 8-bit transform) to one level.
std::unique_ptr<ColourTransform::Tables> SampleTables(cmsContext ctx, cmsHPROFILE profile, cmsHTRANSFORM reference,
                                                      int in_bytes) {
  // Tables work only because such a profile runs each channel through its own curve and then adds
  // them through a matrix: the light of a colour is black plus each channel's own change.
  if (!cmsIsMatrixShaper(profile)) return nullptr;
  // sRGB's white point and primaries, but with gamma 1 curves, so the transform below yields
  // linear light that can be summed.
  cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
  cmsCIExyYTRIPLE primaries = {{0.6400, 0.3300, 1.0}, {0.3000, 0.6000, 1.0}, {0.1500, 0.0600, 1.0}};
  cmsToneCurve* one = cmsBuildGamma(ctx, 1.0);
  if (!one) return nullptr;
  cmsToneCurve* curves[3] = {one, one, one};
  cmsHPROFILE linear = cmsCreateRGBProfileTHR(ctx, &d65, &primaries, curves);
  cmsFreeToneCurve(one);
  if (!linear) return nullptr;
  // Float output keeps values below 0 and above 1, which colours outside sRGB need until the
  // pixel's sum is clamped. Input is blue first, output red first.
  cmsHTRANSFORM to_linear = cmsCreateTransformTHR(ctx, profile, TYPE_BGR_8, linear, TYPE_RGB_FLT, INTENT_PERCEPTUAL,
                                                  cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
  cmsCloseProfile(linear);
  if (!to_linear) return nullptr;

  // Row 0: black; then 256 values of blue, of green, of red.
  std::vector<std::uint8_t> in(3 * (1 + 3 * 256), 0);
  // Pixel 1 + 256 * c + v holds v in channel c and 0 elsewhere: green 5 is pixel 262, byte 787.
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) in[static_cast<std::size_t>(3 * (1 + 256 * c + v) + c)] = static_cast<std::uint8_t>(v);
  std::vector<float> out(in.size());
  cmsDoTransform(to_linear, in.data(), out.data(), static_cast<cmsUInt32Number>(in.size() / 3));
  cmsDeleteTransform(to_linear);

  // A damaged profile can map colours to absurd or undefined light; its tables could overflow
  // when a pixel's three contributions are summed. Real profiles stay within a few times the
  // white point, so anything beyond kMaxLinear goes through Little CMS itself.
  constexpr float kMaxLinear = 64;
  // At the limit, black is 64 * 16383 = 1048512 and each difference at most twice that, so a sum
  // stays within 7339584 and fits 32 bits.
  for (const float v : out)
    if (!std::isfinite(v) || std::fabs(v) > kMaxLinear) return nullptr;

  auto tables = std::make_unique<ColourTransform::Tables>();
  const auto scaled = [](double v) { return static_cast<std::int32_t>(std::lround(v * kLinearScale)); };
  tables->black = {scaled(out[0]), scaled(out[1]), scaled(out[2]), 0};
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) {
      const float* o = out.data() + 3 * (1 + 256 * c + v);
      // Black is taken off each part, since convert adds it once; without this it would count four
      // times in a pixel.
      tables->column[static_cast<std::size_t>(c)][static_cast<std::size_t>(v)] = {
          scaled(o[0] - out[0]), scaled(o[1] - out[1]), scaled(o[2] - out[2]), 0};
    }
  // One byte for each linear step: 255 * 12.92 * 3 / 16383 is 0.60, so entry 3 is the first to
  // give 1.
  for (int i = 0; i <= kLinearScale; ++i)
    tables->encode[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(std::lround(255 * SrgbEncode(static_cast<double>(i) / kLinearScale)));

  // The check: a grid of colours through both paths.
  std::vector<std::uint8_t> grid;
  for (int b = 0; b < 256; b += 17)
    for (int g = 0; g < 256; g += 17)
      for (int r = 0; r < 256; r += 17) grid.insert(grid.end(), {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r), 255});
  const std::size_t n = grid.size() / 4;
  std::vector<std::uint8_t> source(n * static_cast<std::size_t>(in_bytes));
  for (std::size_t i = 0; i < n; ++i) std::copy_n(grid.begin() + static_cast<std::ptrdiff_t>(4 * i), in_bytes, source.begin() + static_cast<std::ptrdiff_t>(i * static_cast<std::size_t>(in_bytes)));
  std::vector<std::uint8_t> want(n * 4), got(n * 4);
  cmsDoTransform(reference, source.data(), want.data(), static_cast<cmsUInt32Number>(n));
  tables->convert(source.data(), got.data(), n, in_bytes, in_bytes);
  // Only the colour bytes are compared; a single one that differs by 2 or more discards the
  // tables, and convert then uses Little CMS.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < 3; ++k)
      if (std::abs(int{want[i * static_cast<std::size_t>(in_bytes) + k]} - int{got[i * static_cast<std::size_t>(in_bytes) + k]}) > 1)
        return nullptr;
  return tables;
}

}  // namespace

ColourTransform::ColourTransform(void* handle, PixelLayout input, int output_bytes)
    : handle_(handle), input_(input), output_bytes_(output_bytes) {}

ColourTransform::~ColourTransform() { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(handle_)); }

std::shared_ptr<const ColourTransform> ColourTransform::Make(std::span<const std::uint8_t> icc,
                                                             const PixelLayout& input, bool to_display) {
  // An ICC header alone takes 128 bytes. These refusals come before the cache, so they leave no
  // entry.
  if (icc.size() < 128 || icc.size() > kMaxProfileBytes || !Valid(input)) return nullptr;
  {
    // Held for the lookup only, and let go before the transform is built, so that slow work
    // doesn't keep other threads from the cache.
    const std::lock_guard lock(CacheMutex());
    auto& cache = Cache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
      if (it->to_display != to_display || !(it->layout == input) || it->profile.size() != icc.size() ||
          std::memcmp(it->profile.data(), icc.data(), icc.size()) != 0)
        continue;
      cache.splice(cache.begin(), cache, it);  // most recently used first
      // May be null: a profile already found unusable is answered without being parsed again.
      return cache.front().transform;
    }
  }

  std::shared_ptr<const ColourTransform> made;
  const cmsContext ctx = Context();
  cmsHPROFILE profile = cmsOpenProfileFromMemTHR(ctx, icc.data(), static_cast<cmsUInt32Number>(icc.size()));
  cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(ctx);
  if (profile && srgb) {
    const cmsProfileClassSignature cls = cmsGetDeviceClass(profile);
    const bool device = cls == cmsSigInputClass || cls == cmsSigDisplayClass || cls == cmsSigOutputClass ||
                        cls == cmsSigColorSpaceClass;
    const cmsUInt32Number flags = cmsFLAGS_NOCACHE;  // no shared one-pixel cache: safe on many threads
    cmsHTRANSFORM handle = nullptr;
    int out_bytes = 3;
    if (!to_display && device && cmsGetColorSpace(profile) == SpaceOf(input.model)) {
      out_bytes = input.alpha ? 4 : 3;
      handle = cmsCreateTransformTHR(ctx, profile, InputFormat(input), srgb, out_bytes == 4 ? TYPE_BGRA_8 : TYPE_BGR_8,
                                     INTENT_PERCEPTUAL, flags);
    } else if (to_display && device && cls != cmsSigInputClass && cmsGetColorSpace(profile) == cmsSigRgbData) {
      out_bytes = 4;
      handle = cmsCreateTransformTHR(ctx, srgb, TYPE_BGRA_8, profile, TYPE_BGRA_8, INTENT_PERCEPTUAL, flags);
    }
    if (handle) {
      // The constructor is private, so make_shared can't be used. The pointer is not const yet,
      // because the tables are added next.
      auto transform = std::shared_ptr<ColourTransform>(new ColourTransform(handle, input, out_bytes));
      // The tables have 256 entries per channel, so they serve 8-bit samples only. A null result
      // leaves tables_ empty and convert on Little CMS.
      if (!to_display && input.model == SampleModel::Rgb && input.bytes_per_sample == 1)
        transform->tables_ = SampleTables(ctx, profile, handle, input.samples_per_pixel);
      made = std::move(transform);
    }
  }
  // SampleTables needs the profile open, so closing waits until here; the finished transform
  // doesn't need it.
  if (profile) cmsCloseProfile(profile);
  if (srgb) cmsCloseProfile(srgb);

  const std::lock_guard lock(CacheMutex());
  auto& cache = Cache();
  // A transform pushed out at the far end lives on while a caller still holds it.
  cache.push_front({std::vector<std::uint8_t>(icc.begin(), icc.end()), input, to_display, made});
  while (cache.size() > kCacheSize) cache.pop_back();
  return made;
}

std::shared_ptr<const ColourTransform> ColourTransform::ToSrgb(std::span<const std::uint8_t> icc,
                                                               const PixelLayout& input) {
  return Make(icc, input, false);
}

std::shared_ptr<const ColourTransform> ColourTransform::SrgbToDisplay(std::span<const std::uint8_t> icc) {
  // The same layout on every call, since it is part of the cache key.
  PixelLayout bgra;
  bgra.samples_per_pixel = 4;
  bgra.alpha = true;
  return Make(icc, bgra, true);
}

std::size_t ColourTransform::CachedCount() {
  const std::lock_guard lock(CacheMutex());
  return Cache().size();
}

void ColourTransform::convert(const void* in, std::uint8_t* out, std::size_t pixels) const {
  if (pixels == 0) return;
  if (tables_) {
    tables_->convert(static_cast<const std::uint8_t*>(in), out, pixels, input_.samples_per_pixel, output_bytes_);
    return;
  }
  cmsDoTransform(static_cast<cmsHTRANSFORM>(handle_), in, out, static_cast<cmsUInt32Number>(pixels));
  if (!input_.alpha || output_bytes_ != 4) return;
  // Alpha is not colour: copied over (Little CMS leaves the output's extra sample alone).
  const std::size_t in_pixel = static_cast<std::size_t>(input_.samples_per_pixel) * input_.bytes_per_sample;
  // Address of the first pixel's last sample: for 4 samples of 2 bytes, offset 8 - 2 = 6.
  const auto* src = static_cast<const std::uint8_t*>(in) + in_pixel - input_.bytes_per_sample;
  if (input_.bytes_per_sample == 1) {
    if (src == out + 3) return;  // converted in place
    for (std::size_t i = 0; i < pixels; ++i) out[4 * i + 3] = src[i * in_pixel];
  } else {
    for (std::size_t i = 0; i < pixels; ++i) {
      std::uint16_t a;
      std::memcpy(&a, src + i * in_pixel, 2);
      // Rounds to the nearest of 256 levels: 128 gives 65407 / 65535 = 0, 129 gives 65662 / 65535
      // = 1. The largest product fits 32 bits.
      out[4 * i + 3] = static_cast<std::uint8_t>((a * 255u + 32767u) / 65535u);
    }
  }
}

void ColourTransform::convertRows(const std::uint8_t* in, std::size_t in_stride, std::uint8_t* out,
                                  std::size_t out_stride, int width, int rows) const {
  if (width <= 0 || rows <= 0) return;
  // Bands don't share rows, and convert changes no member, so the threads need no lock.
  auto run = [&](int first, int last) {
    for (int y = first; y < last; ++y)
      convert(in + static_cast<std::size_t>(y) * in_stride, out + static_cast<std::size_t>(y) * out_stride,
              static_cast<std::size_t>(width));
  };
  // hardware_concurrency may return 0 when the count is unknown; the clamp makes that one thread.
  const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  // Widened to 64 bits before multiplying, so that a large picture can't overflow int.
  if (threads == 1 || std::int64_t{width} * rows < kParallelPixels) {
    run(0, rows);
    return;
  }
  std::vector<std::thread> workers;
  // Rounded up, so that the bands cover each row: 10 rows on 8 threads give 2 per band, and the
  // bands for t = 5 to 7 are empty and start no thread.
  const int per = (rows + threads - 1) / threads;
  for (int t = 1; t < threads; ++t) {
    const int first = t * per, last = std::min(rows, first + per);
    if (first < last) workers.emplace_back(run, first, last);
  }
  run(0, std::min(rows, per));
  // The workers use run's captured references and the caller's buffers, so they must end before
  // this returns.
  for (std::thread& w : workers) w.join();
}

}  // namespace vistrel
