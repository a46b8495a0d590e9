#pragma once
// Calendar date and time readings in local time or UTC, and their text forms
// by custom patterns ("yyyy-MM-dd_HH-mm-ss", "yyyyMMdd-HHmmss", "HH:mm:ss",
// "yyyy-MM-ddTHH:mm:ssZ"), invariant culture (English names, ":" and "/").
//
// Pattern letters: yyyy yy y (year), MMMM MMM MM M (month), dddd ddd dd d
// (weekday names or day), HH H hh h (24- and 12-hour), mm m, ss s, f to
// fffffff and F to FFFFFFF (fractions of a second, F drops trailing zeros),
// tt t (AM/PM), zzz zz z (offset from UTC), K ("Z" for UTC, else the offset).
// Text in single or double quotes and a character after "\" are copied as
// they are, and so is every other character (the T and Z above).

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct DateTime {
  int year = 1;               // 1 to 9999
  int month = 1;              // 1 to 12
  int day = 1;                // 1 to 31
  int hour = 0;               // 0 to 23
  int minute = 0;             // 0 to 59
  int second = 0;             // 0 to 59
  int subsecondTicks = 0;     // 100 ns units, 0 to 9,999,999
  int utcOffsetMinutes = 0;   // local time minus UTC, minutes
  bool isUtc = false;         // a UTC reading (offset 0)

  static DateTime Now();     // local time
  static DateTime UtcNow();
  static DateTime Local(std::chrono::system_clock::time_point time);
  static DateTime Utc(std::chrono::system_clock::time_point time);

  // 100 ns ticks since 0001-01-01 00:00 of this reading's own clock (local
  // readings count local time, as the calendar shows it).
  std::int64_t ticks() const;
  // 0 = Sunday to 6 = Saturday.
  int dayOfWeek() const;

  std::string ToString(std::string_view pattern) const;
};

}  // namespace platform
