/*
 * Turns the paths of the movie and the application into text for scripts, and finds files by the
 * names scripts give. Path queries work without a script environment and then see an empty path.
 * In restricted playback checkUnrestricted guards the application's path and name, and
 * plr_FindModuleFile narrows its search. The search path list lives in the runtime, and a hook
 * reads it whenever folders are wanted.
 */
#include "player/facade/script_paths.h"

#include <fmt/core.h>

#include "movie/file/movie_file.h"
#include "platform/files/folders.h"
#include "platform/files/path_search.h"
#include "player/bridge/system_services.h"
#include "script/collections/list.h"
#include "script/compiler/upcalls.h"
#include "script/modules/upcalls.h"

namespace ruvi {
namespace {

PathRef moviePath(VmContext& vm) { return envOf(vm) ? envOf(vm)->stage().movie->path : PathRef(); }

std::string folderText(const PathRef& file) {
  const PathRef folder = path_GetFolder(file);
  // Without this a movie that has no file would give a lone separator instead of an empty text.
  if (folder.empty()) return "";
  const std::string text = path_ToString(folder);
  const char separator = path_Separator(folder.style);
  // A folder whose text already ends in the separator, as a root may, does not get a second one.
  return text.ends_with(separator) ? text : text + separator;
}

std::vector<PathRef> foldersOf(const ScriptValue& searchPaths) {
  std::vector<PathRef> folders;
  if (const ListObject* list = val_AsList(searchPaths)) {
    for (const ScriptValue& entry : list->elements) {
      // Entries that are not strings are skipped, and a value that is not a list gives no folders.
      if (entry.isString()) folders.push_back(path_FromText(entry.text()));
    }
  }
  return folders;
}

}  // namespace

std::string plr_GetMovieName(VmContext& vm) { return path_GetLeafName(moviePath(vm)); }
std::string plr_GetMoviePath(VmContext& vm) { return path_ToString(moviePath(vm)); }
std::string plr_GetMovieFolder(VmContext& vm) { return folderText(moviePath(vm)); }

std::string plr_GetApplicationPath(VmContext& vm) {
  return checkUnrestricted(vm, sym::applicationPath) ? folderText(path_GetApplication()) : "";
}

std::string plr_GetApplicationName(VmContext& vm) {
  return checkUnrestricted(vm, sym::applicationName) ? path_GetLeafName(path_GetApplication()) : "";
}

// At least three hex digits: 0x4B gives "04b".
std::string plr_GetMovieFileVersionText(VmContext& vm) { return fmt::format("{:03x}", plr_GetMovieFileVersion(vm)); }

bool checkUnrestricted(VmContext& vm, Symbol name) {
  if (!plr_IsWebSafeMode(vm)) return true;
  zvq_SetError(vm, ScriptError::ModuleCallRefused, name);
  return false;
}

std::optional<PathRef> locateForScript(VmContext& vm, std::string_view name, FileKind kind) {
  PathRef path = path_FromText(name);
  if (!envOf(vm) || !mov_LocateFile(*envOf(vm)->movie, nullptr, path, kind, {})) return std::nullopt;
  return path;
}

std::string plr_ResolveMoviePath(VmContext& vm, std::string_view name) {
  const auto path = locateForScript(vm, name, FileKind::Any);
  return path ? path_ToString(*path) : std::string(name);
}

ModuleFileSearch plr_FindModuleFile(VmContext& vm, std::string_view name) {
  const bool restricted = plr_IsWebSafeMode(vm);
  // In restricted playback the name is not sought as given; only the bundle folder below is tried.
  if (!restricted && locateForScript(vm, name, FileKind::Any)) return ModuleFileSearch::Found;
  PathRef beside = path_GetBundleFolder();
  // Only the leaf name is joined to the bundle folder, so folders within `name` play no part in
  // this step.
  if (path_Append(beside, path_GetLeafName(path_FromText(name))) && path_Resolve(beside, nullptr, FileKind::Any)) {
    return ModuleFileSearch::Found;
  }
  return restricted ? ModuleFileSearch::NotFoundQuietly : ModuleFileSearch::NotFound;
}

ScriptValue plr_GetSearchPaths(VmContext& vm) {
  if (!envOf(vm)) return kVoid;
  // The first list goes through the setter so that the search hook is installed along with it.
  if (envOf(vm)->runtime->searchPaths.isVoid()) plr_SetSearchPaths(vm, val_NewList(vm));
  return envOf(vm)->runtime->searchPaths;
}

void plr_SetSearchPaths(VmContext& vm, const ScriptValue& list) {
  if (!envOf(vm)) return;
  ScriptRuntime* runtime = envOf(vm)->runtime;
  runtime->searchPaths = list;
  // The hook captures the runtime, not the list, and rebuilds the folders at each call, which is
  // how changes made in place are seen. The runtime must outlive the hook.
  path_SetSearchHook([runtime] { return foldersOf(runtime->searchPaths); });
}

}  // namespace ruvi
