#include "host/services/file_search.h"

#include "host/support/module_call.h"
#include "movie/file/movie_file.h"
#include "platform/files/path_search.h"
#include "registry/upcalls.h"

namespace ruvi {

ZunResult resolveFileName(FileKind kind, std::string_view name, std::string& found) {
  return inMovie(callingStage(), kErrFileNotFound, [&](StageContext& stage) {
    PathRef path;
    if (!path_Set(path, name)) return kErrFileNotFound;
    // Modules are the player's own code: the limits of a restricted movie are theirs to apply.
    const PathMode mode = path_GetMode();
    if (mode == PathMode::Restricted) path_SetMode(PathMode::SearchCurrentFolder);
    const bool located = mov_LocateFile(*stage.movie, nullptr, path, kind, {});
    path_SetMode(mode);
    if (!located) return kErrFileNotFound;
    found = path_ToString(path);
    return kOk;
  });
}

ZunResult host_ResolveFileName(std::string_view name, std::string& found) {
  return resolveFileName(FileKind::Any, name, found);
}

}  // namespace ruvi
