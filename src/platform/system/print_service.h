// The platform's print service, which would open a job, take its pages and close it. The desktop offers the player
// none, so no job ever opens.
#pragma once

#include <string_view>

namespace ruvi {

// Answers whether a job of that name opened.
inline bool print_OpenJob(std::string_view /*name*/) { return false; }

}  // namespace ruvi
