/*
 * Turns dates into day counts and back. Both directions rest on firstDayOfYear, which finds the
 * start of a year by arithmetic alone; the months are then walked one by one. Both clamp their
 * input first, so that extreme values give a far date and not an overflow.
 */
#include "script/values/calendar.h"

#include <algorithm>
#include <charconv>

namespace ruvi {
namespace {

constexpr int kMonthLengths[kMonthsPerYear] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kFebruary = 2;
constexpr int64_t kDaysPerYear = 365;
constexpr int64_t kDaysPerCycle = 146097;
constexpr int64_t kYearsPerCycle = 400;
constexpr int64_t kEpochDay = 719528;

// Far beyond any date that means something, and small enough that no sum or product here overflows.
constexpr int64_t kFieldLimit = int64_t{1} << 40;
// Keeps the product in val_SplitDayNumber within 64 bits: 2^52 * 400 is about 1.8e18.
constexpr int64_t kDayLimit = int64_t{1} << 52;

bool isLeapYear(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % kYearsPerCycle == 0); }

// For 1970 this is 719050 + 492 - 19 + 4 + 1 - 719528 = 0.
int64_t firstDayOfYear(int64_t year) {
  const int64_t before = year - 1;
  return kDaysPerYear * year + before / 4 - before / 100 + before / kYearsPerCycle + 1 - kEpochDay;
}

// A piece that is cut short counts as missing: "20245" has no month.
int64_t digitsAt(std::string_view text, size_t start, size_t length, int64_t fallback) {
  if (text.size() < start + length) return fallback;
  int64_t number = 0;
  std::from_chars(text.data() + start, text.data() + start + length, number);
  return number;
}

}  // namespace

int daysInMonth(int64_t year, int64_t month) {
  return kMonthLengths[month - 1] + (month == kFebruary && isLeapYear(year) ? 1 : 0);
}

int64_t val_DayNumber(int64_t year, int64_t month, int64_t day) {
  const int64_t monthIndex = std::clamp(month, -kFieldLimit, kFieldLimit) - 1;
  // A remainder that is never negative: month 0 has index -1, which becomes 11, and the year drops
  // by one to give December.
  const int64_t monthsBefore = (monthIndex % kMonthsPerYear + kMonthsPerYear) % kMonthsPerYear;
  year = std::clamp(year, -kFieldLimit, kFieldLimit) + (monthIndex - monthsBefore) / kMonthsPerYear;

  int64_t days = firstDayOfYear(year) + std::clamp(day, -kFieldLimit, kFieldLimit) - 1;
  for (int earlier = 1; earlier <= monthsBefore; ++earlier) days += daysInMonth(year, earlier);
  return days;
}

CalendarDate val_SplitDayNumber(int64_t dayNumber) {
  dayNumber = std::clamp(dayNumber, -kDayLimit, kDayLimit);
  // An estimate from the mean year length, which the two loops then correct.
  CalendarDate date{.year = (dayNumber + kEpochDay) * kYearsPerCycle / kDaysPerCycle};
  while (firstDayOfYear(date.year) > dayNumber) --date.year;
  while (firstDayOfYear(date.year + 1) <= dayNumber) ++date.year;

  date.day = dayNumber - firstDayOfYear(date.year) + 1;
  // Day 59 starts as day 60 of 1970; less 31 and 28 it is 1 March.
  while (date.month < kMonthsPerYear && date.day > daysInMonth(date.year, date.month)) {
    date.day -= daysInMonth(date.year, date.month++);
  }
  return date;
}

int64_t val_ParseDateDigits(std::string_view text) {
  return val_DayNumber(digitsAt(text, 0, 4, 0), digitsAt(text, 4, 2, 1), digitsAt(text, 6, 2, 1));
}

}  // namespace ruvi
