// Finding the file that a stored or typed path means, and what restricted playback may reach.
#pragma once

#include <functional>

#include "platform/files/file_kind.h"

namespace ruvi {

enum class PathMode : int32_t { SearchCurrentFolder = 0, SkipCurrentFolder = 1, Restricted = 2 };

inline constexpr std::string_view kDownloadFolderName = "vqlMedia";

PathMode path_GetMode();
void path_SetMode(PathMode mode);

// Gives the folders of the movie's search path.
void path_SetSearchHook(std::function<std::vector<PathRef>()> folders);
// Is asked, in restricted playback, about a URL outside the movie's own domain.
void path_SetSecurityCallback(std::function<bool(std::string_view domain, std::string_view url)> permits);

bool path_IsUrlAllowed(std::string_view url);
// In restricted playback a local file must lie beneath the movie's folder or a download folder.
bool path_IsAllowed(const PathRef& path);

// Replaces the path by that of an existing file. It looks where the path points; where it would point had the folder
// `base` become the default folder; and then for its last name in the default folder (the current folder, unless the
// mode skips it), along the search path and in the bundle. A name may lack the extension of its kind.
bool path_Resolve(PathRef& path, const PathRef* base, FileKind kind);

}  // namespace ruvi
