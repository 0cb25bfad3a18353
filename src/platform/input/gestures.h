// Recognises taps, swipes, long presses, rotations and pinches in the stream of touches.
#pragma once

#include <optional>
#include <vector>

#include "platform/input/event_record.h"

namespace ruvi {

class GestureRecogniser {
 public:
  // Answers the gestures that this event completes or continues. A tick lets time pass for a long press.
  std::vector<EventRecord> feed(const EventRecord& event);

 private:
  struct Finger {
    EventRecord first;
    GfxPoint now;
  };

  void began(const EventRecord& event);
  void moved(const EventRecord& event);
  void ended(const EventRecord& event);
  void held(uint32_t time);
  void report(EventType type, EventRecord at, double value = 0);

  std::vector<Finger> fingers_;
  bool spent_ = false;    // this contact can no longer be a gesture of one finger
  bool strayed_ = false;  // the finger left the place where it came down
  GfxPoint firstSpan_;    // from the first finger to the second, when that came down
  std::optional<EventRecord> lastTap_;
  std::vector<EventRecord> found_;
};

}  // namespace ruvi
