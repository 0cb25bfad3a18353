#include "platform/input/system_events.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <utility>

#include "platform/files/path_ref.h"
#include "platform/input/input_state.h"
#include "platform/text/text.h"
#include "platform/window/display.h"
#include "platform/window/window.h"

namespace ruvi {
namespace {

struct KeyRow {
  SDL_Scancode scancode;
  uint8_t keyCode;
  uint8_t controlCharacter = 0;
};

constexpr KeyRow kKeys[] = {{SDL_SCANCODE_A, 0},
                            {SDL_SCANCODE_S, 1},
                            {SDL_SCANCODE_D, 2},
                            {SDL_SCANCODE_F, 3},
                            {SDL_SCANCODE_H, 4},
                            {SDL_SCANCODE_G, 5},
                            {SDL_SCANCODE_Z, 6},
                            {SDL_SCANCODE_X, 7},
                            {SDL_SCANCODE_C, 8},
                            {SDL_SCANCODE_V, 9},
                            {SDL_SCANCODE_B, 11},
                            {SDL_SCANCODE_Q, 12},
                            {SDL_SCANCODE_W, 13},
                            {SDL_SCANCODE_E, 14},
                            {SDL_SCANCODE_R, 15},
                            {SDL_SCANCODE_Y, 16},
                            {SDL_SCANCODE_T, 17},
                            {SDL_SCANCODE_1, 18},
                            {SDL_SCANCODE_2, 19},
                            {SDL_SCANCODE_3, 20},
                            {SDL_SCANCODE_4, 21},
                            {SDL_SCANCODE_6, 22},
                            {SDL_SCANCODE_5, 23},
                            {SDL_SCANCODE_EQUALS, 24},
                            {SDL_SCANCODE_9, 25},
                            {SDL_SCANCODE_7, 26},
                            {SDL_SCANCODE_MINUS, 27},
                            {SDL_SCANCODE_8, 28},
                            {SDL_SCANCODE_0, 29},
                            {SDL_SCANCODE_RIGHTBRACKET, 30},
                            {SDL_SCANCODE_O, 31},
                            {SDL_SCANCODE_U, 32},
                            {SDL_SCANCODE_LEFTBRACKET, 33},
                            {SDL_SCANCODE_I, 34},
                            {SDL_SCANCODE_P, 35},
                            {SDL_SCANCODE_RETURN, kKeyReturn, 13},
                            {SDL_SCANCODE_L, 37},
                            {SDL_SCANCODE_J, 38},
                            {SDL_SCANCODE_APOSTROPHE, 39},
                            {SDL_SCANCODE_K, 40},
                            {SDL_SCANCODE_SEMICOLON, 41},
                            {SDL_SCANCODE_BACKSLASH, 42},
                            {SDL_SCANCODE_COMMA, 43},
                            {SDL_SCANCODE_SLASH, 44},
                            {SDL_SCANCODE_N, 45},
                            {SDL_SCANCODE_M, 46},
                            {SDL_SCANCODE_PERIOD, kKeyPeriod},
                            {SDL_SCANCODE_TAB, kKeyTab, 9},
                            {SDL_SCANCODE_SPACE, 49},
                            {SDL_SCANCODE_GRAVE, 50},
                            {SDL_SCANCODE_BACKSPACE, kKeyBackspace, 8},
                            {SDL_SCANCODE_ESCAPE, kKeyEscape, 27},
                            {SDL_SCANCODE_KP_PERIOD, 65},
                            {SDL_SCANCODE_KP_MULTIPLY, 67},
                            {SDL_SCANCODE_KP_PLUS, 69},
                            {SDL_SCANCODE_KP_DIVIDE, 75},
                            {SDL_SCANCODE_KP_ENTER, kKeyEnter, 3},
                            {SDL_SCANCODE_KP_MINUS, 78},
                            {SDL_SCANCODE_KP_EQUALS, 81},
                            {SDL_SCANCODE_KP_0, 82},
                            {SDL_SCANCODE_KP_1, 83},
                            {SDL_SCANCODE_KP_2, 84},
                            {SDL_SCANCODE_KP_3, 85},
                            {SDL_SCANCODE_KP_4, 86},
                            {SDL_SCANCODE_KP_5, 87},
                            {SDL_SCANCODE_KP_6, 88},
                            {SDL_SCANCODE_KP_7, 89},
                            {SDL_SCANCODE_KP_8, 91},
                            {SDL_SCANCODE_KP_9, 92},
                            {SDL_SCANCODE_F5, 96},
                            {SDL_SCANCODE_F6, 97},
                            {SDL_SCANCODE_F7, 98},
                            {SDL_SCANCODE_F3, 99},
                            {SDL_SCANCODE_F8, 100},
                            {SDL_SCANCODE_F9, 101},
                            {SDL_SCANCODE_F11, 103},
                            {SDL_SCANCODE_F10, 109},
                            {SDL_SCANCODE_F12, 111},
                            {SDL_SCANCODE_INSERT, 114, 5},
                            {SDL_SCANCODE_HOME, kKeyHome, 1},
                            {SDL_SCANCODE_PAGEUP, kKeyPageUp, 11},
                            {SDL_SCANCODE_DELETE, kKeyForwardDelete, 127},
                            {SDL_SCANCODE_F4, 118},
                            {SDL_SCANCODE_END, kKeyEnd, 4},
                            {SDL_SCANCODE_F2, 120},
                            {SDL_SCANCODE_PAGEDOWN, kKeyPageDown, 12},
                            {SDL_SCANCODE_F1, 122},
                            {SDL_SCANCODE_LEFT, kKeyLeft, 28},
                            {SDL_SCANCODE_RIGHT, kKeyRight, 29},
                            {SDL_SCANCODE_DOWN, kKeyDown, 31},
                            {SDL_SCANCODE_UP, kKeyUp, 30}};

// What each key that is down typed, for its key-up.
std::map<SDL_Scancode, uint32_t> typedBy;
// The modifier keys as of the event being translated; SDL's own state is that of the newest one.
uint16_t held = KMOD_NONE;

EventRecord recordOf(EventType type, uint32_t windowId, GfxPoint point = {}) {
  const uint8_t modifiers = (held & KMOD_SHIFT ? kModifierShift : 0) | (held & KMOD_LALT ? kModifierOption : 0) |
                            (held & KMOD_CTRL ? kModifierControl | kModifierCommand : 0);
  return {.type = type, .window = Window::withSystemId(windowId), .point = point, .modifiers = modifiers};
}

// SDL reports the text of a key in the event after it.
uint32_t takeTypedCharacter() {
  SDL_Event next;
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_TEXTINPUT) != 1 || next.type != SDL_TEXTINPUT ||
      txt_CountChars(next.text.text) != 1) {
    return 0;
  }
  SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
  return txt_PackChar(next.text.text);
}

void onKey(const SDL_KeyboardEvent& key) {
  const bool down = key.type == SDL_KEYDOWN;
  held = key.keysym.mod;
  EventRecord event = recordOf(down ? EventType::KeyDown : EventType::KeyUp, key.windowID);
  const auto row = std::ranges::find(kKeys, key.keysym.scancode, &KeyRow::scancode);
  const bool known = row != std::end(kKeys);
  uint32_t& typed = typedBy[key.keysym.scancode];
  if (down) {
    typed = known && row->controlCharacter ? row->controlCharacter : takeTypedCharacter();
    if (!typed && (key.keysym.mod & KMOD_CTRL) && key.keysym.sym < SDLK_DELETE) typed = key.keysym.sym;
  }
  event.keyCode = known ? row->keyCode : kKeySynthetic;
  event.character = typed;
  if (known || typed) return ui_PostEvent(event);
  // A modifier key alone is no key event, but scripts can ask for it: a move of the pointer where it lies stands for
  // it, in the window that the pointer is over, or, over none, in the window that has the keys, which sees it outside.
  // A move in the window with the keys while the pointer lies on another would take the pointer from that window.
  SDL_Window* under = SDL_GetMouseFocus();
  EventRecord moved = recordOf(EventType::MouseMoved, under ? SDL_GetWindowID(under) : 0);
  if (!moved.window) moved = recordOf(EventType::MouseMoved, key.windowID);
  moved.point = ui_GetMouseLoc(moved.window);
  ui_PostEvent(moved);
}

void onText(uint32_t windowId, std::string_view text, bool composing) {
  static bool wasComposing = false;
  EventRecord event = recordOf(EventType::TextInput, windowId);
  if (std::exchange(wasComposing, composing && !text.empty()) || composing) {
    event.text = text;
    event.composing = wasComposing;
    ui_PostEvent(event);
    return;
  }
  // Text that no composition announced, such as that of a dead key, is typed character by character.
  event.keyCode = kKeySynthetic;
  for (; !text.empty(); text.remove_prefix(txt_NextChar(text, 0))) {
    event.character = txt_PackChar(text.substr(0, txt_NextChar(text, 0)));
    for (const EventType type : {EventType::KeyDown, EventType::KeyUp}) {
      event.type = type;
      ui_PostEvent(event);
    }
  }
}

// The desktop counts the presses that follow each other quickly at one place; every one after the first makes a
// double click, by its own interval and distance. It measures the distance within each window, so a press that
// follows one in another window is a press of its own.
void onButton(const SDL_MouseButtonEvent& button) {
  static uint32_t lastPressWindow = 0;
  const bool down = button.type == SDL_MOUSEBUTTONDOWN;
  const bool again = down && button.clicks >= 2 && button.windowID == lastPressWindow;
  if (down) lastPressWindow = button.windowID;
  const EventType left = down ? EventType::TouchBegan : EventType::TouchEnded;
  const EventType right = !down   ? EventType::RightMouseUp
                          : again ? EventType::RightDoubleClick
                                  : EventType::RightMouseDown;
  if (button.button != SDL_BUTTON_LEFT && button.button != SDL_BUTTON_RIGHT) return;
  EventRecord event = recordOf(button.button == SDL_BUTTON_LEFT ? left : right, button.windowID, {button.x, button.y});
  event.doubleClick = again && button.button == SDL_BUTTON_LEFT;
  ui_PostEvent(event);
}

void onMotion(const SDL_MouseMotionEvent& motion) {
  const EventType type = motion.state & SDL_BUTTON_LMASK ? EventType::TouchMoved : EventType::MouseMoved;
  ui_PostEvent(recordOf(type, motion.windowID, {motion.x, motion.y}));
}

void onWheel(const SDL_MouseWheelEvent& wheel) {
  const int32_t notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
  if (notches == 0) return;
  EventRecord event = recordOf(EventType::Wheel, wheel.windowID, {wheel.mouseX, wheel.mouseY});
  event.value = notches;
  ui_PostEvent(event);
}

void onFinger(EventType type, const SDL_TouchFingerEvent& finger) {
  EventRecord event = recordOf(type, finger.windowID);
  if (!event.window) return;
  const GfxRect frame = event.window->frame();
  event.point = {static_cast<int32_t>(finger.x * frame.width()), static_cast<int32_t>(finger.y * frame.height())};
  event.touch = finger.fingerId;
  ui_PostEvent(event);
}

// A window that comes back from a maximised size was never out of sight. One that was maximised when it went into
// the task bar comes back maximised, not restored.
std::set<uint32_t> minimisedWindows;

// SDL keeps the pointer that leaves a window at the edge it crossed, and tells of no move beyond it while no button
// is held; so a sprite at that edge would go on having the pointer. The pointer is where the desktop has it, outside
// the window, unless it is already back, or over another of our windows, which tells of it itself.
void onLeave(uint32_t windowId) {
  SDL_Window* window = SDL_GetWindowFromID(windowId);
  int x = 0, y = 0, left = 0, top = 0, width = 0, height = 0;
  if (!window || SDL_GetGlobalMouseState(&x, &y) != 0) return;
  SDL_GetWindowPosition(window, &left, &top);
  SDL_GetWindowSize(window, &width, &height);
  const GfxPoint point{x - left, y - top};
  if (GfxRect{0, 0, width, height}.contains(point)) return;
  ui_PostEvent(recordOf(EventType::MouseMoved, windowId, point));
}

// The desktop tells where the window now is also after a move that the player asked for, which the movie has heard
// of already; only a move of the desktop's own, such as the user dragging the window, is news to it.
void onMoved(EventRecord event, GfxPoint place) {
  if (event.window->frame().topLeft() == place) return;
  event.window->movedTo(place);
  event.type = EventType::WindowMove;
  event.point = place;
  ui_PostEvent(event);
}

// As with a move, a size that the player gave the window is not news to the movie; one that the desktop gave it is,
// whether or not the stage follows it.
void onResized(EventRecord event, GfxPoint size) {
  if (GfxPoint{event.window->frame().width(), event.window->frame().height()} == size) return;
  event.window->resizedTo(size);
  event.type = EventType::WindowResize;
  event.point = size;
  ui_PostEvent(event);
}

void onWindow(const SDL_WindowEvent& change) {
  EventRecord event = recordOf(EventType::WindowClose, change.windowID);
  if (!event.window) return;
  switch (change.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
      if (!minimisedWindows.insert(change.windowID).second) break;
      event.type = EventType::WindowCollapse;
      ui_PostEvent(event);
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      if (minimisedWindows.erase(change.windowID) == 0) break;
      event.type = EventType::WindowReveal;
      ui_PostEvent(event);
      break;
    case SDL_WINDOWEVENT_EXPOSED: event.window->refresh(); break;
    case SDL_WINDOWEVENT_CLOSE: ui_PostEvent(event); break;
    case SDL_WINDOWEVENT_MOVED: onMoved(event, {change.data1, change.data2}); break;
    case SDL_WINDOWEVENT_RESIZED: onResized(event, {change.data1, change.data2}); break;
    case SDL_WINDOWEVENT_LEAVE: onLeave(change.windowID); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
      event.active = change.event == SDL_WINDOWEVENT_FOCUS_GAINED;
      event.type = EventType::WindowActivate;
      ui_PostEvent(event);
      event.type = EventType::Activate;
      event.active = SDL_GetKeyboardFocus() != nullptr;
      ui_PostEvent(event);
      break;
    default: break;
  }
}

// Scripts count acceleration in units of gravity, and towards it.
void onSensor(const SDL_SensorEvent& sensor) {
  const bool turning = SDL_SensorGetType(SDL_SensorFromInstanceID(sensor.which)) == SDL_SENSOR_GYRO;
  const double unit = turning ? 1 : -SDL_STANDARD_GRAVITY;
  ui_PostEvent({.type = turning ? EventType::Gyroscope : EventType::Accelerometer,
                .motion = {sensor.data[0] / unit, sensor.data[1] / unit, sensor.data[2] / unit}});
}

void onDrop(char* text) {
  if (path_FromText(text).isUrl()) ui_OpenUrl(text);
  SDL_free(text);
}

void translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return onKey(event.key);
    case SDL_TEXTINPUT: return onText(event.text.windowID, event.text.text, false);
    case SDL_TEXTEDITING: return onText(event.edit.windowID, event.edit.text, true);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return onButton(event.button);
    case SDL_MOUSEMOTION: return onMotion(event.motion);
    case SDL_MOUSEWHEEL: return onWheel(event.wheel);
    case SDL_FINGERDOWN: return onFinger(EventType::TouchBegan, event.tfinger);
    case SDL_FINGERMOTION: return onFinger(EventType::TouchMoved, event.tfinger);
    case SDL_FINGERUP: return onFinger(EventType::TouchEnded, event.tfinger);
    case SDL_WINDOWEVENT: return onWindow(event.window);
    case SDL_SENSORUPDATE: return onSensor(event.sensor);
    case SDL_DROPTEXT:
    case SDL_DROPFILE: return onDrop(event.drop.file);
    default: return;
  }
}

}  // namespace

void collectSystemEvents(Collection collection) {
  constexpr auto kRecent = std::chrono::milliseconds(2);
  static bool collecting = false;
  static std::chrono::steady_clock::time_point lastAsked;
  if (ui_IsHeadless() || !SDL_WasInit(SDL_INIT_VIDEO) || std::exchange(collecting, true)) return;
  const auto now = std::chrono::steady_clock::now();
  if (collection == Collection::Now || now - lastAsked >= kRecent) {
    lastAsked = now;
    SDL_PumpEvents();
  }
  // Each poll would ask the desktop again.
  for (SDL_Event event; SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;) translate(event);
  collecting = false;
}

int ui_KeyCodeOfChar(char character) {
  const char name[] = {character, '\0'};
  const SDL_Scancode scancode = character == ' ' ? SDL_SCANCODE_SPACE : SDL_GetScancodeFromName(name);
  for (const KeyRow& row : kKeys) {
    if (row.scancode == scancode || (row.controlCharacter != 0 && row.controlCharacter == character))
      return row.keyCode;
  }
  return 0;
}

void ui_StartSensors() {
  if (ui_IsHeadless() || SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) return;
  for (int i = 0; i < SDL_NumSensors(); ++i) {
    const SDL_SensorType type = SDL_SensorGetDeviceType(i);
    if (type == SDL_SENSOR_ACCEL || type == SDL_SENSOR_GYRO) SDL_SensorOpen(i);
  }
}

namespace {

std::optional<GfxRect>& textInputRect() {
  static std::optional<GfxRect> rect;
  return rect;
}

}  // namespace

void ui_SetTextInputRect(const GfxRect& rect) {
  textInputRect() = rect;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_Rect area{rect.left, rect.top, rect.width(), rect.height()};
  SDL_SetTextInputRect(&area);
}

std::optional<GfxRect> ui_GetTextInputRect() { return textInputRect(); }

}  // namespace ruvi
