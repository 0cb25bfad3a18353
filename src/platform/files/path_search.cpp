/*
 * Resolves a path by listing places to look, in order of preference, and taking the first that
 * passes. path_Resolve gets the list from candidatesFor and hands each entry to findWithExtension,
 * whose successes have all gone through path_IsAllowed. The mode, the search hook and the security
 * callback are shared state read during each call, so a new search path counts from the next call
 * on.
 */
#include "platform/files/path_search.h"

#include <algorithm>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

PathMode mode = PathMode::SearchCurrentFolder;
std::function<std::vector<PathRef>()> searchHook;
std::function<bool(std::string_view, std::string_view)> securityCallback;

std::string_view hostOf(const PathRef& url) {
  std::string_view host = url.origin;
  host.remove_prefix(host.find_last_of("/@") + 1);
  return host.substr(0, host.starts_with('[') ? host.find(']') : host.find(':'));
}

PathRef combined(PathRef folder, const PathRef& relative) {
  path_Combine(folder, relative);
  if (!folder.isUrl()) folder.style = PathStyle::Slash;
  return folder;
}

// The way from a folder to a path, both rooted.
PathRef relativeTo(const PathRef& folder, const PathRef& path) {
  const auto [inFolder, inPath] = std::ranges::mismatch(folder.components, path.components);
  PathRef relative;
  // One step up for each folder component past the shared start: from a/b/c to a/d/x only a is
  // shared, which gives ../../d/x.
  relative.components.assign(folder.components.end() - inFolder, "..");
  relative.components.insert(relative.components.end(), inPath, path.components.end());
  return relative;
}

std::vector<PathRef> candidatesFor(const PathRef& path, const PathRef* base) {
  const PathRef home = path_GetDefaultFolder();
  std::vector<PathRef> candidates = {combined(home, path)};
  // With base /a/movie and home /h/movie, the rooted path /a/media/x is tried as ../media/x from
  // /h/movie.
  if (base && base->rooted)
    candidates.push_back(path.rooted ? combined(home, relativeTo(*base, path)) : combined(*base, path));

  // The current folder is the default one, where the search starts: the folder of the movie or cast that searches.
  // The process's own working folder is no place that a movie names.
  std::vector<PathRef> folders = searchHook ? searchHook() : std::vector<PathRef>();
  if (mode != PathMode::SkipCurrentFolder) folders.insert(folders.begin(), home);
  folders.push_back(path_GetBundleFolder());
  for (const PathRef& folder : folders) {
    // A rooted path is sought in these folders by its last name alone; a relative one is tried
    // with its own folders first.
    if (!path.rooted) candidates.push_back(combined(path_MakeAbsolute(folder), path));
    candidates.push_back(combined(path_MakeAbsolute(folder), {.components = {path_GetLeafName(path)}}));
  }
  return candidates;
}

// Downloads go into a folder of their own beside the movie or in a folder of its search path.
bool inDownloadFolder(const PathRef& absolute) {
  const std::vector<PathRef> bases = searchHook ? searchHook() : std::vector<PathRef>();
  return std::ranges::any_of(bases, [&](const PathRef& base) {
    PathRef folder = path_MakeAbsolute(base);
    return path_Append(folder, kDownloadFolderName) && path_IsWithin(absolute, folder);
  });
}

bool isUsable(const PathRef& path) { return file_Exists(path) && !file_IsFolder(path) && path_IsAllowed(path); }

bool findWithExtension(PathRef& path, FileKind kind) {
  if (path.components.empty()) return false;
  const std::string name = path.components.back();
  // A server cannot be asked which names exist, so a bare name takes the kind's usual extension.
  const bool bareUrl = path.isUrl() && path.query.empty() && path_GetExtension(path).empty();
  if (!bareUrl && isUsable(path)) return true;
  for (const FileKindRow& row : file_KindTable()) {
    if (row.kind != kind && !(kind == FileKind::Movie && row.kind == FileKind::CompressedMovie)) continue;
    path.components.back() = name + std::string(row.extension);
    // A bare URL is accepted at the first allowed extension of its kind, without an existence
    // test. Any other URL has had its only try before the loop.
    if (path.isUrl() ? bareUrl && path_IsAllowed(path) : isUsable(path)) return true;
  }
  // Puts back the name that the loop changed. A bare URL may still pass as it stands when no row
  // of the table did.
  path.components.back() = name;
  return bareUrl && path_IsAllowed(path);
}

}  // namespace

PathMode path_GetMode() { return mode; }
void path_SetMode(PathMode newMode) { mode = newMode; }
void path_SetSearchHook(std::function<std::vector<PathRef>()> folders) { searchHook = std::move(folders); }
void path_SetSecurityCallback(std::function<bool(std::string_view, std::string_view)> permits) {
  securityCallback = std::move(permits);
}

bool path_IsUrlAllowed(std::string_view url) { return path_IsAllowed(path_FromText(url)); }

bool path_IsAllowed(const PathRef& path) {
  if (mode != PathMode::Restricted) return true;
  if (path.empty()) return false;
  const PathRef home = path_GetDefaultFolder();
  const PathRef absolute = path_MakeAbsolute(path);
  if (!absolute.isUrl()) return path_IsWithin(absolute, home) || inDownloadFolder(absolute);
  // Scheme and port play no part in this comparison. When home is a local folder, no URL passes
  // here.
  if (home.isUrl() && txt_EqualNoCaseAscii(hostOf(absolute), hostOf(home))) return true;
  return !securityCallback || securityCallback(hostOf(absolute), path_ToString(absolute));
}

bool path_Resolve(PathRef& path, const PathRef* base, FileKind kind) {
  // A URL is not searched for and stays as it is; the result tells only whether it may be reached.
  if (path.isUrl()) return path_IsAllowed(path);
  if (path.components.empty()) return false;
  for (PathRef& candidate : candidatesFor(path, base)) {
    if (!findWithExtension(candidate, kind)) continue;
    path = std::move(candidate);
    return true;
  }
  return false;
}

}  // namespace ruvi
