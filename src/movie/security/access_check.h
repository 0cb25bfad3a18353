// Whether a restricted movie may reach a network address outside its own domain. The answer comes from the SecPrefs
// file, from what was granted in this run, or from the host, which may ask the user.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files/path_ref.h"

namespace ruvi {

struct MovieContext;

// The bits of the host's answer.
enum AccessAnswer : uint32_t {
  kAccessPermit = 0x1,
  kAccessRememberDomain = 0x2,
  kAccessPermitAll = 0x4,  // for this run
  kAccessRememberAll = 0x8,
};

// A host that cannot be asked permits everything.
bool sec_CheckAccess(MovieContext& context, std::string_view domain, std::string_view url);
PathRef sec_GetPrefsPath();
// Forgets this run's answers, and what was read from the file.
void sec_Reset();

}  // namespace ruvi
