/*
 * Breaks system clock times into calendar fields, in local time or UTC, and prints those fields
 * through a letter pattern. The static constructors all end in one conversion that fills every
 * field. Tick counts, weekdays and text are then computed from the stored fields alone, with no
 * further look at the clock or time zone. Month and day must therefore be in range before any of
 * them is asked for.
 */
#include "vexa/platform/app/time_format.h"

#include <ctime>
#include <iterator>

#include <fmt/format.h>

namespace platform {

namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kDaysFrom0001To1970 = 719'162;

constexpr std::string_view kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
constexpr std::string_view kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(int year, int month, int day) {
  // January and February count as months of the previous year, which puts a leap day at the very
  // end of the shifted year.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // Day of the year counted from 1 March: 1 March gives 0 and 1 January gives (153 * 10 + 2) / 5 =
  // 306.
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

DateTime FromTimePoint(std::chrono::system_clock::time_point time, bool local) {
  using namespace std::chrono;
  // Floor, not truncation, keeps the remainder non-negative before 1970: 0.25 s before the epoch
  // becomes second -1 plus 7,500,000 ticks.
  const auto seconds = floor<std::chrono::seconds>(time);
  const std::time_t t = static_cast<std::time_t>(seconds.time_since_epoch().count());
  std::tm tm{};
  if (local)
    localtime_r(&t, &tm);
  else
    gmtime_r(&t, &tm);
  DateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second reads as :59
  d.subsecondTicks = static_cast<int>(duration_cast<duration<std::int64_t, std::ratio<1, kTicksPerSecond>>>(time - seconds).count());
  d.utcOffsetMinutes = local ? static_cast<int>(tm.tm_gmtoff / 60) : 0;
  d.isUtc = !local;
  return d;
}

void AppendNumber(std::string& out, int value, int minDigits) {
  fmt::format_to(std::back_inserter(out), "{:0{}}", value, minDigits);
}

void AppendOffset(std::string& out, int offsetMinutes, int width) {
  out += offsetMinutes < 0 ? '-' : '+';
  const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  AppendNumber(out, magnitude / 60, width == 1 ? 1 : 2);
  // For +120 minutes, widths 1, 2 and 3 give "+2", "+02" and "+02:00"; the two short forms drop
  // the minutes.
  if (width >= 3) {
    out += ':';
    AppendNumber(out, magnitude % 60, 2);
  }
}

}  // namespace

DateTime DateTime::Now() { return Local(std::chrono::system_clock::now()); }
DateTime DateTime::UtcNow() { return Utc(std::chrono::system_clock::now()); }
DateTime DateTime::Local(std::chrono::system_clock::time_point time) { return FromTimePoint(time, true); }
DateTime DateTime::Utc(std::chrono::system_clock::time_point time) { return FromTimePoint(time, false); }

// Counts the wall-clock fields as they stand; the UTC offset is not applied, so a local and a UTC
// value for the same instant differ by that offset.
std::int64_t DateTime::ticks() const {
  const std::int64_t days = DaysFromCivil(year, month, day) + kDaysFrom0001To1970;
  const std::int64_t secondsOfDay = hour * 3600 + minute * 60 + second;
  return (days * 86400 + secondsOfDay) * kTicksPerSecond + subsecondTicks;
}

int DateTime::dayOfWeek() const {
  const std::int64_t days = DaysFromCivil(year, month, day);  // 1970-01-01 was a Thursday
  // The remainder may be negative, from -6 to 6; adding 11 makes it positive and places day 0 on
  // index 4, Thursday. Day -1 gives 10 % 7 = 3, Wednesday.
  return static_cast<int>(((days % 7) + 11) % 7);
}

std::string DateTime::ToString(std::string_view pattern) const {
  std::string out;
  out.reserve(pattern.size() + 8);
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    // The length of a run of equal letters picks the form, so "d", "dd", "ddd" and "dddd" print
    // differently.
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    const int n = static_cast<int>(run);
    switch (c) {
      case 'y':
        if (n <= 2)
          AppendNumber(out, year % 100, n == 1 ? 1 : 2);
        else
          AppendNumber(out, year, n);
        break;
      case 'M':
        if (n <= 2)
          AppendNumber(out, month, n == 1 ? 1 : 2);
        else
          out += n == 3 ? kMonthNames[month - 1].substr(0, 3) : kMonthNames[month - 1];
        break;
      case 'd':
        if (n <= 2)
          AppendNumber(out, day, n == 1 ? 1 : 2);
        else
          out += n == 3 ? kDayNames[dayOfWeek()].substr(0, 3) : kDayNames[dayOfWeek()];
        break;
      case 'H': AppendNumber(out, hour, n == 1 ? 1 : 2); break;
      case 'h': AppendNumber(out, hour % 12 == 0 ? 12 : hour % 12, n == 1 ? 1 : 2); break;
      case 'm': AppendNumber(out, minute, n == 1 ? 1 : 2); break;
      case 's': AppendNumber(out, second, n == 1 ? 1 : 2); break;
      case 'f':
      case 'F': {
        const int digits = n > 7 ? 7 : n;
        // Digits are cut, not rounded: 9,999,999 ticks with "ff" gives "99".
        std::string fraction = fmt::format("{:07}", subsecondTicks).substr(0, static_cast<std::size_t>(digits));
        if (c == 'F') {
          while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
          // With no fraction left the point already written goes too, so "s.FF" prints "5" on a
          // whole second.
          if (fraction.empty() && !out.empty() && out.back() == '.') out.pop_back();
        }
        out += fraction;
        break;
      }
      case 't':
        out += hour < 12 ? (n == 1 ? "A" : "AM") : (n == 1 ? "P" : "PM");
        break;
      case 'z': AppendOffset(out, isUtc ? 0 : utcOffsetMinutes, n > 3 ? 3 : n); break;
      case 'K':
        for (int k = 0; k < n; ++k) {
          if (isUtc)
            out += 'Z';
          else
            AppendOffset(out, utcOffsetMinutes, 3);
        }
        break;
      case '\'':
      case '"': {
        // Quoted text, up to the matching quote (to the end when unmatched).
        std::size_t end = pattern.find(c, i + 1);
        if (end == std::string_view::npos) end = pattern.size();
        out += pattern.substr(i + 1, end - i - 1);
        // Moves past the closing quote itself, so the step by run length below must be skipped.
        i = end < pattern.size() ? end + 1 : end;
        continue;
      }
      case '\\':
        if (i + 1 < pattern.size()) out += pattern[i + 1];
        i += 2;
        continue;
      case '%':
        i += 1;  // marks a lone custom letter; prints nothing
        continue;
      default: out.append(run, c); break;
    }
    i += run;
  }
  return out;
}

}  // namespace platform
