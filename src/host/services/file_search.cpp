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
    // The search itself runs unrestricted, so that a module finds a file along the search path as a movie does;
    // what it found must then lie where a restricted movie may reach, since the name can come from its script.
    const PathMode mode = path_GetMode();
    if (mode == PathMode::Restricted) path_SetMode(PathMode::SearchCurrentFolder);
    const bool located = mov_LocateFile(*stage.movie, nullptr, path, kind, {});
    path_SetMode(mode);
    if (!located || !path_IsAllowed(path)) return kErrFileNotFound;
    found = path_ToString(path);
    return kOk;
  });
}

ZunResult host_ResolveFileName(std::string_view name, std::string& found) {
  return resolveFileName(FileKind::Any, name, found);
}

}  // namespace ruvi
