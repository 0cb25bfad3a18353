/*
 * Feeds made-up events and a stepped clock to the input layer, so that gestures, pointer capture
 * and timers are checked without a device or a real wait. The capture test works on input state
 * that outlives it, and therefore resets that state first. The last test stands apart from input
 * and walks shift registers through their whole period.
 */
#include <gtest/gtest.h>

#include "platform/base/clock.h"
#include "platform/input/gestures.h"
#include "platform/input/input_state.h"
#include "platform/system/random.h"
#include "platform/system/timer.h"
#include "platform/window/window.h"

namespace ruvi {
using enum EventType;

EventRecord finger(EventType type, int32_t x, int32_t y, uint32_t time, TouchId touch = 1) {
  return {.type = type, .point = {x, y}, .time = time, .touch = touch};
}

TEST(Gestures, AreRecognisedFromTouches) {
  const EventRecord down = finger(TouchBegan, 100, 100, 0);
  // Time counts as well as distance: 90 to the left in 200 ms is a swipe, but 90 down in 1500 ms
  // is nothing. Records with only a time let a resting finger become a long press, told once and
  // with no tap at the lift. A second finger going from 50 to 100 away pinches; one that stays 50
  // away but turns from beside to below rotates.
  const std::pair<std::vector<EventRecord>, std::vector<EventType>> cases[] = {
      {{down, finger(TouchEnded, 101, 100, 80), finger(TouchBegan, 99, 99, 200), finger(TouchEnded, 99, 99, 280)},
       {Tap, Tap, DoubleTap}},
      {{down, finger(TouchEnded, 10, 110, 200)}, {SwipeLeft}},
      {{down, finger(TouchEnded, 110, 190, 200)}, {SwipeDown}},
      {{down, finger(TouchEnded, 110, 190, 1500)}, {}},
      {{down, {.time = 2000}, {.time = 2100}, finger(TouchEnded, 100, 100, 2200)}, {LongPress}},
      {{down, finger(TouchBegan, 150, 100, 0, 2), finger(TouchMoved, 200, 100, 9, 2), finger(TouchEnded, 100, 100, 20)},
       {Pinch}},
      {{down, finger(TouchBegan, 150, 100, 0, 2), finger(TouchMoved, 100, 150, 9, 2)}, {Rotation}},
  };
  for (const auto& [events, expected] : cases) {
    GestureRecogniser recogniser;
    std::vector<EventType> found;
    for (const EventRecord& event : events) {
      for (const EventRecord& gesture : recogniser.feed(event)) found.push_back(gesture.type);
    }
    EXPECT_EQ(found, expected);
  }
}

TEST(PointerCapture, TakesThePointerIntoTheHoldingWindow) {
  ui_ResetInput();
  Window holder({100, 50, 300, 250}), other({0, 0, 640, 480});
  EXPECT_EQ(ui_CaptureMouse(&holder), nullptr);
  // Moves and lifts go to the holder with their point made relative to it: 120,60 in a window at
  // 0,0 is 20,10 in one at 100,50. A press, a key and a move of touch 7 stay as posted.
  const std::pair<EventRecord, EventRecord> cases[] = {
      {{TouchMoved, &other, {120, 60}}, {TouchMoved, &holder, {20, 10}}},
      {{TouchEnded, &other, {90, 40}}, {TouchEnded, &holder, {-10, -10}}},
      {{TouchEnded, &holder, {7, 8}}, {TouchEnded, &holder, {7, 8}}},
      {{TouchBegan, &other, {1, 2}}, {TouchBegan, &other, {1, 2}}},
      {finger(TouchMoved, 5, 6, 0, 7), finger(TouchMoved, 5, 6, 0, 7)},
      {{KeyDown, &other}, {KeyDown, &other}},
  };
  for (const auto& [posted, taken] : cases) {
    ui_PostEvent(posted);
    const auto event = ui_NextEvent();
    ASSERT_TRUE(event);
    EXPECT_EQ(std::tuple(event->type, event->window, event->point.x, event->point.y),
              std::tuple(taken.type, taken.window, taken.point.x, taken.point.y));
  }
  EXPECT_EQ(ui_CaptureMouse(&other), &holder);
  ui_ReleaseMouse();
  ui_PostEvent({TouchMoved, &other, {3, 4}});
  EXPECT_EQ(ui_NextEvent()->window, &other);
}

TEST(Timers, RepeatUntilTheirOwnActionEndsThem) {
  SteppedClock clock;
  std::vector<uint32_t> fired;
  std::optional<Timer> timer;
  timer.emplace(100, [&] {
    fired.push_back(time_Milliseconds() / 100);
    // This destroys the timer while its own action is still running, and the ticks that remain
    // must add no third entry.
    if (fired.size() == 2) timer.reset();
  });
  for (int tick = 0; tick < 30; ++tick, clock.advanceTicks()) time_RunTimers();
  EXPECT_EQ(fired, (std::vector<uint32_t>{1, 2}));
}

TEST(Lfsr, VisitsEveryNumberOnce) {
  for (int bits = 2; bits <= 22; ++bits) {
    Lfsr lfsr = num_LfsrInit(bits);
    // The count is the period only if the register starts at 1. A register never gets from there
    // to zero, so 3 bits can give at most 7 steps.
    uint32_t period = 1;
    while (lfsr.next() != 1) ++period;
    EXPECT_EQ(period, lfsr.mask) << bits;
  }
}

}  // namespace ruvi
