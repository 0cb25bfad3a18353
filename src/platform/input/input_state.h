// The queue of events for the engine, and what the events so far say about the pointer, the keys and the sensors.
#pragma once

#include <optional>
#include <vector>

#include "platform/input/event_record.h"

namespace ruvi {

// Queues an event as if it had come from the system: it updates the state below and feeds the gesture recognisers.
void ui_PostEvent(EventRecord event);
// Collects what the system has; then takes the oldest event.
std::optional<EventRecord> ui_NextEvent();
// Whether a press, of a key or the pointer, waits in the queue.
bool ui_HasPendingInput();
// Drops the clicks, keys, text, touches and gestures that wait, and answers whether there were any. The lift of a
// finger or button whose press has been taken stays, or it would be down for ever; the moves and the lift of a press
// that was dropped go as well, whenever they come.
bool ui_FlushInput();
// Forgets the queue, the touches, the gestures and the state.
void ui_ResetInput();
// Forgets the window's events, and its capture of the pointer.
void ui_DropEventsOf(const Window& window);

// While a window holds the mouse, the mouse's moves and releases are taken as its own, in its coordinates, over
// whichever window they happen; so a drag that begins in one window ends there. Fingers go where they touch. Answers
// the window that held it.
Window* ui_CaptureMouse(Window* window);
void ui_ReleaseMouse();

inline constexpr int kKeyCodeMouseButton = 0x80;

// These first collect what the system has, so that a script can wait for a change. No key is ever reported as down.
bool ui_IsMouseDown();
inline bool ui_IsKeyDown(int keyCode) { return keyCode == kKeyCodeMouseButton && ui_IsMouseDown(); }
bool ui_IsRightMouseDown();
// The pointer in the coordinates of the window `in`: the system reports it over the window it is over, which may be
// another one, and a point that came with no window is taken as it stands, as it is with no `in`.
GfxPoint ui_GetMouseLoc(const Window* in = nullptr);
// Where the pointer is taken to be until it next moves, in the coordinates of `in`; the pointer on the screen stays
// where it is.
void ui_SetMouseLoc(GfxPoint point, const Window* in = nullptr);
// Where the window's top left corner lies on the screen; none without a window.
std::optional<GfxPoint> ui_WindowOrigin(const Window* window);
// A point of the window whose corner lay at `origin`, in the coordinates of the window `to`; unchanged unless both
// are known. The corner is kept rather than the window, which may have gone since.
GfxPoint ui_PointInWindow(GfxPoint point, std::optional<GfxPoint> origin, const Window* to);
uint8_t ui_GetModifiers();

MotionReading& sys_GetAccelerometerRecord();
MotionReading& sys_GetGyroscopeRecord();

// One finger that is down. The player adds and removes the records as it delivers the touches.
struct TouchRecord {
  GfxPoint point;
  TouchId touch = 0;
  int32_t sequence = 0;
  int32_t channel = 0;  // the sprite on which the touch began
  EventType phase = EventType::TouchBegan;
  bool moved = false;
};

// The moved flags tell which touches moved in the last touch event. A touch that begins or ends is an event of its
// own, which clears them; moves that come in a row make one event. Ids count from 1 for a touch on an empty list.
std::vector<TouchRecord>& touch_List();
TouchRecord& touch_Add(GfxPoint point, TouchId touch, int32_t channel);
TouchRecord* touch_Find(TouchId touch);
void touch_Moved(TouchRecord& record, GfxPoint point);
void touch_Remove(TouchId touch);

// Turns the recogniser of a gesture on. The first handler registered for a gesture stays.
void gesture_Register(EventType gesture, int32_t handlerSymbol);
// Zero when there is none.
int32_t gesture_HandlerFor(EventType gesture);

// Stores the URL in the user defaults and posts it.
bool ui_OpenUrl(std::string_view url);

}  // namespace ruvi
