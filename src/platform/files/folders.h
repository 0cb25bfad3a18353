// The bundle that is being played, and the folders in which it may keep files: one subfolder a bundle under each of
// the XDG folders.
#pragma once

#include "platform/files/path_ref.h"

namespace ruvi {

void path_SetBundleFolder(const PathRef& folder);
// The current folder until one is set.
PathRef path_GetBundleFolder();
// The application package, BUNDLE/ruvi.
PathRef path_GetApplication();

enum class AppFolder { Data, Documents, Preferences, Cache, Temporary };

// Creates the folder when it is first asked for; empty when that fails.
PathRef path_GetAppFolder(AppFolder which);

}  // namespace ruvi
