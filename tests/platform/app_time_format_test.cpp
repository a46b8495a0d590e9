/*
 * Checks DateTime's pattern formatting, its UTC and local readings of a system_clock time point,
 * and its tick count. Fixed() supplies one known moment to the formatting and tick tests. The
 * local reading depends on the process-wide TZ variable, which its test changes and then restores.
 */
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "vexa/platform/app/time_format.h"

namespace {

using platform::DateTime;

DateTime Fixed() {
  DateTime d;
  d.year = 2025;
  d.month = 3;
  d.day = 7;
  d.hour = 9;
  d.minute = 5;
  d.second = 3;
  d.subsecondTicks = 1'230'000;
  d.utcOffsetMinutes = 90;
  return d;
}

TEST(DateTimeTest, FormatsPatterns) {
  struct Case {
    std::string_view pattern;
    std::string_view text;
  };
  const Case cases[] = {
      {"yyyy-MM-dd_HH-mm-ss", "2025-03-07_09-05-03"},
      {"yyyyMMdd-HHmmss", "20250307-090503"},
      {"yyyyMMdd_HHmmss", "20250307_090503"},
      {"yyyy-MM-dd HH-mm-ss", "2025-03-07 09-05-03"},
      {"HH:mm:ss", "09:05:03"},
      {"yyyy-MM-ddTHH:mm:ssZ", "2025-03-07T09:05:03Z"},
      {"y/M/d H:m:s", "25/3/7 9:5:3"},
      {"ddd dddd MMM MMMM", "Fri Friday Mar March"},
      {"hh:mm tt", "09:05 AM"},
      {"ss.fff ss.FFFF ss.fffffff", "03.123 03.123 03.1230000"},
      {"zzz z", "+01:30 +1"},
      {"'yyyy' \"MM\" \\d", "yyyy MM d"},
  };
  for (const Case& c : cases) EXPECT_EQ(Fixed().ToString(c.pattern), c.text) << c.pattern;
  DateTime whole = Fixed();
  whole.subsecondTicks = 0;
  whole.hour = 0;
  // With no fraction, FFF yields nothing and the dot before it goes too; hour 0 reads as 12 on the
  // 12-hour clock.
  EXPECT_EQ(whole.ToString("HH:mm:ss.FFF h tt"), "00:05:03 12 AM");
}

TEST(DateTimeTest, UtcAndLocalReadingsOfATimePoint) {
  // 2026-03-14 09:26:53.5 UTC
  const auto time = std::chrono::system_clock::time_point(std::chrono::seconds(1773480413)) +
                    std::chrono::milliseconds(500);
  const DateTime utc = DateTime::Utc(time);
  EXPECT_EQ(utc.ToString("yyyy-MM-ddTHH:mm:ssZ"), "2026-03-14T09:26:53Z");
  EXPECT_EQ(utc.ToString("K fff"), "Z 500");

  const char* old = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer from getenv; nullopt keeps an unset TZ apart
  // from an empty one.
  const std::optional<std::string> saved = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
  setenv("TZ", "VXT-02:30", 1);  // 2 h 30 min east of UTC, no daylight saving
  tzset();
  const DateTime local = DateTime::Local(time);
  // EXPECT rather than ASSERT matters here: a failed ASSERT would return at once and leave TZ
  // changed.
  EXPECT_EQ(local.ToString("yyyy-MM-dd_HH-mm-ss zzz"), "2026-03-14_11-56-53 +02:30");
  if (saved)
    setenv("TZ", saved->c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(DateTimeTest, TicksCountFromYearOne) {
  DateTime epoch;
  epoch.year = 1970;
  EXPECT_EQ(epoch.ticks(), 621'355'968'000'000'000);
  EXPECT_EQ(DateTime().ticks(), 0);
  EXPECT_EQ(epoch.dayOfWeek(), 4);  // Thursday
  // Ticks count the clock fields without applying utcOffsetMinutes: 1741338303 is 09:05:03 UTC,
  // not 07:35:03. The fraction is taken off because the time point holds whole seconds.
  EXPECT_EQ(Fixed().ticks() - Fixed().subsecondTicks,
            DateTime::Utc(std::chrono::system_clock::time_point(std::chrono::seconds(1741338303))).ticks());
}

}  // namespace
