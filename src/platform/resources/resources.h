// The text files of resources/, which are compiled into the program, and the string table among them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ruvi {

// The contents of resources/NAME; empty when there is no such file.
std::string_view res_File(std::string_view name);

// The text with that number in resources/strings.txt; empty when there is none.
const std::string& res_GetString(int32_t id);

// That text with its first "%s" replaced by the argument.
std::string res_FormatString(int32_t id, std::string_view argument);

}  // namespace ruvi
