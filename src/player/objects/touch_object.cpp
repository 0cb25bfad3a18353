/*
 * Lets scripts read the fingers on the screen through objects that hold a place and a kind, not
 * the touch itself. Each property read searches touch_List() again, so the same object may find
 * another finger, or none, as touches come and go.
 */
#include "player/objects/touch_object.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/input/input_state.h"
#include "player/objects/numbered_object.h"

namespace ruvi {
namespace {

// A longer text names no touch.
constexpr size_t kLongestIndexText = 255;

class TouchObject final : public NumberedObject<TouchObject, sym::sprite, kSpriteTextFormat> {
 public:
  TouchObject(int index, TouchKind touchKind) : NumberedObject(index), among(touchKind) {}

  bool handleMessage(ScriptCall& call) override { return call.message == sym::ilk && call.answer(bi_Ilk(call)); }
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override;

  // Nothing is written. The read serves only to answer whether the property exists just now.
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue&) override {
    ScriptValue unchanged;
    return getProperty(vm, name, unchanged);
  }

  const TouchKind among;
};

// Only touches of the wanted kind count down the index. If the second and third of three touches
// moved, index 2 is the second among All and the third among Moved.
const TouchRecord* findTouch(int index, TouchKind kind) {
  for (const TouchRecord& touch : touch_List()) {
    if ((kind == TouchKind::All || touch.moved) && --index == 0) return &touch;
  }
  return nullptr;
}

// The number at the start of the text as C reads it (blanks, a sign, then digits); a longer text counts as 0.
int scr_ParseTouchNumber(std::string_view text) {
  if (text.size() >= kLongestIndexText) return 0;
  // "12abc" gives 12 and "abc" gives 0. A `long` can be wider than an `int`, hence the clamp
  // before the cast.
  return static_cast<int>(std::clamp<long>(std::strtol(std::string(text).c_str(), nullptr, 10), INT_MIN, INT_MAX));
}

Symbol stateOf(const TouchRecord& touch) {
  if (touch.phase == EventType::TouchMoved) return sym::moved;
  return touch.phase == EventType::TouchEnded ? sym::cancelled : sym::begin;
}

bool TouchObject::getProperty(VmContext&, Symbol name, ScriptValue& out) {
  // `state` is looked up among all touches and `hasMoved` among the moved ones, whatever the
  // object's own kind.
  const TouchKind kind = name == sym::state ? TouchKind::All : name == sym::hasMoved ? TouchKind::Moved : among;
  const TouchRecord* touch = number > 0 ? findTouch(number, kind) : nullptr;
  if (!touch) return false;
  switch (name) {
    case sym::x: out = touch->point.x; break;
    case sym::y: out = touch->point.y; break;
    case sym::id: out = touch->sequence; break;
    case sym::sprite: out = touch->channel > 0 ? obj_NewSpriteObject(touch->channel) : kVoid; break;
    case sym::state: out = stateOf(*touch); break;
    case sym::hasMoved: out = among == TouchKind::Moved; break;
    default: return false;
  }
  return true;
}

ScriptValue touchOfArgument(ScriptCall& call, TouchKind kind) {
  if (!call[1].isString()) {
    const auto index = static_cast<int>(call.integer(1));
    return call.failed() ? ScriptValue() : obj_NewTouchObject(index, kind);
  }
  const int index = scr_ParseTouchNumber(call[1].text());
  // Text without a positive number is void in the current execution style; otherwise it means
  // touch 1.
  if (index <= 0 && hasCurrentExecutionStyle(call.vm)) return kVoid;
  return obj_NewTouchObject(std::max(index, 1), kind);
}

}  // namespace

ScriptValue obj_NewTouchObject(int index, TouchKind kind) { return makeRef<TouchObject>(index, kind); }

ScriptValue bi_AllTouches(ScriptCall& call) { return touchOfArgument(call, TouchKind::All); }

ScriptValue bi_LastMoved(ScriptCall& call) { return touchOfArgument(call, TouchKind::Moved); }

}  // namespace ruvi
