#include "graphics/upcalls.h"
#include "pending/pending.h"

namespace ruvi {

void fld_ShowEditor(MovieScriptEnv&, EditableText&) { pending(); }

}  // namespace ruvi
