// Small texts that a bundle keeps between runs, and the keys of its `Info.plist`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ruvi {

inline constexpr std::string_view kOpenUrlDefaultsKey = "handleopenurl";

std::optional<std::string> defaults_Get(std::string_view key);
bool defaults_Set(std::string_view key, std::string_view value);

// A string of the bundle's property list; a boolean reads as "1" or "0".
std::optional<std::string> bundle_GetInfo(std::string_view key);

}  // namespace ruvi
