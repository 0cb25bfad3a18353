// Brings the byte code of old movies up to date, once, as it is loaded.
// Old code has no stored stack depth and addresses variables and literals by byte offset; the oldest also numbers its
// field opcodes differently.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace ruvi {

// Rewrites one handler's code in place and returns its greatest stack depth; nothing when the code is unbalanced or
// ends inside an instruction.
std::optional<int> upgradeHandlerCode(std::span<uint8_t> code, int version);

}  // namespace ruvi
