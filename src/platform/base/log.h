// The log: one line at a time on standard error.
#pragma once

#include <fmt/core.h>

#include <cstdio>

namespace ruvi {

template <class... Args>
void logLine(fmt::format_string<Args...> format, Args&&... args) {
  std::fprintf(stderr, "%s\n", fmt::format(format, std::forward<Args>(args)...).c_str());
}

}  // namespace ruvi
