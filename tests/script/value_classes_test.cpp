/*
 * Checks the built-in value types, from rects and colours to dates, vectors, media and timeouts.
 * Most tests are tables of a script and the output it must print, where \" | \" parts the output
 * of one put from the next and \"error\" with a number stands for a script error. The calendar,
 * media and timeout tests call the C++ functions directly, as they need exact days, raw bytes or
 * control over due times.
 */
#include <chrono>

#include "script/collections/list.h"
#include "script/core/operators.h"
#include "script/values/calendar.h"
#include "script/values/media.h"
#include "script/values/timeout.h"
#include "script/values/upcalls.h"
#include "support/script_cases.h"

namespace ruvi {
namespace {

TEST(ValueClasses, RectsAndPoints) {
  // Sides keep fractions, but width comes out whole: 30 - 1.5 prints as 28. A union ignores a rect
  // with no width. Deleting from a rect moves the later sides up and fills with 0, so two
  // deletions turn (1, 1, 1, 7) into (1, 7, 0, 0). Mapping from a rect with no width gives 0
  // rather than an error, and results stop at 32767.
  expectOutputs({
      {"r = rect(10, 20, 30, 45); r.left = 1.5; put r, r.width, r.height, r.getPropAt(2)",
       "rect(1.5000, 20, 30, 45) 28 25 #top"},
      {"r = rect(0, 0, 10, 10); put r.offset(1, 2), r.inflate(1, 2)", "rect(1, 2, 11, 12) rect(-1, -2, 11, 12)"},
      {"r = rect(0, 0, 9, 9); put r.intersect(rect(20, 20, 30, 30)), r.union(rect(50, 50, 50, 60)), r.union(rect(5, 5, "
       "20, 7))",
       "rect(0, 0, 0, 0) rect(0, 0, 9, 9) rect(0, 0, 20, 9)"},
      {"put point(5, 5).inside(rect(0, 0, 5, 5)), point(0, 0).inside(rect(0, 0, 5, 5)), rect(point(1, 2), point(3, 4))",
       "0 1 rect(1, 2, 3, 4)"},
      {"put map(point(5, 5), rect(0, 0, 10, 10), rect(0, 0, 100, 50)), map(point(5, 5), rect(1, 0, 1, 1), rect(0, 0, "
       "9, 99999))",
       "point(50, 25) point(0, 32767)"},
      {"p = point(1, 2); p.add(3); p.deleteAll(); put p", "point(1, 2)"},
      {"r = rect(1, 1, 1, 7); r.deleteOne(1); r.deleteOne(1); put r.bottom, r.offset(0, 0); r.bottom = 5; put r",
       "0 rect(1, 7, 0, 0) | rect(1, 7, 0, 5)"},
      // A method read as a property is the method called: the list's own, not the language's max of one value.
      {"put rect(1, 2, 3, 4).count, point(1, 2).max, [3, 1].max, [#a: 5, #b: 2].min, [3, 1].getLast, [].max",
       "4 2 3 2 1 []"},
      // And so it is where the dot goes on to count, index or set what the method answers.
      {"x = [[1, 2], [3, 4, 5]]; x.getLast[1] = 9; put x.getLast[2], x.max.count, [#a: [7, 8]].getLast.count, x",
       "4 3 2 [[1, 2], [9, 4, 5]]"},
      {"put rect(0, 0, 1, 1).getaProp(#width)", "error 55"},
      {"put rect(0, 0, 1, 1).intersect(5)", "error 14"},
      {"put point(#a, 1)", "error 7"},
  });
}

TEST(ValueClasses, Colours) {
  // Sums are held within 0 to 255 (200 + 100 gives 255, 10 - 20 gives 0) and fractions are cut off
  // (4.5 gives 4). A palette index of 300 is held to 255 by color(), but one set through the
  // property wraps, so 257 becomes 1.
  expectOutputs({
      {R"(put rgb("#FF8000"), rgb("ff8000").hexString(), rgb("zz"), color(#paletteIndex, 300))",
       R"(rgb(255, 128, 0) "#FF8000" rgb(0, 0, 0) paletteIndex(255))"},
      {"put rgb(200, 100, 50) + rgb(100, 100, 100), rgb(10, 10, 10) - 20, 100 - rgb(10, 20, 130), rgb(9, 9, 9) * 0.5",
       "rgb(255, 200, 150) rgb(0, 0, 0) rgb(90, 80, 0) rgb(4, 4, 4)"},
      {"put rgb(1, 0, 0) = paletteIndex(1), rgb(1, 2, 3) = color(#rgb, 1, 2, 3), rgb(1, 2, 3) <> #a", "0 1 1"},
      {"c = rgb(1, 2, 3); c.green = 999; put c; c.paletteIndex = 257; put c, c.colorType",
       "rgb(1, 255, 3) | paletteIndex(1) #paletteIndex"},
      {"put rgb(1, 2, 3) / 0", "error 6"},
      {"put color(#rgb, 1)", "error 61"},
      {"put rgb(1, 2)", "error 23"},
  });
}

TEST(ValueClasses, Dates) {
  // Months and days out of range roll over when a date is made: month -12 of 2024 is December
  // 2022, and its day 0 is 30 November. Setting the month rolls over too, so 31 January becomes 3
  // March, but setting a day that the month lacks is an error. Equality ignores the seconds.
  expectOutputs({
      {"put date(2000, 3, 1) - date(2000, 2, 1), date(1900, 3, 1) - date(1900, 2, 1), 1 + date(2023, 12, 31)",
       "29 28 date(2024, 1, 1)"},
      {"put date(2024, 13, 1), date(2024, 0, 1), date(2024, -12, 0)",
       "date(2025, 1, 1) date(2023, 12, 1) date(2022, 11, 30)"},
      {R"(put date(20240315), date("2024"), integer(date("20240315")))", "date(2024, 3, 15) date(2024, 1, 1) 20240315"},
      {"d = date(2023, 1, 31); e = d.duplicate(); e.seconds = 5; put d = e; d.month = 2; put d, e < d",
       "1 | date(2023, 3, 3) 1"},
      {"d = date(2023, 2, 1); d.day = 29", "error 61"},
      {"put date(#a)", "error 10"},
  });
}

TEST(ValueClasses, CalendarAgreesWithTheStandardLibrary) {
  // Day 0 is 1 January 1970; the span runs from the year 1 into the 26th century, and both
  // directions of the conversion are checked.
  for (int day = -719000; day < 200000; day += 97) {
    const std::chrono::year_month_day civil{std::chrono::sys_days(std::chrono::days(day))};
    const CalendarDate expected{int(civil.year()), unsigned(civil.month()), unsigned(civil.day())};
    ASSERT_EQ(val_SplitDayNumber(day), expected) << day;
    ASSERT_EQ(val_DayNumber(expected.year, expected.month, expected.day), day);
  }
}

TEST(ValueClasses, Vectors) {
  // Equality allows a small difference, such as 1.00005 against 1. Normalizing a zero vector must
  // leave it zero: only x and y are set afterwards, so a z that was no longer 0 would spoil the
  // length of 5.
  expectOutputs({
      {"x = vector(1, 0, 0); y = vector(0, 1, 0); v = vector(1, 2, 3)\n"
       "put x.angleBetween(y), v.angleBetween(v), v.angleBetween(v * 1), x.cross(y), x * y",
       "90.0000 0.0000 0.0000 vector(0.0000, 0.0000, 1.0000) 0.0000"},
      {"v = vector(); v.normalize(); v[1] = 3; v.y = 4; put v.length, v.getNormalized(), v.distanceTo(vector(3, 4, 2))",
       "5.0000 vector(0.6000, 0.8000, 0.0000) 2.0000"},
      {"v = vector(1, 2, 3); put v = vector(1.00005, 2, 3), v < vector(1, 2, 4), v = #a, 2 - v",
       "1 1 0 vector(1.0000, 0.0000, -1.0000)"},
      {"put randomVector().magnitude, randomVector(0, 0.25, 0.5, 2) = vector(2, 0, 0)", "1.0000 1"},
      {"put 1 / vector(1, 2, 3)", "error 6"},
      {"put vector(1, 2, #a)", "error 8"},
  });
}

TEST(ValueClasses, MediaCompareAfterTheirHeaders) {
  ScriptRunner runner;
  const auto mediaMarkedAt = [](size_t index) {
    Bytes data(50);
    data[index] = 0x80;
    return val_MakeMediaObject(makeRef<MemHandle>(data));
  };
  // Differences at bytes 0 and 39 don't count, while one at byte 40 does: comparison begins after
  // the first 40 bytes.
  EXPECT_EQ(zvq_Operate(runner.vm(), Opcode::Eq, mediaMarkedAt(0), mediaMarkedAt(39)).integer(), 1);
  EXPECT_EQ(zvq_Operate(runner.vm(), Opcode::Compare, mediaMarkedAt(40), mediaMarkedAt(0)).integer(), -1);
}

TEST(ValueClasses, TimeoutsFireFromTheLastAndMayLeaveTheList) {
  ScriptRunner runner;
  VmContext& vm = runner.vm();
  const auto script =
      runner.compile("on timeout timeouts, t\n put t.name\n if t.name = \"c\" then timeouts.deleteOne(t)\nend");
  const ScriptValue list = val_NewList(vm);
  ListObject& timeouts = *val_AsList(list);
  const auto add = [&](const char* name, int32_t period, int32_t dueIn) {
    const auto timeout = makeRef<TimeoutObject>(vm, name);
    timeout->period = period;
    timeout->nextTime = vm_Milliseconds(vm) + dueIn;
    // The target is the list itself, so the script can delete a timeout from the very list that
    // tmo_FireDue is going through.
    timeout->target = list;
    val_ListAppend(timeouts, timeout);
    return timeout;
  };
  const auto kept = add("a", 900000, 0);
  kept->persistent = 1;
  add("stopped", 0, 0);
  add("c", 900000, -5);
  add("later", 900000, 900000);

  tmo_FireDue(vm, timeouts);
  // The second pass must print nothing: \"c\" has left the list and the next time of \"a\" has
  // moved on by its period. \"stopped\" is due as well, but a period of 0 keeps it from firing.
  tmo_FireDue(vm, timeouts);
  EXPECT_EQ(runner.takeOutput(), "\"c\"\n\"a\"");
  tmo_ForgetTransient(vm, timeouts);
  ASSERT_EQ(timeouts.elements.size(), 1u);
  EXPECT_TRUE(timeouts.elements[0].identical(kept));
}

}  // namespace
}  // namespace ruvi
