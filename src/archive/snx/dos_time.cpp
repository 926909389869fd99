// Vistrel - picture viewer and organiser.
#include "archive/snx/dos_time.h"

namespace vistrel::snx {

namespace {

// Converts between Unix times and packed local date and time numbers. DosTimeFromUnix clamps years
// out of range, while UnixFromDosTime checks the fields first, because mktime would turn 31
// February into a day in March. Seconds are stored halved, so an odd second is lost on the way.
bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::int32_t DosTimeFromUnix(std::time_t t) {
  std::tm local{};
  // A time that cannot be broken down is packed as time 0, which the year check then raises to
  // 1980-01-01.
  if (!::localtime_r(&t, &local)) return DosTimeFromUnix(0);
  const int year = local.tm_year + 1900;
  std::uint32_t date, time;
  if (year < 1980) {
    date = (1u << 5) | 1u;  // 1980-01-01 00:00:00
    time = 0;
  } else if (year > 2107) {
    date = (127u << 9) | (12u << 5) | 31u;  // 2107-12-31 23:59:58
    time = (23u << 11) | (59u << 5) | 29u;
  } else {
    // 2024-03-05 packs as 44 << 9 | 3 << 5 | 5 = 0x5865.
    date = (static_cast<std::uint32_t>(year - 1980) << 9) | (static_cast<std::uint32_t>(local.tm_mon + 1) << 5) |
           static_cast<std::uint32_t>(local.tm_mday);
    // A leap second (60) is written as 58.
    const int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
    time = (static_cast<std::uint32_t>(local.tm_hour) << 11) | (static_cast<std::uint32_t>(local.tm_min) << 5) |
           static_cast<std::uint32_t>(seconds / 2);
  }
  return static_cast<std::int32_t>((date << 16) | time);
}

std::optional<std::time_t> UnixFromDosTime(std::int32_t dos_time) {
  const auto packed = static_cast<std::uint32_t>(dos_time);
  const int year = 1980 + static_cast<int>(packed >> 25);
  const int month = static_cast<int>((packed >> 21) & 0x0F);
  const int day = static_cast<int>((packed >> 16) & 0x1F);
  const int hour = static_cast<int>((packed >> 11) & 0x1F);
  const int minute = static_cast<int>((packed >> 5) & 0x3F);
  const int second = static_cast<int>(packed & 0x1F) * 2;
  // The month is tested before DaysInMonth uses it as an index. Stored seconds of 30 and 31 mean
  // 60 and 62 and are refused.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;  // whatever daylight saving says for that date
  const std::time_t t = std::mktime(&local);
  // Valid dates start in 1980, so -1 can only mean failure here.
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return t;
}

}  // namespace vistrel::snx
