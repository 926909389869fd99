// Vistrel - picture viewer and organiser.
#include "app/view_fit.h"

#include <cmath>

namespace vistrel {

// Computes the sizes the picture view uses. The fit scales by the smaller of the two side
// percentages; the zoom turns a slider position into a factor and a hint. A 3000 x 2000 picture in
// 800 x 600 gets a percentage just under 80/3 once held as a single, so its size truncates to 799
// x 533.
QSize FitSize(int pw, int ph, int cw, int ch) {
  // Percentages are computed in extended precision and stored as singles.
  const float rx = pw == 0 ? 0.0f : static_cast<float>(static_cast<long double>(cw) / pw * 100);
  const float ry = ph == 0 ? 0.0f : static_cast<float>(static_cast<long double>(ch) / ph * 100);
  const float r = rx > ry ? ry : rx;
  const auto fw = static_cast<int>(std::trunc(static_cast<long double>(pw) / 100 * r));
  const auto fh = static_cast<int>(std::trunc(static_cast<long double>(ph) / 100 * r));
  if (pw > cw || ph > ch) return {fw, fh};
  return {pw, ph};
}

namespace {

float ZoomFactor(int k) {
  if (k <= 1 || k > 14) return 1.0f;
  // Held as single-precision constants: 1.2, 1.4, ... 3.6.
  static const float kFactors[] = {1.2f, 1.4f, 1.6f, 1.8f, 2.0f, 2.2f, 2.4f, 2.6f, 2.8f, 3.0f, 3.2f, 3.4f, 3.6f};
  return kFactors[k - 2];
}

// Halves go to the even neighbour under the default rounding mode: 500.5 gives 500, 501.5 gives
// 502.
int RoundToEven(long double v) { return static_cast<int>(std::nearbyintl(v)); }

}  // namespace

ZoomStep ZoomFor(int p, int pw, int ph) {
  if (p == 0) return {QSize(pw, ph), false, QStringLiteral("Viewing 1/1")};
  // Both directions share the factors: -2 and 2 give k = 3, so 1.4 divides or multiplies.
  const int k = p < 0 ? 1 - p : p + 1;
  const long double f = ZoomFactor(k);
  if (p < 0)
    return {QSize(RoundToEven(pw / f), RoundToEven(ph / f)), true, QStringLiteral("Zoomed Out (%1)").arg(k)};
  return {QSize(RoundToEven(pw * f), RoundToEven(ph * f)), true, QStringLiteral("Zoomed In (%1)").arg(k)};
}

}  // namespace vistrel
