// What the registry needs from the player.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace ruvi {

// Searches the current movie's search path; kErrFileNotFound leaves `found` as it was.
ZunResult host_ResolveFileName(std::string_view name, std::string& found);

}  // namespace ruvi
