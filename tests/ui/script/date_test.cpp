/*
 * Tests the script date object against a clock the test controls, so every expected field is
 * fixed. A new date takes a local and a UTC record from the host clock slot and works out the
 * offset between them; after that a setter on one record carries over to the other through that
 * offset. The cases cover construction, weekday arithmetic, carries across days, months and years,
 * and fields outside their range. The last case puts the console clock in the same slot and checks
 * its conversion from ticks.
 */
#include "ui/player/VizoDate.h"

#include <gtest/gtest.h>

#include <string>

#include "script_fixture.h"
#include "sdk/os/os.h"

namespace {

// The host clock the tests set: local and UTC records apart.
VizoSysClock gLocal, gUTC;
// Copies the whole record, so a date keeps its own fields when a test changes the globals later.
void Clock(VizoSysClock* c, int localTime) { *c = localTime ? gLocal : gUTC; }

class DateTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // Sunday 14 December 2008, 20:42:43.250 in both.
    gLocal = {43, 42, 20, 0, 14, 11, 2008, 250};
    // Equal records make the offset 0 unless a case sets them apart before creating its date. The
    // fields run seconds, minutes, hours, weekday, day, month from 0, year, milliseconds.
    gUTC = gLocal;
    gVizoFuncs.pClock = Clock;
  }
  void TearDown() override {
    // The slot is global, so it is cleared for whatever test runs next.
    gVizoFuncs.pClock = nullptr;
    ScriptTest::TearDown();
  }
  static VizoDate* New(std::initializer_list<VizoValue*> args) { return Construct(VizoDate::Construct, args); }
  // An undefined result also converts to 0, so N cannot tell it from a real zero; cases that
  // expect undefined compare the Invoke result directly.
  static int N(VizoDate* d, const char* method, std::initializer_list<VizoValue*> args = {}) {
    return Invoke(d, method, args)->toInteger();
  }
};

TEST_F(DateTest, ANewDateIsTheHostClock) {
  VizoDate* d = New({});
  EXPECT_EQ(N(d, "getFullYear"), 2008);
  EXPECT_EQ(N(d, "getMonth"), 11);
  EXPECT_EQ(N(d, "getDate"), 14);
  EXPECT_EQ(N(d, "getDay"), 0);
  EXPECT_EQ(N(d, "getHours"), 20);
  EXPECT_EQ(N(d, "getMinutes"), 42);
  EXPECT_EQ(N(d, "getSeconds"), 43);
  EXPECT_EQ(N(d, "getMilliseconds"), 250);
  EXPECT_EQ(N(d, "getUTCHours"), 20);
  EXPECT_EQ(N(d, "getTimezoneOffset"), 0);
  EXPECT_EQ(N(d, "getTime"), 0);
  EXPECT_EQ(N(d, "setTime", {I(5)}), 0);
  EXPECT_EQ(Invoke(d, "UTC", {}), gpUndefinedValue);
  EXPECT_EQ(Show(d), "Sun Dec 14 20:42:43 GMT+0000 2008");
  EXPECT_EQ(Show(Invoke(d, "toString", {})), "Sun Dec 14 20:42:43 GMT+0000 2008");
}

TEST_F(DateTest, GivenFieldsReplaceTheClocksAndMinusOneCountsAsAbsent) {
  VizoDate* d = New({I(2008), I(1), I(29)});
  EXPECT_EQ(N(d, "getFullYear"), 2008);
  EXPECT_EQ(N(d, "getMonth"), 1);
  EXPECT_EQ(N(d, "getDate"), 29);
  // The weekday is worked out again from the given date and not taken from the clock's Sunday: 29
  // February 2008 is a Friday.
  EXPECT_EQ(N(d, "getDay"), 5);
  EXPECT_EQ(N(d, "getHours"), 20);
  // The -1 keeps the clock's December, the seventh argument sets the milliseconds, and the eighth
  // has no effect on the results.
  VizoDate* e = New({I(1999), I(-1), I(3), I(4), I(5), I(6), I(7), I(8)});
  EXPECT_EQ(Show(e), "Fri Dec 3 04:05:06 GMT+0000 1999");
  EXPECT_EQ(N(e, "getMilliseconds"), 7);
  EXPECT_EQ(N(e, "getYear"), 99);
  // getYear subtracts 1900, but setYear stores its argument as it stands, so 108 means the year
  // 108 and not 2008.
  EXPECT_EQ(N(e, "setYear", {I(108)}), 0);
  EXPECT_EQ(N(e, "getFullYear"), 108);
}

// As an example, 2008's doomsday is Friday, 5, and 12 December falls on it, so 14 December is 5 +
// 2 = 7, which is 0, a Sunday.
TEST_F(DateTest, WeekdaysAcrossYearsByTheDoomsdayRule) {
  struct Case {
    int year, month, day, weekday;
  } cases[] = {
      {2000, 0, 1, 6},  {1900, 0, 1, 1},   {1600, 0, 1, 6},  {1550, 2, 15, 3}, {2008, 1, 29, 5},
      {2008, 11, 14, 0}, {2009, 0, 1, 4},  {2100, 0, 1, 5},  {2024, 1, 29, 4}, {1999, 11, 31, 5},
      {2001, 8, 11, 2}, {1969, 6, 20, 0},  {2200, 6, 4, 5},  {1800, 0, 1, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VizoDate::getDayOfWeek(c.year, c.month, c.day), c.weekday) << c.year << "-" << c.month << "-" << c.day;
  }
  EXPECT_EQ(VizoDate::getDayOfWeek(2008, -5, 1), -1);
  EXPECT_TRUE(VizoDate::dateIsYearLeap(2000));
  EXPECT_FALSE(VizoDate::dateIsYearLeap(1900));
  EXPECT_TRUE(VizoDate::dateIsYearLeap(2008));
  EXPECT_EQ(VizoDate::dateGetNumDaysInMonth(1, 2008), 29);
  EXPECT_EQ(VizoDate::dateGetNumDaysInMonth(1, 2100), 28);
  EXPECT_EQ(VizoDate::dateGetNumDaysInMonth(10, 2008), 30);
  // A month past the table, 12 here, counts as having 31 days.
  EXPECT_EQ(VizoDate::dateGetNumDaysInMonth(12, 2008), 31);
}

TEST_F(DateTest, OffsetsCarryOneDayAcrossMonthsAndYears) {
  // Local two hours ahead.
  gLocal = {0, 0, 10, 4, 1, 0, 2009, 0};
  gUTC = {0, 0, 8, 4, 1, 0, 2009, 0};
  VizoDate* d = New({});
  EXPECT_EQ(d->GetOffsetHours(), 2);
  EXPECT_EQ(N(d, "getTimezoneOffset"), 120);
  EXPECT_EQ(N(d, "setHours", {I(1)}), 0);
  // Local 01:00 less two hours is 23:00 the day before, and from 1 January that moves the day, the
  // month and the year together.
  EXPECT_EQ(N(d, "getUTCHours"), 23);
  EXPECT_EQ(N(d, "getUTCDate"), 31);
  EXPECT_EQ(N(d, "getUTCMonth"), 11);
  EXPECT_EQ(N(d, "getUTCFullYear"), 2008);
  EXPECT_EQ(Show(d), "Thu Jan 1 01:00:00 GMT+0200 2009");
  // Setting a UTC field moves the local record the other way.
  EXPECT_EQ(N(d, "setUTCHours", {I(23)}), 0);
  EXPECT_EQ(N(d, "getHours"), 1);
  EXPECT_EQ(N(d, "getDate"), 1);
  EXPECT_EQ(N(d, "getFullYear"), 2009);

  // Local three hours behind, on a leap February.
  gLocal = {0, 0, 5, 0, 10, 1, 2008, 0};
  gUTC = {0, 0, 8, 0, 10, 1, 2008, 0};
  VizoDate* e = New({});
  EXPECT_EQ(e->GetOffsetHours(), -3);
  N(e, "setFullYear", {I(2008), I(1), I(28)});
  N(e, "setHours", {I(22)});
  // 22 plus 3 is 25, hence hour 1 of the next day. That is 29 February because 2008 is a leap
  // year, and from the 29th the same carry gives 1 March.
  EXPECT_EQ(N(e, "getUTCHours"), 1);
  EXPECT_EQ(N(e, "getUTCDate"), 29);
  EXPECT_EQ(N(e, "getUTCMonth"), 1);
  N(e, "setDate", {I(29)});
  EXPECT_EQ(N(e, "getUTCDate"), 1);
  EXPECT_EQ(N(e, "getUTCMonth"), 2);
  N(e, "setFullYear", {I(2008), I(11), I(31)});
  EXPECT_EQ(N(e, "getUTCFullYear"), 2009);
  EXPECT_EQ(N(e, "getUTCMonth"), 0);
  EXPECT_EQ(Show(e), "Wed Dec 31 22:00:00 GMT-0300 2008");

  // Different days at creation: local 01:00 on the 15th, UTC 23:00 on the 14th.
  gLocal = {0, 0, 1, 0, 15, 5, 2008, 0};
  gUTC = {0, 0, 23, 0, 14, 5, 2008, 0};
  // The hours alone would give 1 - 23 = -22; the later local day adds 24, which makes 2. In the
  // opposite case 19 - 0 loses 24 and gives -5.
  EXPECT_EQ(New({})->GetOffsetHours(), 2);
  gLocal = {0, 0, 19, 0, 14, 5, 2008, 0};
  gUTC = {0, 0, 0, 0, 15, 5, 2008, 0};
  VizoDate* f = New({});
  EXPECT_EQ(f->GetOffsetHours(), -5);
  // The minutes carry no sign: five hours behind gives 300, just as two hours ahead gave 120.
  EXPECT_EQ(N(f, "getTimezoneOffset"), 300);
}

TEST_F(DateTest, SettersStoreUnnormalisedFieldsAndTheTextStaysInItsTables) {
  VizoDate* d = New({});
  EXPECT_EQ(Invoke(d, "setMonth", {}), gpUndefinedValue);
  EXPECT_EQ(N(d, "getMonth"), 11);
  N(d, "setMonth", {I(13)});
  EXPECT_EQ(N(d, "getMonth"), 13);
  N(d, "setDate", {I(40)});
  // With a zero offset nothing is carried, so the day 40 reaches the UTC record unchanged.
  EXPECT_EQ(N(d, "getUTCDate"), 40);
  // Month 13 has the doomsday 14: (40 - 14) mod 7 + 2008's 5, mod 7, is 3.
  EXPECT_EQ(Show(d), "Wed ??? 40 20:42:43 GMT+0000 2008");
  N(d, "setMonth", {I(-20)});
  // A negative month has no weekday either, as getDayOfWeek answers -1 for it, so both names fall
  // back to question marks instead of indexing outside their tables.
  EXPECT_EQ(Show(d), "??? ??? 40 20:42:43 GMT+0000 2008");
  N(d, "setMinutes", {I(5)});
  N(d, "setSeconds", {I(6)});
  N(d, "setMilliseconds", {I(7)});
  EXPECT_EQ(N(d, "getUTCMinutes"), 5);
  EXPECT_EQ(N(d, "getUTCSeconds"), 6);
  EXPECT_EQ(N(d, "getUTCMilliseconds"), 7);
  // The UTC setters update the local record as well, which is why getDay and getUTCDay agree
  // below.
  N(d, "setUTCMonth", {I(3)});
  N(d, "setUTCDate", {I(9)});
  EXPECT_EQ(N(d, "getDay"), 3);  // 9 April 2008, five days after the doomsday Friday
  EXPECT_EQ(N(d, "getUTCDay"), 3);
  // A Date method on another kind of this-object reads no calendar.
  VizoObject* o = VizoObject::Create();
  EXPECT_EQ(Call(o, Get(d, "getDate"), {}), gpUndefinedValue);
  EXPECT_EQ(Call(o, Get(d, "setDate"), {I(3)}), gpUndefinedValue);
}

TEST_F(DateTest, TheConsoleClockGivesTheCalendarOfItsTicks) {
  // 2008-12-14 is 3270 days after 2000-01-01: 8 years with two leap days (2922)
  // and 348 days into 2008; 20:42:43 is 74563 seconds.
  VizoSysClock c = {};
  // Ticks are counted from the start of 2000, so the whole days and the seconds of the day are
  // added and converted together.
  VizoSysClockFromTicks(OSSecondsToTicks(3270LL * 86400 + 74563) + OSMillisecondsToTicks(250), &c);
  EXPECT_EQ(c.year, 2008);
  EXPECT_EQ(c.month, 11);
  EXPECT_EQ(c.day, 14);
  EXPECT_EQ(c.dayOfWeek, 0);
  EXPECT_EQ(c.hours, 20);
  EXPECT_EQ(c.minutes, 42);
  EXPECT_EQ(c.seconds, 43);
  EXPECT_EQ(c.milliseconds, 250);
  // Through the host slot: local and UTC agree, so the offset is 0.
  gVizoFuncs.pClock = VizoSysClockFromConsole;
  VizoDate* d = New({});
  EXPECT_EQ(d->GetOffsetHours(), 0);
  // This reads the real clock, so only a lower bound on the year can be expected.
  EXPECT_GE(d->GetLocal().year, 2000);
}

}  // namespace
