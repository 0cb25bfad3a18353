/*
 * Chains the callers' own frame objects into a list with `topFrame` as the innermost. A raise
 * records the error, then throws the frame's address, by which `ste_WithFrame` tells its own
 * errors from those of outer frames.
 */
#include "styledtext/memory/error_frame.h"

namespace ruvi {

namespace {

void reportNoFrame(SteMemGlobals& globals) {
  if (globals.noFrameHandler) {
    globals.noFrameHandler(globals);
  } else if (globals.fatalHandler) {
    globals.fatalHandler(kSteNoErrorFrame, 0);
  }
}

}  // namespace

void ste_PushErrorFrame(SteMemGlobals& globals, SteErrorFrame& frame) {
  frame.link = globals.topFrame;
  globals.topFrame = &frame;
  globals.lastError = kSteOk;
}

void ste_PopErrorFrame(SteMemGlobals& globals) {
  if (!globals.topFrame) return reportNoFrame(globals);
  globals.topFrame = globals.topFrame->link;
}

void ste_RaiseError(SteMemGlobals& globals, int16_t code, SteMemRef ref) {
  SteErrorFrame* const frame = globals.topFrame;
  if (!frame) return reportNoFrame(globals);
  globals.lastError = code;
  globals.errorRef = ref;
  // Unlinked before the throw, so the owner that catches must not pop it again.
  globals.topFrame = frame->link;
  throw SteRaised{code, frame};
}

}  // namespace ruvi
