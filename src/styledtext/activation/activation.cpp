#include "styledtext/activation/activation.h"

#include "platform/base/clock.h"
#include "styledtext/document/document.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/redisplay/redisplay.h"
#include "styledtext/selection/selection.h"

namespace ruvi {
namespace {

constexpr int kCaretBlink = 1;
constexpr int kCaretTick = 2;
constexpr uint64_t kDocNoTyping = kDocInactive | kDocReadOnly;

// The caret shows and hides in turn, each phase this long on the engine's clock, so a stepped run blinks alike.
constexpr uint32_t kCaretBlinkMilliseconds = 500;

// The platform's caret blink test: true once a phase has passed since the document's last blink, which it restarts.
bool caretBlinkDue(SteDocument& document) {
  const uint32_t now = time_Milliseconds();
  if (now - document.caretBlinkAt < kCaretBlinkMilliseconds) return false;
  document.caretBlinkAt = now;
  return true;
}

uint64_t applyChange(uint64_t attributes, uint64_t flag, int16_t change) {
  if (change == kActivationOff) return attributes | flag;
  if (change == kActivationOn) return attributes & ~flag;
  return attributes;
}

}  // namespace

bool ste_IsActive(const SteDocument& document) { return (document.attributes & kDocInactive) == 0; }

bool ste_Idle(SteDocument& document) {
  const bool buffered = document.typingDrawMode != 0;
  const int verb = caretBlinkDue(document) ? kCaretBlink : kCaretTick;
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
  // A caret shown as the document becomes active stays a whole phase before it first hides.
  if (!wasActive) document.caretBlinkAt = time_Milliseconds();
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
