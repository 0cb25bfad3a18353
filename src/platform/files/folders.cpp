/*
 * Works out where the bundle lies and which private folder under the XDG base folders belongs to
 * it. The folder functions build on the stored bundle folder, whose last component names the
 * subfolder, so set it before asking for them.
 */
#include "platform/files/folders.h"

#include <glib.h>

#include <cstdlib>

namespace ruvi {
namespace {

constexpr std::string_view kApplicationName = "ruvi";

struct FolderRow {
  const char* variable;
  std::string_view belowHome;
  std::string_view subfolder;
};

// In the order of `AppFolder`.
constexpr FolderRow kFolders[] = {
    {"XDG_DATA_HOME", ".local/share", ""}, {"XDG_DATA_HOME", ".local/share", "Documents"},
    {"XDG_CONFIG_HOME", ".config", ""},    {"XDG_CACHE_HOME", ".cache", ""},
    {"XDG_CACHE_HOME", ".cache", "tmp"},
};

PathRef bundleFolder;

}  // namespace

void path_SetBundleFolder(const PathRef& folder) {
  bundleFolder = path_GetCurrentFolder();
  path_Combine(bundleFolder, folder);
  bundleFolder.endsInSeparator = false;
}

PathRef path_GetBundleFolder() { return bundleFolder.empty() ? path_GetCurrentFolder() : bundleFolder; }

PathRef path_GetApplication() {
  PathRef path = path_GetBundleFolder();
  path_Append(path, kApplicationName);
  return path;
}

PathRef path_GetAppFolder(AppFolder which) {
  constexpr int kPrivate = 0700;
  const FolderRow& row = kFolders[static_cast<size_t>(which)];
  const char* setting = std::getenv(row.variable);
  PathRef folder = path_FromText(setting ? setting : "");
  // Unset, empty and relative settings all fall back to the home folder. For a bundle in
  // /games/demo, `Temporary` then gives .cache/ruvi/demo/tmp below home.
  if (!folder.rooted) {
    folder = path_FromText(g_get_home_dir());
    path_Combine(folder, row.belowHome);
  }
  path_Append(folder, kApplicationName);
  path_Append(folder, path_GetLeafName(path_GetBundleFolder()));
  // `path_Append` refuses an empty name and leaves the folder unchanged, which suits rows without
  // a subfolder.
  path_Append(folder, row.subfolder);
  return g_mkdir_with_parents(path_ToNative(folder).c_str(), kPrivate) == 0 ? folder : PathRef();
}

}  // namespace ruvi
