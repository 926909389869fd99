// Vistrel - picture viewer and organiser.
#include "formats/photo/colour_transform.h"

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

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
  static const cmsContext context = [] {
    cmsContext c = cmsCreateContext(nullptr, nullptr);
    cmsSetLogErrorHandlerTHR(c, Silent);
    return c;
  }();
  return context;
}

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

bool Valid(const PixelLayout& l) {
  if (l.bytes_per_sample != 1 && l.bytes_per_sample != 2) return false;
  const int colour = l.model == SampleModel::Cmyk ? 4 : l.model == SampleModel::Rgb ? 3 : 1;
  if (l.samples_per_pixel < colour || l.samples_per_pixel > 4) return false;
  if (l.model == SampleModel::Grey && l.samples_per_pixel < 3) return false;  // spread to blue, green, red
  return true;
}

struct CacheEntry {
  std::vector<std::uint8_t> profile;
  PixelLayout layout;
  bool to_display;
  std::shared_ptr<const ColourTransform> transform;  // null: the profile was found unusable
};

std::mutex& CacheMutex() {
  static std::mutex m;
  return m;
}
std::list<CacheEntry>& Cache() {
  static std::list<CacheEntry> cache;
  return cache;
}

}  // namespace

ColourTransform::ColourTransform(void* handle, PixelLayout input, int output_bytes)
    : handle_(handle), input_(input), output_bytes_(output_bytes) {}

ColourTransform::~ColourTransform() { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(handle_)); }

std::shared_ptr<const ColourTransform> ColourTransform::Make(std::span<const std::uint8_t> icc,
                                                             const PixelLayout& input, bool to_display) {
  if (icc.size() < 128 || icc.size() > kMaxProfileBytes || !Valid(input)) return nullptr;
  {
    const std::lock_guard lock(CacheMutex());
    auto& cache = Cache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
      if (it->to_display != to_display || !(it->layout == input) || it->profile.size() != icc.size() ||
          std::memcmp(it->profile.data(), icc.data(), icc.size()) != 0)
        continue;
      cache.splice(cache.begin(), cache, it);  // most recently used first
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
    if (handle) made.reset(new ColourTransform(handle, input, out_bytes));
  }
  if (profile) cmsCloseProfile(profile);
  if (srgb) cmsCloseProfile(srgb);

  const std::lock_guard lock(CacheMutex());
  auto& cache = Cache();
  cache.push_front({std::vector<std::uint8_t>(icc.begin(), icc.end()), input, to_display, made});
  while (cache.size() > kCacheSize) cache.pop_back();
  return made;
}

std::shared_ptr<const ColourTransform> ColourTransform::ToSrgb(std::span<const std::uint8_t> icc,
                                                               const PixelLayout& input) {
  return Make(icc, input, false);
}

std::shared_ptr<const ColourTransform> ColourTransform::SrgbToDisplay(std::span<const std::uint8_t> icc) {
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
  cmsDoTransform(static_cast<cmsHTRANSFORM>(handle_), in, out, static_cast<cmsUInt32Number>(pixels));
  if (!input_.alpha || output_bytes_ != 4) return;
  // Alpha is not colour: copied over (Little CMS leaves the output's extra sample alone).
  const std::size_t in_pixel = static_cast<std::size_t>(input_.samples_per_pixel) * input_.bytes_per_sample;
  const auto* src = static_cast<const std::uint8_t*>(in) + in_pixel - input_.bytes_per_sample;
  if (input_.bytes_per_sample == 1) {
    if (src == out + 3) return;  // converted in place
    for (std::size_t i = 0; i < pixels; ++i) out[4 * i + 3] = src[i * in_pixel];
  } else {
    for (std::size_t i = 0; i < pixels; ++i) {
      std::uint16_t a;
      std::memcpy(&a, src + i * in_pixel, 2);
      out[4 * i + 3] = static_cast<std::uint8_t>((a * 255u + 32767u) / 65535u);
    }
  }
}

void ColourTransform::convertRows(const std::uint8_t* in, std::size_t in_stride, std::uint8_t* out,
                                  std::size_t out_stride, int width, int rows) const {
  if (width <= 0 || rows <= 0) return;
  auto run = [&](int first, int last) {
    for (int y = first; y < last; ++y)
      convert(in + static_cast<std::size_t>(y) * in_stride, out + static_cast<std::size_t>(y) * out_stride,
              static_cast<std::size_t>(width));
  };
  const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  if (threads == 1 || std::int64_t{width} * rows < kParallelPixels) {
    run(0, rows);
    return;
  }
  std::vector<std::thread> workers;
  const int per = (rows + threads - 1) / threads;
  for (int t = 1; t < threads; ++t) {
    const int first = t * per, last = std::min(rows, first + per);
    if (first < last) workers.emplace_back(run, first, last);
  }
  run(0, std::min(rows, per));
  for (std::thread& w : workers) w.join();
}

}  // namespace vistrel
