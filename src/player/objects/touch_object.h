// The script value that stands for a finger on the screen, by its place among all touches or among those that moved.
#pragma once

#include "script/core/script_call.h"

namespace ruvi {

enum class TouchKind { All, Moved };

// Touches count from 1; -1 gives what `_touches.alltouches` and `_touches.lastMoved` answer.
ScriptValue obj_NewTouchObject(int index, TouchKind kind);
ScriptValue bi_AllTouches(ScriptCall& call);
ScriptValue bi_LastMoved(ScriptCall& call);

}  // namespace ruvi
