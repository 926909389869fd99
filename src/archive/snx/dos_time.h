// Vistrel - picture viewer and organiser.
// MS-DOS packed file times: date in the high 16 bits (years from 1980, month, day), time in the
// low 16 bits (hours, minutes, seconds / 2), in local time.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace vistrel::snx {

// Local time of `t` packed; times before 1980 or after 2107 take the nearest representable one.
std::int32_t DosTimeFromUnix(std::time_t t);
// The moment a packed local time stands for; nullopt when the fields are no valid date and time.
std::optional<std::time_t> UnixFromDosTime(std::int32_t dos_time);
// True when `a` is an earlier moment than `b`. Packed times order as unsigned numbers (years from
// 2044 on set the sign bit).
inline bool DosTimeEarlier(std::int32_t a, std::int32_t b) {
  return static_cast<std::uint32_t>(a) < static_cast<std::uint32_t>(b);
}

}  // namespace vistrel::snx
