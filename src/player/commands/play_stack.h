// The return points of `play`, and the jump that is made once the interpreter has stopped.
#pragma once

#include "script/core/vm_context.h"

namespace ruvi {

// Remembers where the movie stands, and suspends the running handler until `play done` when asked.
void play_Push(VmContext& vm, bool withMovie, bool suspend = true);
// Forgets the newest point.
void dropReturnPoint(VmContext& vm);
// Forgets the newest point, made by the running handler, which goes on as before it, with `pending` still to be gone
// to.
void withdrawReturnPoint(VmContext& vm, PendingRequest pending);
// Ends the running handlers and returns to the newest point; without one, to frame 1.
void play_Done(VmContext& vm);
// Returns to the newest point, and answers whether there was one. `resume` is for callers outside any script.
bool play_DoneIfAny(VmContext& vm, bool resume);
// For a movie that gets an interpreter of its own. The suspended handlers cannot follow.
void handOverPlayStack(VmContext& from, VmContext& to);

}  // namespace ruvi
