/*
 * Keeps a script date as two calendar records, local time and UTC, joined by a whole-hour offset
 * fixed at construction. A script call arrives by name: the lookup turns the name into a member
 * number, and the native function made for that number passes it through Dispatch to Call. Getters
 * read one of the records. Setters store their arguments in one record as given, and setDates then
 * rebuilds the other, so code that changes a field must make that call too or the records drift
 * apart.
 */
#include "ui/player/VizoDate.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "sdk/os/os.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoHost.h"
#include "ui/player/VizoMemberTables.h"
#include "ui/player/VizoNativeArgs.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoString.h"

VizoNativeFunction* VizoDate::psMethods[VizoDate::kMethodCount] = {};

namespace {

constexpr const char* kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jly", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Weekday anchors of the centuries beginning 1900, 2000, 2100 and 2200.
constexpr int kCenturyAnchors[4] = {3, 2, 0, 5};
// For each month, a date that falls on the year's doomsday, the weekday these dates share. January
// and February hold the common-year dates, which move one day later in a leap year.
constexpr int kDoomsdays[12] = {31, 28, 7, 4, 9, 6, 11, 8, 5, 10, 7, 12};

// Both helpers round downwards for negative input: Mod(-1, 7) is 6 and FloorDiv4(-1) is -1, where
// the plain operators give -1 and 0.
int Mod(int a, int m) { return ((a % m) + m) % m; }
int FloorDiv4(int a) { return a >= 0 ? a / 4 : -((-a + 3) / 4); }

VizoValue* Integer(int v) {
  VizoValue* i = VizoInteger::Create(v);
  return i != nullptr ? i : gpUndefinedValue;
}

// The record is cleared first, so without a host clock the date starts from zeros and not from
// garbage.
void AskHost(VizoSysClock* clock, int localTime) {
  *clock = VizoSysClock{};
  if (gVizoFuncs.pClock != nullptr) gVizoFuncs.pClock(clock, localTime);
}

}  // namespace

void VizoSysClockFromTicks(int64_t ticks, VizoSysClock* clock) {
  OSCalendarTime t;
  OSTicksToCalendarTime(ticks, &t);
  clock->seconds = t.sec;
  clock->minutes = t.min;
  clock->hours = t.hour;
  clock->dayOfWeek = t.wday;
  clock->day = t.mday;
  clock->month = t.mon;
  clock->year = t.year;
  clock->milliseconds = t.msec;
}

void VizoSysClockFromConsole(VizoSysClock* clock, int) {
  if (clock != nullptr) VizoSysClockFromTicks(OSGetTime(), clock);
}

VizoDate::VizoDate() : VizoObject(kDate, 8) {
  // The flag selects local time or UTC. Only hours enter the offset worked out below, so minutes
  // are the same in both records after a conversion.
  AskHost(&mLocal, 1);
  AskHost(&mUTC, 0);
  if (mLocal.day > mUTC.day) {
    mOffset = mLocal.hours + 24 - mUTC.hours;
  } else if (mLocal.day < mUTC.day) {
    mOffset = mLocal.hours - (mUTC.hours + 24);
  } else {
    mOffset = mLocal.hours - mUTC.hours;
  }
}

VizoDate* VizoDate::Construct(int argc) {
  VizoDate* d = new VizoDate();
  if (d == nullptr) return nullptr;
  // Listed in the order of the script arguments, which is not the order of the record. With the
  // arguments (2008, 11) the year and month are replaced, and the day and time stay at the host's
  // present ones.
  int32_t* fields[7] = {&d->mLocal.year,    &d->mLocal.month,   &d->mLocal.day,         &d->mLocal.hours,
                        &d->mLocal.minutes, &d->mLocal.seconds, &d->mLocal.milliseconds};
  for (int i = 0; i < 7 && i < argc; ++i) {
    const int v = VizoNativeArg(i, argc)->toInteger();
    if (v != -1) *fields[i] = v;
  }
  // The arguments went into the local record only, so UTC is derived again.
  setDates(d->mLocal, d->mUTC, d->mOffset);
  return d;
}

bool VizoDate::dateIsYearLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int VizoDate::dateGetNumDaysInMonth(int month, int year) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 0 || month > 11) return 31;
  return month == 1 && dateIsYearLeap(year) ? 29 : kDays[month];
}

// Adds the distance from the month's doomsday date to the weekday of the year's doomsday. For 14
// December 2008 the anchor is 2, so the year gives 2 + 8 + 2 = 12, or 5 modulo 7; the day gives 14
// - 12 = 2; the sum 7 becomes 0, a Sunday.
int VizoDate::getDayOfWeek(int year, int month, int day) {
  const int century = year / 100;
  const int yy = year - 100 * century;
  // Gregorian weekdays repeat every 400 years, so four anchors are enough: for 2300 the index is
  // Mod(4, 4) = 0, the anchor of 1900.
  const int anchor = kCenturyAnchors[Mod(century - 19, 4)];
  int doomsday = month + 1;
  if (month >= 0 && month <= 11) doomsday = kDoomsdays[month] + (month <= 1 && dateIsYearLeap(year) ? 1 : 0);
  if (doomsday < 0) return -1;
  return Mod(Mod(day - doomsday, 7) + Mod(anchor + yy + FloorDiv4(yy), 7), 7);
}

void VizoDate::setDates(const VizoSysClock& from, VizoSysClock& to, int k) {
  to.year = from.year;
  to.month = from.month;
  to.day = from.day;
  // With k = 2, 01:00 on 1 January 2009 gives -1, which becomes 23:00 on 31 December 2008.
  const int h = from.hours - k;
  if (h > 23) {
    to.hours = h % 24;
    if (++to.day > dateGetNumDaysInMonth(to.month, to.year)) {
      to.day = 1;
      if (++to.month > 11) {
        to.month = 0;
        ++to.year;
      }
    }
  } else if (h < 0) {
    to.hours = h + 24;
    if (--to.day < 1) {
      // The month and year step back before the day is looked up, because the length needed is
      // that of the month being entered.
      if (--to.month < 0) {
        to.month = 11;
        --to.year;
      }
      to.day = dateGetNumDaysInMonth(to.month, to.year);
    }
  } else {
    to.hours = h;
  }
  to.minutes = from.minutes;
  to.seconds = from.seconds;
  to.milliseconds = from.milliseconds;
}

void VizoDate::toString(VornStringC& out) const {
  // Computed from the date, since the record's own dayOfWeek is not updated by setters.
  const int weekday = getDayOfWeek(mLocal.year, mLocal.month, mLocal.day);
  // Setters store unnormalised fields: names outside the tables read "???".
  const char* dayName = weekday >= 0 && weekday < 7 ? kDayNames[weekday] : "???";
  const char* monthName = mLocal.month >= 0 && mLocal.month < 12 ? kMonthNames[mLocal.month] : "???";
  // The sign is printed apart from the magnitude so that the two-digit padding holds: -5 reads
  // "GMT-0500".
  out.Format("%s %s %d %02d:%02d:%02d GMT%s%02d00 %d", dayName, monthName, mLocal.day, mLocal.hours, mLocal.minutes,
             mLocal.seconds, mOffset < 0 ? "-" : "+", std::abs(mOffset), mLocal.year);
}

template <int N> VizoValue* VizoDate::Method(VizoValue* self, int argc) { return Dispatch(N, self, argc); }

VizoValue* VizoDate::objectMemberLookup(VizoValue* target, const VornStringC* name) {
  if (target == nullptr || name == nullptr) return nullptr;
  const VizoMemberEntry* e = DateMembersIndex::in_word_set(name->c_str(), name->GetLength());
  if (e == nullptr) return nullptr;
  static const auto kEntries = []<int... N>(std::integer_sequence<int, N...>) {
    return std::array<VizoNativeEntry, sizeof...(N)>{&VizoDate::Method<N + 1>...};
  }(std::make_integer_sequence<int, kMethodCount>{});
  return VizoSharedMethod(psMethods[e->number - 1], kEntries[static_cast<size_t>(e->number - 1)]);
}

void VizoDate::CleanNativeFunctions() {
  for (VizoNativeFunction*& f : psMethods) VizoCleanSharedMethod(f);
}

// The kind check is what makes the cast valid when a script calls a date method on some other
// value.
VizoValue* VizoDate::Dispatch(int number, VizoValue* self, int argc) {
  if (self == nullptr || !self->IsDefined() || self->GetKind() != kDate) return gpUndefinedValue;
  return static_cast<VizoDate*>(self)->Call(number, argc);
}

VizoValue* VizoDate::Call(int number, int argc) {
  const VizoSysClock& L = mLocal;
  const VizoSysClock& U = mUTC;
  switch (number) {
    case 1: return Integer(L.day);
    case 2: return Integer(getDayOfWeek(L.year, L.month, L.day));
    case 3: return Integer(L.year);
    case 4: return Integer(L.hours);
    case 5: return Integer(L.milliseconds);
    case 6: return Integer(L.minutes);
    case 7: return Integer(L.month);
    case 8: return Integer(L.seconds);
    case 9: return Integer(0);
    case 10: return Integer(std::abs(mOffset) * 60);
    case 11: return Integer(U.day);
    case 12: return Integer(getDayOfWeek(U.year, U.month, U.day));
    case 13: return Integer(U.year);
    case 14: return Integer(U.hours);
    case 15: return Integer(U.milliseconds);
    case 16: return Integer(U.minutes);
    case 17: return Integer(U.month);
    case 18: return Integer(U.seconds);
    case 19: return Integer(L.year - 1900);
    case 27: return Integer(0);
    case 36: {
      VornStringC text;
      toString(text);
      VizoValue* s = VizoString::Create(text);
      return s != nullptr ? s : gpUndefinedValue;
    }
    case 37: return gpUndefinedValue;
    default: break;
  }
  // Setters: 20-26 and 35 on the local record, 28-34 on the UTC one.
  if (argc < 1) return gpUndefinedValue;
  const bool utc = number >= 28 && number <= 34;
  VizoSysClock& r = utc ? mUTC : mLocal;
  const int v = VizoNativeArg(0, argc)->toInteger();
  // Subtracting 8 folds the UTC setters 28-34 onto 20-26, so one switch serves both records.
  switch (utc ? number - 8 : number) {
    case 20: r.day = v; break;
    case 21:
      r.year = v;
      if (argc >= 2) r.month = VizoNativeArg(1, argc)->toInteger();
      if (argc >= 3) r.day = VizoNativeArg(2, argc)->toInteger();
      break;
    case 22: r.hours = v; break;
    case 23: r.milliseconds = v; break;
    case 24: r.minutes = v; break;
    case 25: r.month = v; break;
    case 26: r.seconds = v; break;
    case 35: r.year = v; break;
    default: return gpUndefinedValue;
  }
  if (utc) {
    // The sign is reversed because setDates subtracts its offset, and going from UTC to local time
    // has to add it.
    setDates(mUTC, mLocal, -mOffset);
  } else {
    setDates(mLocal, mUTC, mOffset);
  }
  return Integer(0);
}
