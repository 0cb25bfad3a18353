// Error frames: a failure deep inside an engine operation (memory running out while a run array grows in the
// middle of an insertion, a read error in an import) goes straight to the nearest frame that an operation opened,
// skipping the levels in between without running their code. The frames and the last error live in the memory
// globals.
#pragma once

#include <cstdint>
#include <new>

#include "styledtext/memory/error_codes.h"
#include "styledtext/memory/mem_ref.h"

namespace ruvi {

struct SteErrorFrame {
  SteErrorFrame* link = nullptr;
};

// What a raise throws: the code, and the frame it was raised to, which the frame's owner checks.
struct SteRaised {
  int16_t code;
  const SteErrorFrame* frame;
};

void ste_PushErrorFrame(SteMemGlobals& globals, SteErrorFrame& frame);
void ste_PopErrorFrame(SteMemGlobals& globals);
// With a frame open this removes it and resumes its owner; it does not return. With none it calls the no-frame
// handler, or the fatal handler with 522, and returns.
void ste_RaiseError(SteMemGlobals& globals, int16_t code, SteMemRef ref);

// Runs `work` inside a frame of its own: 0 when it finished, else the code raised to this frame.
template <class Work>
int16_t ste_WithFrame(SteMemGlobals& globals, Work&& work) {
  SteErrorFrame frame;
  ste_PushErrorFrame(globals, frame);
  try {
    work();
  } catch (const SteRaised& raised) {
    if (raised.frame != &frame) throw;
    return raised.code;
  } catch (const std::bad_alloc&) {
    // Our own tables grow through the standard allocator; running out there is the engine's -108.
    if (globals.topFrame == &frame) globals.topFrame = frame.link;
    globals.lastError = kSteOutOfMemory;
    return kSteOutOfMemory;
  } catch (...) {
    if (globals.topFrame == &frame) globals.topFrame = frame.link;
    throw;
  }
  ste_PopErrorFrame(globals);
  return kSteOk;
}

// Raises again, to the next frame out, the error that ended a frame.
inline void ste_RaiseAgain(SteMemGlobals& globals, int16_t code) { ste_RaiseError(globals, code, globals.errorRef); }

}  // namespace ruvi
