#include "styledtext/activation/activation.h"

#include "styledtext/document/document.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/redisplay/redisplay.h"
#include "styledtext/selection/selection.h"

namespace ruvi {
namespace {

constexpr int kCaretBlink = 1;
constexpr int kCaretTick = 2;
constexpr uint64_t kDocNoTyping = kDocInactive | kDocReadOnly;

// The platform's caret blink test: the blink time never passes here, as the view blinks the caret itself.
bool caretBlinkDue() { return false; }

uint64_t applyChange(uint64_t attributes, uint64_t flag, int16_t change) {
  if (change == kActivationOff) return attributes | flag;
  if (change == kActivationOn) return attributes & ~flag;
  return attributes;
}

}  // namespace

bool ste_IsActive(const SteDocument& document) { return (document.attributes & kDocInactive) == 0; }

bool ste_Idle(SteDocument& document) {
  const bool buffered = document.typingDrawMode != 0;
  const int verb = caretBlinkDue() ? kCaretBlink : kCaretTick;
  if (document.hooks.IdleHook) document.hooks.IdleHook(document, verb);
  if (!(document.attributes & kDocNoTyping)) {
    if (buffered) ste_FlushTyping(document);
    if (document.selectionPairCount == 0) {
      ste_BeginDrawing(document, nullptr, nullptr, 0);
      ste_DrawCaret(document, verb);
      ste_EndDrawing(document);
    }
  }
  return buffered && document.typingDrawMode == 0;
}

void ste_SetActivation(SteDocument& document, int16_t stateA, int16_t stateB, int16_t drawMode) {
  const bool wasActive = ste_IsActive(document);
  document.attributes = applyChange(document.attributes, kDocInactive1, stateA);
  document.attributes = applyChange(document.attributes, kDocInactive2, stateB);
  const bool active = ste_IsActive(document);
  if (!wasActive && !active) return;
  const auto broadcast = [&](int16_t mode) {
    ste_BroadcastStyles(document, nullptr, 0, 0, document.textLength, 2, stateA, stateB, mode);
  };
  if (drawMode == 0) {
    broadcast(0);
    return;
  }
  ste_BeginDrawing(document, nullptr, nullptr, 0);
  if (active) {
    broadcast(drawMode);
    ste_UpdateHighlight(document, false, kHighlightActivate);
  } else {
    ste_UpdateHighlight(document, true, kHighlightDeactivate);
    broadcast(drawMode);
  }
  ste_EndDrawing(document);
}

void ste_SetOwnerCallback(SteDocument& document, void (*procedure)(void* owner)) { document.ownerCallback = procedure; }

}  // namespace ruvi
