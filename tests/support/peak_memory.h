// The most memory that a program of ours takes, run as a process of its own.
#pragma once

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace ruvi {

// Runs a program in `folder`, its output kept beside it, and answers the most memory that it took, in kilobytes, or -1
// when it did not end well.
long peakKilobytes(const TempFolder& folder, std::vector<std::string> command, std::string& output);

// A program built with the address sanitizer holds freed blocks in a quarantine of up to 256 MB, and shadow memory
// beside what it uses, so that its resident memory runs some hundreds of megabytes above what the player itself holds;
// a bound on a peak leaves room for that.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr long kSanitizerKilobytes = 512 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr long kSanitizerKilobytes = 512 * 1024;
#else
inline constexpr long kSanitizerKilobytes = 0;
#endif
#else
inline constexpr long kSanitizerKilobytes = 0;
#endif

}  // namespace ruvi
