// ORMEL.INI, the script beside the application that runs before any movie's.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

void evt_RunStartupScript(MovieScriptEnv& env);

}  // namespace ruvi
