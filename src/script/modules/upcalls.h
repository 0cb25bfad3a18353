// What the wrappers of modules and their objects need of the player.
#pragma once

#include <string_view>

#include "interfaces/module/script_object.h"
#include "platform/base/function_ref.h"

namespace ruvi {

// Every call into a module runs in this: under the engine lock, with the interpreter's movie as the calling context.
ZunResult ctx_RunInStageContext(VmContext& vm, FunctionRef<ZunResult()> routine);

// In restricted playback only classes marked safe are.
bool vm_IsClassAllowed(VmContext& vm, const ZunID& classId);

enum class ModuleFileSearch { Found, NotFound, NotFoundQuietly };
ModuleFileSearch plr_FindModuleFile(VmContext& vm, std::string_view name);

}  // namespace ruvi
