// Vistrel - picture viewer and organiser.
#pragma once

#include <array>

namespace vistrel {

// The resampling kernels, in the order the resize dialog lists them.
enum class ResampleFilter : int { Spline = 0, Bell, Triangle, Box, Hermite, Lanczos3, Mitchell };

inline constexpr int kResampleFilterCount = 7;

// One kernel: its name, the distance beyond which it is 0, and f(x) in single precision.
struct FilterKernel {
  const char* name;
  float support;
  float (*weight)(float x);
};

// Every kernel rounds each step to float in a fixed order: powers first (t*t, then t*t*t), then
// each coefficient times its power, then the terms left to right, then the division. Lanczos3
// takes the sine of the float argument pi*y in double and rounds it once to float.
const std::array<FilterKernel, kResampleFilterCount>& FilterTable();

const FilterKernel& KernelFor(ResampleFilter filter);

// The filter whose name is `name` ("MitchellFilter", ...); false when there is none.
bool FilterFromName(const char* name, ResampleFilter& filter);

}  // namespace vistrel
