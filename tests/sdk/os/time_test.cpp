/*
 * Converts between ticks counted from the start of 2000 and broken-down calendar time, in both
 * directions. A table of known dates covers leap years, century years and times before the epoch,
 * and a second test covers fractions of a second and fields outside their usual range.
 */
#include "sdk/os/os.h"

#include <gtest/gtest.h>

namespace {

// Months, weekdays and days of the year count from 0, with Sunday as weekday 0, while the day of
// the month counts from 1.
struct CalendarCase {
  const char* what;
  int64_t seconds;  // from 2000-01-01 00:00:00
  OSCalendarTime td;  // sec, min, hour, mday, mon, year, wday, yday, msec, usec
};

TEST(Calendar, TicksAndCalendarTimeConvertBothWays) {
  // For leap day 2000, 5142896 seconds are 59 whole days and 45296 seconds, which is 12:34:56.
  // Negative times must round down: -1 is the last second of the day before, not second -1 of the
  // epoch day.
  const CalendarCase cases[] = {
      {"the epoch, a Saturday", 0, {0, 0, 0, 1, 0, 2000, 6, 0, 0, 0}},
      {"leap day 2000", 5142896, {56, 34, 12, 29, 1, 2000, 2, 59, 0, 0}},
      {"last second of a leap year", 31622399, {59, 59, 23, 31, 11, 2000, 0, 365, 0, 0}},
      {"2100 is no leap year", 3160857600, {0, 0, 0, 1, 2, 2100, 1, 59, 0, 0}},
      {"a summer morning", 774345903, {3, 5, 8, 15, 6, 2024, 1, 196, 0, 0}},
      {"one second before the epoch", -1, {59, 59, 23, 31, 11, 1999, 5, 364, 0, 0}},
      {"1900, a Monday", -3155673600, {0, 0, 0, 1, 0, 1900, 1, 0, 0, 0}},
  };
  for (const CalendarCase& c : cases) {
    SCOPED_TRACE(c.what);
    const OSTime ticks = OSSecondsToTicks(c.seconds);
    OSCalendarTime td;
    OSTicksToCalendarTime(ticks, &td);
    EXPECT_EQ(td.year, c.td.year);
    EXPECT_EQ(td.mon, c.td.mon);
    EXPECT_EQ(td.mday, c.td.mday);
    EXPECT_EQ(td.hour, c.td.hour);
    EXPECT_EQ(td.min, c.td.min);
    EXPECT_EQ(td.sec, c.td.sec);
    EXPECT_EQ(td.wday, c.td.wday);
    EXPECT_EQ(td.yday, c.td.yday);
    EXPECT_EQ(td.msec, 0);
    EXPECT_EQ(td.usec, 0);
    // Converts the table's own fields, not the result above, so an error made the same way in both
    // directions still shows.
    EXPECT_EQ(OSCalendarTimeToTicks(&c.td), ticks);
  }
}

TEST(Calendar, FractionsOfASecondAndOverflowingFields) {
  const OSTime ticks = OSSecondsToTicks(5142896) + OSMillisecondsToTicks(789) +
                       OSMicrosecondsToTicks(12);
  OSCalendarTime td;
  OSTicksToCalendarTime(ticks, &td);
  EXPECT_EQ(td.msec, 789);
  EXPECT_EQ(td.usec, 12);
  EXPECT_EQ(td.sec, 56);
  EXPECT_EQ(OSCalendarTimeToTicks(&td), ticks);

  // Month 12 of 2000 is January 2001; day 0 is the last day of the month before.
  OSCalendarTime odd{0, 0, 0, 1, 12, 2000, 0, 0, 0, 0};
  OSCalendarTime jan{0, 0, 0, 1, 0, 2001, 0, 0, 0, 0};
  EXPECT_EQ(OSCalendarTimeToTicks(&odd), OSCalendarTimeToTicks(&jan));
  OSCalendarTime day0{0, 0, 0, 0, 2, 2000, 0, 0, 0, 0};
  OSTicksToCalendarTime(OSCalendarTimeToTicks(&day0), &td);
  EXPECT_EQ(td.mon, 1);
  EXPECT_EQ(td.mday, 29);
}

}  // namespace
