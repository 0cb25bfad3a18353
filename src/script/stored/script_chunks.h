// The three kinds of chunk in which a cast library stores its compiled scripts (docs/script-format.md).
// Readers take the movie's product version and accept every layout; writers produce only the current one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/bytes.h"
#include "script/core/script_block.h"
#include "script/core/script_context.h"

namespace ruvi {

// The results of loading and saving, besides 0 and the errors of the chunk file.
inline constexpr int kErrScriptDamaged = -117;
inline constexpr int kErrScriptTooShort = -126;
inline constexpr int kErrScriptTooLarge = -108;  // a count does not fit its stored field

// `Lctx` and `LctX`: the chunk index of each script, and of the names. The entries come back without scripts.
int lcontext_ReadContext(ByteSpan chunk, ScriptContext& context, int version);
Bytes lcontext_WriteContext(const ScriptContext& context);

// `Lnam`: the names that the scripts refer to by index. Reading stops at a name that runs past the end.
// `whole`, when given, is false when the chunk ends before its header or before the names that it counts.
std::vector<std::string> lcontext_ReadNames(ByteSpan chunk, bool* whole = nullptr);
std::optional<Bytes> lcontext_WriteNames(const std::vector<std::string>& names);

// `Lscr`: one script. Old code is upgraded and old strings become UTF-8.
int lcontext_ReadScript(VmContext& vm, ByteSpan chunk, ScriptBlock& script, int version);
std::optional<Bytes> lcontext_WriteScript(const ScriptBlock& script);

// A name or string as a movie of that version stores it, in UTF-8.
std::string storedTextToUtf8(VmContext& vm, std::string text, int version);

}  // namespace ruvi
