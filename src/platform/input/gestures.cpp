/*
 * Follows the fingers that are down and turns their touches into gestures. Each event first lets
 * time pass for a long press, then updates the fingers, and whatever was reported on the way is
 * handed back. Taps and swipes are decided when a lone finger lifts, rotations and pinches at each
 * move of two fingers. A contact that had a second finger or became a long press is spent, and
 * gives no tap or swipe.
 */
#include "platform/input/gestures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace ruvi {
namespace {

constexpr double kStrayDistance = 10;
constexpr double kDoubleTapDistance = 40;
constexpr double kSwipeDistance = 50;
constexpr uint32_t kTapMilliseconds = 500;
constexpr uint32_t kDoubleTapMilliseconds = 350;
constexpr uint32_t kSwipeMilliseconds = 750;
constexpr uint32_t kLongPressMilliseconds = 2000;

double lengthOf(GfxPoint span) { return std::hypot(span.x, span.y); }
double angleOf(GfxPoint span) { return std::atan2(span.y, span.x); }

// Points grow downwards, so a negative y is up. An exact diagonal counts as vertical: (50, 50) is
// a swipe down.
EventType swipeAlong(GfxPoint way) {
  if (std::fabs(way.x) > std::fabs(way.y)) return way.x < 0 ? EventType::SwipeLeft : EventType::SwipeRight;
  return way.y < 0 ? EventType::SwipeUp : EventType::SwipeDown;
}

}  // namespace

std::vector<EventRecord> GestureRecogniser::feed(const EventRecord& event) {
  // Comes before the event itself, so that a lift after two seconds gives a long press and no
  // longer counts as a tap.
  held(event.time);
  if (event.type == EventType::TouchBegan) began(event);
  if (event.type == EventType::TouchMoved) moved(event);
  if (event.type == EventType::TouchEnded) ended(event);
  return std::exchange(found_, {});
}

void GestureRecogniser::began(const EventRecord& event) {
  // A touch that begins again without having ended replaces its old finger.
  std::erase_if(fingers_, [&](const Finger& finger) { return finger.first.touch == event.touch; });
  fingers_.push_back({event, event.point});
  spent_ = fingers_.size() > 1;
  strayed_ = false;
  if (spent_) firstSpan_ = fingers_[1].now - fingers_[0].now;
}

void GestureRecogniser::moved(const EventRecord& event) {
  for (Finger& finger : fingers_) {
    if (finger.first.touch != event.touch) continue;
    finger.now = event.point;
    // Stays set for the contact: a finger that wanders off and returns makes no tap.
    strayed_ |= lengthOf(finger.now - finger.first.point) > kStrayDistance;
  }
  // Two fingers that came down on one spot have no angle to turn from, and the scale would divide
  // by zero.
  if (fingers_.size() != 2 || firstSpan_ == GfxPoint{}) return;
  const GfxPoint span = fingers_[1].now - fingers_[0].now;
  // Takes the short way round: from 3.0 to -3.0 radians is a turn of about 0.28, not -6. Turn and
  // scale count from when the second finger came down, not from the last move.
  const double turn = std::remainder(angleOf(span) - angleOf(firstSpan_), 2 * std::numbers::pi);
  const double scale = lengthOf(span) / lengthOf(firstSpan_);
  if (turn != 0) report(EventType::Rotation, event, turn);
  if (scale != 1) report(EventType::Pinch, event, scale);
}

void GestureRecogniser::ended(const EventRecord& event) {
  const auto finger = std::ranges::find(fingers_, event.touch, [](const Finger& f) { return f.first.touch; });
  if (finger == fingers_.end()) return;
  const GfxPoint way = event.point - finger->first.point;
  const uint32_t duration = event.time - finger->first.time;
  fingers_.erase(finger);
  if (spent_) return;

  if (lengthOf(way) >= kSwipeDistance && duration <= kSwipeMilliseconds) report(swipeAlong(way), event);
  if (strayed_ || lengthOf(way) > kStrayDistance || duration > kTapMilliseconds) return;
  report(EventType::Tap, event);
  // The pause runs from the last tap's lift to this one's press: lifted at 1000, pressed at 1300
  // and lifted at 1400 gives 300, which is in time.
  const bool second = lastTap_ && event.time - duration - lastTap_->time <= kDoubleTapMilliseconds &&
                      lengthOf(event.point - lastTap_->point) <= kDoubleTapDistance;
  if (second) report(EventType::DoubleTap, event);
  // A double tap uses up both taps, so a third one starts afresh.
  lastTap_ = second ? std::nullopt : std::optional(event);
}

void GestureRecogniser::held(uint32_t time) {
  if (fingers_.size() != 1 || spent_ || strayed_) return;
  // Signed, so that a time slightly before the press comes out negative rather than huge;
  // std::cmp_less then compares it with the unsigned limit by value.
  const auto duration = static_cast<int32_t>(time - fingers_[0].first.time);
  if (std::cmp_less(duration, kLongPressMilliseconds)) return;
  report(EventType::LongPress, fingers_[0].first, duration / 1000.0);
  spent_ = true;
}

void GestureRecogniser::report(EventType type, EventRecord at, double value) {
  at.type = type;
  at.value = value;
  found_.push_back(std::move(at));
}

}  // namespace ruvi
