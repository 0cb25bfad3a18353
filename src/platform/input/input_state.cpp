/*
 * Keeps the event queue and the present state of pointer, buttons, modifiers and touches, all in
 * one static record. Posting an event updates that state at once, queues the event and feeds the
 * gesture recogniser, whose wanted results queue up behind it. Taking an event skips what is left
 * of flushed presses and redirects the mouse to a capturing window. Questions about pointer,
 * buttons and modifiers collect system events first, so their answers can be ahead of the events
 * still waiting in the queue.
 */
#include "platform/input/input_state.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <utility>

#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/input/gestures.h"
#include "platform/input/system_events.h"
#include "platform/system/user_defaults.h"
#include "platform/window/window.h"

namespace ruvi {
namespace {

struct InputState {
  std::deque<EventRecord> queue;
  // The mouse counts as a finger here, under its own touch id.
  std::set<TouchId> fingersDown;
  bool rightButtonDown = false;
  GfxPoint pointer;
  std::optional<GfxPoint> pointerOrigin;  // the corner of the window whose coordinates the pointer is in
  uint8_t modifiers = 0;
  MotionReading accelerometer;
  MotionReading gyroscope;
  std::vector<TouchRecord> touches;
  int32_t lastTouchSequence = 0;
  bool lastTouchMoved = false;  // moves in a row make one touch event
  // Also the filter for gestures: one without an entry here is never queued.
  std::map<EventType, int32_t> gestureHandlers;
  GestureRecogniser gestures;
  Window* capture = nullptr;
  // Presses that a flush dropped: their moves and lifts go too, whenever they come.
  std::set<TouchId> pressesFlushed;
  bool rightPressFlushed = false;
};

InputState state;

// Touch and mouse events set the pointer, its origin and the modifiers. Keys set the modifiers
// alone, and other events leave the state as it was.
void note(const EventRecord& event) {
  using enum EventType;
  switch (event.type) {
    case TouchBegan:
    case MouseDown:
    case DoubleClick: state.fingersDown.insert(event.touch); break;
    case TouchEnded:
    case MouseUp: state.fingersDown.erase(event.touch); break;
    case RightMouseDown:
    case RightDoubleClick:
    case RightMouseUp: state.rightButtonDown = event.type != RightMouseUp; break;
    case TouchMoved:
    case MouseMoved: break;
    case KeyDown:
    case KeyUp: state.modifiers = event.modifiers; return;
    default: return;
  }
  state.pointer = event.point;
  // The corner is kept as it is now, so the pointer's place on the desktop holds even if the
  // window moves afterwards.
  state.pointerOrigin = ui_WindowOrigin(event.window);
  state.modifiers = event.modifiers;
}

void queueWanted(const std::vector<EventRecord>& gestures) {
  for (const EventRecord& gesture : gestures) {
    if (state.gestureHandlers.contains(gesture.type)) state.queue.push_back(gesture);
  }
}

// Presses are left out, so a press keeps the window it was made in even during a capture.
bool followsThePointer(EventType type) {
  using enum EventType;
  return type == TouchMoved || type == TouchEnded || type == MouseMoved || type == MouseUp || type == RightMouseUp;
}

// A point over a window that the system names moves into the capturing window's coordinates.
void captureInto(EventRecord& event) {
  if (!state.capture || event.window == state.capture || event.touch != kMouseTouch || !followsThePointer(event.type)) {
    return;
  }
  if (event.window) {
    const GfxRect &from = event.window->frame(), &to = state.capture->frame();
    // With the event's window at (300, 100) and the capturing one at (250, 80), the point (10, 20)
    // becomes (60, 40). Without a window there is no corner to count from, and the point stays as
    // it is.
    event.point = {event.point.x + from.left - to.left, event.point.y + from.top - to.top};
  }
  event.window = state.capture;
}

// Consumes the mark of a flushed press at its lift.
bool isRestOfAFlushedPress(const EventRecord& event) {
  using enum EventType;
  switch (event.type) {
    // A move leaves the mark, since more may follow. The lift erases it, so that the next press
    // with the same id gets through.
    case TouchMoved: return state.pressesFlushed.contains(event.touch);
    case TouchEnded:
    case MouseUp: return state.pressesFlushed.erase(event.touch) > 0;
    case RightMouseUp: return std::exchange(state.rightPressFlushed, false);
    default: return false;
  }
}

const InputState& currentState() {
  collectSystemEvents(Collection::Recent);
  return state;
}

}  // namespace

void ui_PostEvent(EventRecord event) {
  // A time of 0 means that the sender gave none.
  if (event.time == 0) event.time = time_Milliseconds();
  note(event);
  state.queue.push_back(event);
  queueWanted(state.gestures.feed(event));
}

std::optional<EventRecord> ui_NextEvent() {
  if (state.queue.empty()) {
    collectSystemEvents(Collection::Recent);
    // A finger held still sends no events, so a tick with the present time lets its long press
    // come due.
    if (!state.fingersDown.empty()) queueWanted(state.gestures.feed({.time = time_Milliseconds()}));
  }
  // Loops because leftovers of flushed presses may stand before the next event to deliver.
  while (!state.queue.empty()) {
    EventRecord event = std::move(state.queue.front());
    state.queue.pop_front();
    if (isRestOfAFlushedPress(event)) continue;
    captureInto(event);
    return event;
  }
  return std::nullopt;
}

bool ui_HasPendingInput() {
  return std::ranges::any_of(currentState().queue, [](const EventRecord& event) {
    return event.type == EventType::TouchBegan || event.type == EventType::MouseDown ||
           event.type == EventType::KeyDown;
  });
}

// Drops waiting input and answers whether there was any. Window events, menu choices and the like
// stay in the queue.
bool ui_FlushInput() {
  using enum EventType;
  // Comes first, so that input which this brings into the queue is dropped as well.
  collectSystemEvents();
  const auto dropped = std::erase_if(state.queue, [](const EventRecord& event) {
    switch (event.type) {
      case TouchBegan:
      case MouseDown:
      // Marks the press, so that its lift is dropped too, be it further back in this queue or
      // still to come.
      case DoubleClick: state.pressesFlushed.insert(event.touch); return true;
      case RightMouseDown:
      case RightDoubleClick: state.rightPressFlushed = true; return true;
      case MouseMoved:
      case KeyDown:
      case KeyUp:
      case TextInput:
      case Wheel: return true;
      // A lift goes only if its press was flushed; one whose press was already delivered stays, or
      // the receiver would never see the button come up. The range takes in touch moves and all
      // gestures.
      default: return isRestOfAFlushedPress(event) || (event.type > TouchEnded && event.type <= Pinch);
    }
  });
  return dropped > 0;
}

void ui_ResetInput() { state = {}; }

void ui_DropEventsOf(const Window& window) {
  std::erase_if(state.queue, [&](const EventRecord& event) { return event.window == &window; });
  // The recogniser keeps whole events, and with them window pointers, so it starts over along with
  // the queue.
  state.gestures = {};
  if (state.capture == &window) ui_ReleaseMouse();
}

// The system already reports the pointer outside the window while a button is down, and a grab of our own could
// outlast a release that never reached us; so the capture only decides whose events these are.
Window* ui_CaptureMouse(Window* window) { return std::exchange(state.capture, window); }

void ui_ReleaseMouse() { ui_CaptureMouse(nullptr); }

bool ui_IsMouseDown() { return !currentState().fingersDown.empty(); }
bool ui_IsRightMouseDown() { return currentState().rightButtonDown; }
std::optional<GfxPoint> ui_WindowOrigin(const Window* window) {
  return window ? std::optional(window->frame().topLeft()) : std::nullopt;
}

// A point (5, 5) in a window at (100, 50) is (25, 15) in one at (80, 40). If either window is
// unknown, the point comes back unchanged.
GfxPoint ui_PointInWindow(GfxPoint point, std::optional<GfxPoint> origin, const Window* to) {
  return origin && to ? point + *origin - to->frame().topLeft() : point;
}

GfxPoint ui_GetMouseLoc(const Window* in) {
  const InputState& now = currentState();
  return ui_PointInWindow(now.pointer, now.pointerOrigin, in);
}

void ui_SetMouseLoc(GfxPoint point, const Window* in) {
  // Older movements are taken in first; collected later, they would overwrite the place set here.
  collectSystemEvents();
  state.pointer = point;
  state.pointerOrigin = ui_WindowOrigin(in);
}
uint8_t ui_GetModifiers() { return currentState().modifiers; }
MotionReading& sys_GetAccelerometerRecord() { return state.accelerometer; }
MotionReading& sys_GetGyroscopeRecord() { return state.gyroscope; }

std::vector<TouchRecord>& touch_List() { return state.touches; }

// Any record with the same id goes first, so an id is in the list once. Numbers run on while
// touches remain and start at 1 again when the list is empty: with 1 and 2 down and 1 lifted, the
// next is 3. The reference holds until the list next changes.
TouchRecord& touch_Add(GfxPoint point, TouchId touch, int32_t channel) {
  touch_Remove(touch);
  state.lastTouchSequence = state.touches.empty() ? 1 : state.lastTouchSequence + 1;
  return state.touches.emplace_back(TouchRecord{point, touch, state.lastTouchSequence, channel});
}

void touch_Moved(TouchRecord& record, GfxPoint point) {
  // Only the first move of a series clears the marks, so fingers that move one after the other all
  // end up marked. Adding or removing a touch ends the series.
  if (!state.lastTouchMoved) std::ranges::for_each(state.touches, [](TouchRecord& other) { other.moved = false; });
  state.lastTouchMoved = true;
  record.point = point;
  record.phase = EventType::TouchMoved;
  record.moved = true;
}

// The pointer leads into the list, so adding or removing a touch can invalidate it.
TouchRecord* touch_Find(TouchId touch) {
  const auto found = std::ranges::find(state.touches, touch, &TouchRecord::touch);
  return found == state.touches.end() ? nullptr : &*found;
}

void touch_Remove(TouchId touch) {
  std::erase_if(state.touches, [&](const TouchRecord& record) { return record.touch == touch; });
  std::ranges::for_each(state.touches, [](TouchRecord& other) { other.moved = false; });
  state.lastTouchMoved = false;
}

void gesture_Register(EventType gesture, int32_t handlerSymbol) {
  // The first registration stands: emplace leaves an existing handler in place.
  state.gestureHandlers.emplace(gesture, handlerSymbol);
}

int32_t gesture_HandlerFor(EventType gesture) {
  const auto found = state.gestureHandlers.find(gesture);
  return found == state.gestureHandlers.end() ? 0 : found->second;
}

bool ui_OpenUrl(std::string_view url) {
  if (url.empty()) {
    logLine("handleOpenURL 1: NOURLFOUND");
    return false;
  }
  // Stored before the event is posted, so that whoever handles the event finds the URL there.
  defaults_Set(kOpenUrlDefaultsKey, url);
  ui_PostEvent({.type = EventType::OpenUrl, .text = std::string(url)});
  return true;
}

}  // namespace ruvi
