// The paths of the movie and of the application as scripts see them, and where the files that scripts name are sought.
#pragma once

#include <optional>
#include <string>

#include "platform/files/file_kind.h"
#include "player/records/script_env.h"

namespace ruvi {

// Empty for a movie without a file. A folder ends in its separator.
std::string plr_GetMovieName(VmContext& vm);
std::string plr_GetMoviePath(VmContext& vm);
std::string plr_GetMovieFolder(VmContext& vm);
// In restricted playback these two raise an error.
std::string plr_GetApplicationPath(VmContext& vm);
std::string plr_GetApplicationName(VmContext& vm);
// Such as "1201".
std::string plr_GetMovieFileVersionText(VmContext& vm);

// False, with an error that names the command or property, in restricted playback.
bool checkUnrestricted(VmContext& vm, Symbol name);

// The file that the name means, when there is one.
std::optional<PathRef> locateForScript(VmContext& vm, std::string_view name, FileKind kind);
// Its path; else the name as it is.
std::string plr_ResolveMoviePath(VmContext& vm, std::string_view name);

// `the searchPaths`: one list for all movies. Changes made in place take effect too.
ScriptValue plr_GetSearchPaths(VmContext& vm);
void plr_SetSearchPaths(VmContext& vm, const ScriptValue& list);

}  // namespace ruvi
