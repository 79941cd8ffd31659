// Rounding of the interaction code: nearest integer, halves to even, with
// values beyond the int32 range (or not a number) kept inside it, so that a
// mouse position from a host can never overflow.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace gm::input {

inline std::int32_t RoundToI32(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);  // the default rounding mode: halves to even
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

}  // namespace gm::input
