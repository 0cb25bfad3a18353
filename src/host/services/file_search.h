// Finding a file for a module, as the calling movie finds its own.
#pragma once

#include <string>

#include "platform/base/result.h"
#include "platform/files/file_kind.h"

namespace ruvi {

// A failure leaves `found` as it was.
ZunResult resolveFileName(FileKind kind, std::string_view name, std::string& found);

}  // namespace ruvi
