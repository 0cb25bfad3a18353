// The record in which every platform event reaches the engine.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/geometry.h"

namespace ruvi {

class Window;

enum class EventType : int32_t {
  Tick = 0,
  MouseUp = 1,
  MouseDown = 2,
  DoubleClick = 3,
  RightMouseUp = 5,
  RightMouseDown = 6,
  RightDoubleClick = 7,
  MouseMoved = 9,
  KeyDown = 10,
  KeyUp = 11,
  WindowOpen = 12,
  WindowClose = 13,
  WindowMove = 14,
  WindowResize = 15,
  WindowZoomIn = 16,
  WindowZoomOut = 17,
  WindowActivate = 19,
  WindowRefresh = 22,
  Activate = 23,
  MenuChoice = 24,
  TextInput = 30,
  WindowHidden = 35,
  WindowReveal = 36,
  WindowCollapse = 37,
  Accelerometer = 38,
  Gyroscope = 39,
  TouchEnded = 40,
  TouchBegan = 41,
  TouchMoved = 42,
  DoubleTap = 43,
  Tap = 44,
  SwipeLeft = 45,
  SwipeRight = 46,
  SwipeUp = 47,
  SwipeDown = 48,
  LongPress = 49,
  Rotation = 50,
  Pinch = 51,
  OpenUrl = 52,
  Wheel = 53,  // `value` notches, above 0 away from the user; `point` is the pointer's
};

// Bits of `EventRecord::modifiers`. The Ctrl key is both control and command. A sprite actor takes the option bit
// as its own bit 2, which moves an edited text's caret by words.
inline constexpr uint8_t kModifierShift = 0x1;
inline constexpr uint8_t kModifierControl = 0x4;
inline constexpr uint8_t kModifierOption = 0x8;
inline constexpr uint8_t kModifierCommand = 0x10;

// The key codes that the engine itself looks at; scripts see those of all keys.
inline constexpr uint8_t kKeyReturn = 36;
inline constexpr uint8_t kKeyPeriod = 47;
inline constexpr uint8_t kKeyTab = 48;
inline constexpr uint8_t kKeyBackspace = 51;
inline constexpr uint8_t kKeyEscape = 53;
inline constexpr uint8_t kKeyEnter = 76;
inline constexpr uint8_t kKeyHome = 115;
inline constexpr uint8_t kKeyPageUp = 116;
inline constexpr uint8_t kKeyForwardDelete = 117;
inline constexpr uint8_t kKeyEnd = 119;
inline constexpr uint8_t kKeyPageDown = 121;
inline constexpr uint8_t kKeyLeft = 123;
inline constexpr uint8_t kKeyRight = 124;
inline constexpr uint8_t kKeyDown = 125;
inline constexpr uint8_t kKeyUp = 126;
inline constexpr uint8_t kKeySynthetic = 127;  // a character that no key of its own typed

struct MotionReading {
  double x = 0;
  double y = 0;
  double z = 0;
};

// Tells the fingers apart. The mouse is one of them.
using TouchId = int64_t;
inline constexpr TouchId kMouseTouch = -1;

struct EventRecord {
  EventType type = EventType::Tick;
  Window* window = nullptr;  // null stands for the stage's
  GfxPoint point;            // in the window; for a resize, the new size
  uint32_t time = 0;         // milliseconds
  uint8_t modifiers = 0;
  uint8_t keyCode = 0;
  uint32_t character = 0;  // packed UTF-8
  TouchId touch = kMouseTouch;
  bool doubleClick = false;  // of the mouse's press as a touch: it makes a double click with the one before
  bool active = false;       // of an activation
  bool composing = false;    // of text input: the text is not final yet
  double value = 0;          // a long press's seconds, a rotation's radians, a pinch's scale; a menu choice
  MotionReading motion;
  std::string text;  // of text input, or the opened URL
};

}  // namespace ruvi
