// Vistrel - picture viewer and organiser.
#include "formats/transform/resample_filters.h"

#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

// Written step by step into float variables so every intermediate is rounded to single precision.
float Spline(float x) {
  const float t = std::fabs(x);
  // Both pieces give 1/6 at t = 1 (0.5 - 1 + 2/3 and 1/6), so the curve has no jump there.
  if (t < 1.0f) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float a = 0.5f * t3;
    float r = a - t2;
    r = r + 2.0f / 3.0f;
    return r;
  }
  if (t < 2.0f) {
    const float u = 2.0f - t;
    const float u2 = u * u;
    const float u3 = u2 * u;
    return u3 / 6.0f;
  }
  return 0.0f;
}

// Two parabolas that meet at t = 0.5, where both give 0.5; the outer one falls to 0 at 1.5.
float Bell(float x) {
  const float t = std::fabs(x);
  if (t < 0.5f) {
    const float t2 = t * t;
    return 0.75f - t2;
  }
  if (t < 1.5f) {
    const float u = t - 1.5f;
    const float u2 = u * u;
    return 0.5f * u2;
  }
  return 0.0f;
}

float Triangle(float x) {
  const float t = std::fabs(x);
  return t < 1.0f ? 1.0f - t : 0.0f;
}

// The only kernel that is not symmetric: the half-open window keeps exactly one tap per step.
float Box(float x) { return (x > -0.5f && x <= 0.5f) ? 1.0f : 0.0f; }

// Evaluates 2t^3 - 3t^2 + 1 as (2t - 3) * t^2 + 1: 1 at the centre, 0.5 at t = 0.5, 0 at t = 1.
float Hermite(float x) {
  const float t = std::fabs(x);
  if (t < 1.0f) {
    const float t2 = t * t;
    const float a = 2.0f * t;
    const float b = a - 3.0f;
    const float c = b * t2;
    return c + 1.0f;
  }
  return 0.0f;
}

float Sinc(float y) {
  // The limit at 0, where the quotient below would be 0 / 0 and give NaN.
  if (y == 0.0f) return 1.0f;
  constexpr float kPi = 3.14159265358979323846f;
  const float arg = kPi * y;
  const float s = static_cast<float>(std::sin(static_cast<double>(arg)));
  return s / arg;
}

// Sinc(t) windowed by Sinc(t / 3), cut off at 3 where the window reaches zero; between 1 and 2 the
// weight is negative.
float Lanczos3(float x) {
  const float t = std::fabs(x);
  if (t < 3.0f) {
    const float a = Sinc(t);
    const float third = t / 3.0f;
    const float b = Sinc(third);
    return a * b;
  }
  return 0.0f;
}

// Both pieces are kept at six times their value until the final division. They meet at 1/18 for t
// = 1, and the centre weight is 8/9, not 1, so even unscaled pixels are blended with neighbours.
float Mitchell(float x) {
  const float t = std::fabs(x);
  const float t2 = t * t;
  const float t3 = t2 * t;
  if (t < 1.0f) {
    const float a = 7.0f * t3;
    const float b = 12.0f * t2;
    float r = a - b;
    r = r + 16.0f / 3.0f;
    return r / 6.0f;
  }
  if (t < 2.0f) {
    const float a = -(7.0f / 3.0f) * t3;
    const float b = 12.0f * t2;
    const float c = 20.0f * t;
    float r = a + b;
    r = r - c;
    r = r + 32.0f / 3.0f;
    return r / 6.0f;
  }
  return 0.0f;
}

}  // namespace

// Entries must stay in ResampleFilter order, because KernelFor and FilterFromName convert between
// enum value and index by a plain cast.
const std::array<FilterKernel, kResampleFilterCount>& FilterTable() {
  static const std::array<FilterKernel, kResampleFilterCount> table = {{
      {"SplineFilter", 2.0f, Spline},
      {"BellFilter", 1.5f, Bell},
      {"TriangleFilter", 1.0f, Triangle},
      {"BoxFilter", 0.5f, Box},
      {"HermiteFilter", 1.0f, Hermite},
      {"Lanczos3Filter", 3.0f, Lanczos3},
      {"MitchellFilter", 2.0f, Mitchell},
  }};
  return table;
}

// Does no range check: the value must lie in 0 to kResampleFilterCount - 1, which ResampleBitmap
// verifies before its kernels are looked up.
const FilterKernel& KernelFor(ResampleFilter filter) { return FilterTable()[static_cast<std::size_t>(filter)]; }

// Matches the whole name, case included; when nothing matches, `filter` keeps its previous value.
bool FilterFromName(const char* name, ResampleFilter& filter) {
  for (int i = 0; i < kResampleFilterCount; ++i) {
    if (std::strcmp(FilterTable()[static_cast<std::size_t>(i)].name, name) == 0) {
      filter = static_cast<ResampleFilter>(i);
      return true;
    }
  }
  return false;
}

}  // namespace vistrel
