/*
 * Turns path texts stored in movies and casts into paths and finds the files that they name. A
 * search runs relative to the folder of the owner, which is the external cast or else the movie,
 * and may also use a stored search base. The player's default folder is switched for the length of
 * a lookup and then put back, so each function that changes it has to restore it before returning.
 */
#include "movie/file/movie_file.h"
#include "movie/records/player_record.h"
#include "platform/engine/engine_record.h"
#include "platform/files/path_search.h"
#include "platform/resources/resources.h"
#include "platform/text/text.h"
#include "platform/window/display.h"

namespace ruvi {
namespace {

constexpr int32_t kNotFoundString = 5404;
constexpr int32_t kAlertTitleString = 1402;

// Where a run mode keeps the casts that it downloaded, below the search base.
struct DownloadedCasts {
  RunMode runMode;
  std::string_view extension;
  std::string_view folder;
};

// A row without a folder means that the casts lie directly in the search base.
constexpr DownloadedCasts kDownloadedCasts[] = {{RunMode::Plugin, ".cct", kDownloadFolderName},
                                                {RunMode::Projector, ".cxt", {}}};

// Only the leaf name counts: in a plugin, "music/theme.cct" is looked for as "theme.cct" in the
// download folder below `base`. `path` changes only when a file is found.
bool findDownloadedCast(const PlayerRecord& player, PathRef& path, const PathRef& base, FileKind kind) {
  for (const DownloadedCasts& row : kDownloadedCasts) {
    if (shell_GetRunMode(*player.engineData->engine) != row.runMode) continue;
    if (!txt_EqualNoCaseAscii(path_GetExtension(path), row.extension)) continue;
    PathRef candidate = base;
    if (!row.folder.empty()) path_Append(candidate, row.folder);
    if (!path_Append(candidate, path_GetLeafName(path)) || !path_Resolve(candidate, &base, kind)) continue;
    path = std::move(candidate);
    return true;
  }
  return false;
}

void showNotFound(const PathRef& path) {
  const std::string text = res_FormatString(kNotFoundString, path_ToShownText(path));
  ui_ShowAlert(text.empty() ? "File not found!" : text, res_GetString(kAlertTitleString));
}

}  // namespace

PathRef pathOfStoredText(const MovieConfig& config, std::string_view text) {
  const auto style = static_cast<PathStyle>(config.platform);
  PathRef path;
  // Any platform value other than the two named styles is read with slashes.
  path_Set(path, text, style == PathStyle::Colon || style == PathStyle::Backslash ? style : PathStyle::Slash);
  return path;
}

std::string storedPathText(const PathRef& path, const PathRef& owner) {
  if (path.empty() || path.isUrl()) return path_ToString(path);
  PathRef slashed = path;
  // The style is changed on a copy, so the text is written with slashes whatever style the
  // caller's path has.
  slashed.style = PathStyle::Slash;
  return owner.empty() ? path_ToString(slashed) : path_ToRelativeText(slashed, path_GetFolder(owner));
}

PathRef searchBaseOf(const MovieInfoList& info, const MovieConfig& config) {
  return pathOfStoredText(config, info.countedText(MovieInfoItem::SearchBase));
}

namespace {

// Internal casts, and external ones that have no file yet, are looked up from the movie's folder.
// The result refers into the record that was passed and must not outlive it.
const PathRef& ownerOf(const MovieRecord& movie, const CastLibRecord* cast) {
  const bool external = cast && !cast->internal;
  return external && !cast->path.empty() ? cast->path : movie.path;
}

}  // namespace

// There is no dialog that asks for a file, so a search with a prompt finds what one without does.
bool mov_LocateFile(MovieRecord& movie, const CastLibRecord* cast, PathRef& path, FileKind kind,
                    LocateOptions options) {
  const bool external = cast && !cast->internal;
  const PathRef& owner = ownerOf(movie, cast);
  PathRef base;
  if (options.useSearchBase) base = external ? cast->searchBase : searchBaseOf(movie.info, movie.config);

  const PathRef previousFolder = path_GetDefaultFolder();
  if (!owner.empty()) path_SetDefaultFolder(path_GetFolder(owner));
  const bool found = path_Resolve(path, base.empty() ? nullptr : &base, kind) ||
                     (!base.empty() && findDownloadedCast(playerOf(movie), path, base, kind));
  path_SetDefaultFolder(previousFolder);
  if (!found && options.reportNotFound) showNotFound(path);
  return found;
}

PathRef mov_FirstPlaceOf(const MovieRecord& movie, const CastLibRecord* cast, const PathRef& path) {
  const PathRef& owner = ownerOf(movie, cast);
  // These paths are returned as they are: rooted ones and URLs do not depend on a folder, and
  // without an owner there is none to start from.
  if (owner.empty() || path.empty() || path.rooted || path.isUrl()) return path;
  const PathRef previousFolder = path_GetDefaultFolder();
  path_SetDefaultFolder(path_GetFolder(owner));
  PathRef first = path_MakeAbsolute(path);
  path_SetDefaultFolder(previousFolder);
  return first;
}

}  // namespace ruvi
