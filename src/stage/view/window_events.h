// What a stage does when something happens to its window, or to a control that one of its sprites owns.
#pragma once

#include "movie/member/scroll_kind.h"
#include "stage/stage_context.h"

namespace ruvi {

class Window;

enum class StageEventCode : int32_t {
  PointerPress = 2,
  KeyPress = 10,
  Open = 12,
  Close = 13,
  Move = 14,
  Resize = 15,  // this and the next two: a and b are the new width and height
  ZoomIn = 16,
  ZoomOut = 17,
  Activate = 19,  // a: whether it is active
  Control = 21,   // a: what was done to it; b: its value
  Refresh = 22,
  PaletteChanged = 27,
  PaletteQuery = 28,
  ScreenChanged = 29,  // a: the screen
  TrayMouseDown = 31,
  TrayDoubleClick = 32,
  TrayRightMouseDown = 33,
  Reveal = 36,
  Collapse = 37,
};

struct StageEvent {
  StageEventCode code{};
  Window* window = nullptr;
  int32_t a = 0;
  int32_t b = 0;
  const void* control = nullptr;
};

struct StageEventResult {
  bool result = false;
  bool consumed = false;
};

StageEventResult stage_HandleWindowEvent(MovieRecord& movie, const StageEvent& event);

struct ControlNotification {
  ScrollKind kind;
  bool up;
  int32_t amount;
};

// Tells the actor of a module sprite; without one, the member.
void stage_SendControlNotification(StageContext& stage, MemberRecord* member, SpriteRecord* moduleSprite,
                                   const ControlNotification& notification);

}  // namespace ruvi
