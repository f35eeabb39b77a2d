// The script Date: a calendar record in local time and one in UTC, taken from the
// host's clock; it works on calendar fields only (no millisecond time value).
#pragma once

#include <cstdint>

#include "ui/player/VizoObject.h"

// The host clock's record, fields in this order.
struct VizoSysClock {
  int32_t seconds;
  int32_t minutes;
  int32_t hours;
  int32_t dayOfWeek;  // 0 = Sunday; the host's, not kept up to date by dates
  int32_t day;        // 1-31
  int32_t month;      // 0 = January
  int32_t year;       // full year
  int32_t milliseconds;
};

// The host clock callback over the console's calendar time, which knows no time
// zone: local and UTC time are the same.
void VizoSysClockFromConsole(VizoSysClock* clock, int localTime);
// The record of a time-base tick count (ticks from 2000-01-01 00:00).
void VizoSysClockFromTicks(int64_t ticks, VizoSysClock* clock);

class VizoDate : public VizoObject {
 public:
  static constexpr int kMethodCount = 37;
  // new Date(year, month, day, hours, minutes, seconds, milliseconds): given
  // fields (not -1) replace the host clock's local ones. Null when the pool is exhausted.
  static VizoDate* Construct(int argumentCount);
  VizoDate();
  VizoValue* objectMemberLookup(VizoValue* target, const VornStringC* name) override;
  // "Sun Dec 14 20:42:43 GMT+0000 2008", from the local record.
  void toString(VornStringC& out) const;

  // Copies the date over with the hours moved by -offsetHours, carrying one day.
  static void setDates(const VizoSysClock& from, VizoSysClock& to, int offsetHours);
  static bool dateIsYearLeap(int year);
  // Month 0-11; any other month has 31 days.
  static int dateGetNumDaysInMonth(int month, int year);
  // 0 = Sunday, by the doomsday rule; -1 for a month before January.
  static int getDayOfWeek(int year, int month, int day);

  const VizoSysClock& GetLocal() const { return mLocal; }
  const VizoSysClock& GetUTC() const { return mUTC; }
  int GetOffsetHours() const { return mOffset; }
  static void CleanNativeFunctions();
  // By member number - 1.
  static VizoNativeFunction* psMethods[kMethodCount];

 private:
  template <int N> static VizoValue* Method(VizoValue* self, int argc);
  static VizoValue* Dispatch(int number, VizoValue* self, int argc);
  VizoValue* Call(int number, int argc);

  VizoSysClock mLocal = {};
  VizoSysClock mUTC = {};
  int32_t mOffset = 0;
};
