/*
 * Implements the date value of scripts, a DateObject around a day number and the seconds within
 * that day. Year, month and day are not stored: getters split the day number, and setters split
 * it, replace one part and join the parts again. Arithmetic and comparison work on the day number
 * itself. bi_DateFromArgs makes dates from the clock, from digits or from three numbers.
 */
#include "script/values/date.h"

#include <ctime>
#include <string>

#include "script/collections/compare.h"
#include "script/streams/value_writer.h"
#include "script/values/calendar.h"
#include "script/values/class_support.h"

namespace ruvi {
namespace {

constexpr int kDateFormat = 2259;

class DateObject final : public ValueObject {
 public:
  explicit DateObject(DateRecord record) : date(record) {}

  Symbol ilk(VmContext&) const override { return sym::date; }
  bool handleMessage(ScriptCall& call) override;
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override;
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override;
  std::optional<ScriptValue> applyOperator(VmContext& vm, Opcode op, const ScriptValue& left,
                                           const ScriptValue& right) override;
  std::optional<int64_t> toInteger(VmContext& vm) const override;
  void writeText(VmContext& vm, std::string& out) const override;
  StreamOutcome writeToStream(ValueStreamContext& writer) override;

  DateRecord date;
};

using DateField = int64_t CalendarDate::*;

template <DateField field>
ScriptValue getField(VmContext&, DateRecord& date) {
  return val_SplitDayNumber(date.day).*field;
}

// An empty number, from a value that failed its check, leaves the date alone. Otherwise the parts
// are joined by val_DayNumber, which rolls a day the new month lacks into the next one: 31 January
// 2023 with month 2 becomes 3 March. The seconds are untouched.
void setField(DateRecord& date, DateField field, std::optional<int64_t> number) {
  if (!number) return;
  CalendarDate parts = val_SplitDayNumber(date.day);
  parts.*field = *number;
  date.day = val_DayNumber(parts.year, parts.month, parts.day);
}

// The year has no range check here; val_DayNumber clamps extreme values.
void setYear(VmContext& vm, DateRecord& date, const ScriptValue& value) {
  setField(date, &CalendarDate::year, val_ToIntegerOrError(vm, value));
}

void setMonth(VmContext& vm, DateRecord& date, const ScriptValue& value) {
  setField(date, &CalendarDate::month, integerInRange(vm, value, 1, kMonthsPerYear));
}

void setDay(VmContext& vm, DateRecord& date, const ScriptValue& value) {
  const CalendarDate parts = val_SplitDayNumber(date.day);
  // The upper bound is the length of the date's present month, so 31 is refused in April. A script
  // that changes both month and day must therefore mind the order.
  setField(date, &CalendarDate::day, integerInRange(vm, value, 1, daysInMonth(parts.year, parts.month)));
}

ScriptValue getSeconds(VmContext&, DateRecord& date) { return date.seconds; }

void setSeconds(VmContext& vm, DateRecord& date, const ScriptValue& value) {
  // Accepts 0 to 86399. On failure the old seconds are written back, so nothing changes.
  date.seconds = integerInRange(vm, value, 0, kSecondsPerDay - 1).value_or(date.seconds);
}

constexpr PropertyRow<DateRecord> kDateProperties[] = {
    {sym::year, getField<&CalendarDate::year>, setYear},
    {sym::month, getField<&CalendarDate::month>, setMonth},
    {sym::day, getField<&CalendarDate::day>, setDay},
    {sym::seconds, getSeconds, setSeconds},
};

int64_t wrappingSum(int64_t a, Opcode op, int64_t b) {
  // Added as unsigned numbers because signed overflow is undefined, while unsigned sums wrap.
  return static_cast<int64_t>(op == Opcode::Add ? uint64_t(a) + uint64_t(b) : uint64_t(a) - uint64_t(b));
}

OperatorResult val_DateCompare(int64_t left, Opcode op, int64_t right) {
  // Date minus date is a plain count of days: 1 March 2023 less 1 February 2023 is 28. The seconds
  // take no part here or in the comparisons, so two times on one day are equal.
  if (op == Opcode::Sub) return wrappingSum(left, op, right);
  return isComparison(op) ? OperatorResult(comparisonResult(op, threeWay(left, right))) : std::nullopt;
}

bool DateObject::handleMessage(ScriptCall& call) {
  if (call.message == sym::ilk) return call.answer(bi_Ilk(call));
  // The copy is a new object, so setting a property on it does not touch this one.
  return call.message == sym::duplicate && call.count() == 1 && call.answer(val_NewDateObject(date));
}

bool DateObject::getProperty(VmContext& vm, Symbol name, ScriptValue& out) {
  return readProperty(kDateProperties, date, vm, name, out);
}

bool DateObject::setProperty(VmContext& vm, Symbol name, const ScriptValue& value) {
  return writeProperty(kDateProperties, date, vm, name, value);
}

OperatorResult DateObject::applyOperator(VmContext& vm, Opcode op, const ScriptValue& left, const ScriptValue& right) {
  const auto a = val_ToDateRecord(left), b = val_ToDateRecord(right);
  if (a && b) return val_DateCompare(a->day, op, b->day);
  // With only one date among the operands, the other is taken as a number of days. A value that
  // gives no integer is simply unequal to the date.
  const auto days = val_ToInteger(vm, a ? right : left);
  if (!days) return unrelatedResult(op);
  if (op != Opcode::Add && op != Opcode::Sub) return std::nullopt;
  // Moves by whole days and keeps the time of day.
  return val_NewDateObject({wrappingSum(date.day, op, *days), date.seconds});
}

// The digits YYYYMMDD.
std::optional<int64_t> DateObject::toInteger(VmContext&) const {
  const CalendarDate parts = val_SplitDayNumber(date.day);
  // 5 March 2024 gives (2024 * 100 + 3) * 100 + 5 = 20240305. Years 1000 to 9999 fill the eight
  // digits that val_ParseDateDigits reads by position.
  return (parts.year * 100 + parts.month) * 100 + parts.day;
}

void DateObject::writeText(VmContext& vm, std::string& out) const {
  const CalendarDate parts = val_SplitDayNumber(date.day);
  appendResourceText(vm, out, kDateFormat, parts.year, parts.month, parts.day);
}

StreamOutcome DateObject::writeToStream(ValueStreamContext& writer) {
  // The stream holds the day number and seconds as they are, not the calendar fields.
  return outcomeOf(writer.writeIntegerRecord(*this, StreamObjectType::Date, {date.day, date.seconds}));
}

DateRecord localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The offset is added before dividing so that days change at local midnight. 23:00 UTC on day 0
  // is 82800; two hours east it is 90000, which gives day 1 and 3600 seconds.
  const int64_t seconds = now + local.tm_gmtoff;
  return {seconds / kSecondsPerDay, seconds % kSecondsPerDay};
}

ScriptValue dateFromDigits(ScriptCall& call) {
  const ScriptValue& given = call[1];
  // An integer is first written out as decimal text, so 20240305 and "20240305" are read by the
  // same rules.
  if (given.isInteger()) return val_NewDateObject({val_ParseDateDigits(std::to_string(given.integer()))});
  if (given.isString()) return val_NewDateObject({val_ParseDateDigits(given.text())});
  return call.fail(ScriptError::StringExpected, given);
}

}  // namespace

ScriptValue val_NewDateObject(DateRecord date) { return makeRef<DateObject>(date); }

std::optional<DateRecord> val_ToDateRecord(const ScriptValue& value) {
  const auto* object = value.as<DateObject>();
  return object ? std::optional(object->date) : std::nullopt;
}

ScriptValue bi_DateFromArgs(ScriptCall& call) {
  // The argument count picks the form: none for the present local time, one for digits, three for
  // year, month and day.
  if (call.count() == 0) return val_NewDateObject(localNow());
  if (call.count() == 1) return dateFromDigits(call);
  if (call.count() != 3) return call.fail(ScriptError::WrongArgumentCount);
  const int64_t year = call.integer(1), month = call.integer(2), day = call.integer(3);
  // Month and day are not limited to the calendar: 2024, 14, 1 gives 1 February 2025.
  return val_NewDateObject({val_DayNumber(year, month, day)});
}

}  // namespace ruvi
