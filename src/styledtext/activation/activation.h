// The periodic idle call (which flushes buffered typing and ticks the caret) and a document's activation, which
// decides whether a caret or highlight is drawn and whether typing is accepted.
#pragma once

#include <cstdint>

namespace ruvi {

struct SteDocument;

// For each state: 2 sets its deactivation flag, 1 clears it, 0 leaves it.
enum SteActivationChange : int16_t { kActivationKeep = 0, kActivationOn = 1, kActivationOff = 2 };

// True when buffered keystrokes were inserted during the call.
bool ste_Idle(SteDocument& document);
void ste_SetActivation(SteDocument& document, int16_t stateA, int16_t stateB, int16_t drawMode);
bool ste_IsActive(const SteDocument& document);
// A procedure of the document's owner, kept for it; the engine never calls it.
void ste_SetOwnerCallback(SteDocument& document, void (*procedure)(void* owner));

}  // namespace ruvi
