// Calendar time of the time base, counted from 2000-01-01 00:00:00.
#include "sdk/os/os.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kTicksPerMillisecond = OS_TIMER_CLOCK / 1000;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days from 2000-01-01 to the first of the given month (0-based), in the proleptic
// Gregorian calendar, by the usual shift of the year's start to March.
int64_t DaysFromCivil(int64_t year, int64_t mon) {
  int64_t m = mon + 1;  // 1..12
  const int64_t y = year - (m <= 2);
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t mp = (m + 9) % 12;  // March is 0
  const int64_t doy = (153 * mp + 2) / 5;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  constexpr int64_t kDaysTo2000 = 730425;  // from 0000-03-01
  return era * 146097 + doe - kDaysTo2000;
}

void CivilFromDays(int64_t days, int64_t* year, int32_t* mon, int32_t* mday) {
  const int64_t z = days + 730425;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *mday = int32_t(doy - (153 * mp + 2) / 5 + 1);
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;  // 1..12
  *mon = int32_t(m - 1);
  *year = yoe + era * 400 + (m <= 2);
}

}  // namespace

void OSTicksToCalendarTime(OSTime ticks, OSCalendarTime* td) {
  const int64_t seconds = FloorDiv(ticks, OS_TIMER_CLOCK);
  const OSTime subTicks = ticks - seconds * OS_TIMER_CLOCK;
  td->msec = int32_t(subTicks / kTicksPerMillisecond);
  td->usec = int32_t(OSTicksToMicroseconds(subTicks % kTicksPerMillisecond));

  const int64_t days = FloorDiv(seconds, kSecondsPerDay);
  const int64_t inDay = seconds - days * kSecondsPerDay;
  td->hour = int32_t(inDay / 3600);
  td->min = int32_t(inDay / 60 % 60);
  td->sec = int32_t(inDay % 60);
  // 2000-01-01 was a Saturday.
  td->wday = int32_t(((days + 6) % 7 + 7) % 7);

  int64_t year;
  CivilFromDays(days, &year, &td->mon, &td->mday);
  td->year = int32_t(year);
  td->yday = int32_t(days - DaysFromCivil(year, 0));
}

// Fields out of their range carry into the next larger one, as in mktime.
OSTime OSCalendarTimeToTicks(const OSCalendarTime* td) {
  const int64_t year = td->year + FloorDiv(td->mon, 12);
  const int64_t mon = td->mon - FloorDiv(td->mon, 12) * 12;
  const int64_t days = DaysFromCivil(year, mon) + td->mday - 1;
  const int64_t seconds =
      ((days * 24 + td->hour) * 60 + td->min) * 60 + td->sec;
  return OSSecondsToTicks(seconds) + OSMillisecondsToTicks(td->msec) +
         OSMicrosecondsToTicks(td->usec);
}
