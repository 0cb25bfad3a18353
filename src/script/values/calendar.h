// The proleptic Gregorian calendar as script dates count it: day 0 is 1970-01-01.
#pragma once

#include <cstdint>
#include <string_view>

namespace ruvi {

constexpr int kMonthsPerYear = 12;
constexpr int64_t kSecondsPerDay = 86400;

struct CalendarDate {
  int64_t year = 0;
  int64_t month = 1;
  int64_t day = 1;

  bool operator==(const CalendarDate&) const = default;
};

// `month` is 1 to 12.
int daysInMonth(int64_t year, int64_t month);

// Months outside 1..12 roll into other years, and days outside the month into other months.
int64_t val_DayNumber(int64_t year, int64_t month, int64_t day);
CalendarDate val_SplitDayNumber(int64_t dayNumber);

// The day number of "YYYYMMDD". A missing month or day is 1, a missing year 0.
int64_t val_ParseDateDigits(std::string_view text);

}  // namespace ruvi
