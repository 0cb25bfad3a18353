// File objects: `file("notes.txt").write("text")`. One names a path and may hold a stream that is open on it.
// Failures of the file system raise no errors: a message answers 0 when it succeeds and 1 when it does not.
#pragma once

#include "script/core/script_call.h"

namespace ruvi {

// The built-in `file`, with an optional path.
ScriptValue sfile_New(ScriptCall& call);

}  // namespace ruvi
