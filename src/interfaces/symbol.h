// Symbols: the words of the script language, as small numbers that index one process-wide store of names.
// The built-in vocabulary has fixed numbers (`sym::mouseUp`, `sym::new_`); other names are numbered as they are met.
#pragma once

#include <cstdint>
#include <string_view>

namespace ruvi {

enum class Symbol : int32_t {
#define SYMBOL(name) name,
#define SYMBOL_AS(name, text) name,
#include "interfaces/symbol_names.inc"
#undef SYMBOL
#undef SYMBOL_AS
};

namespace sym {
using enum Symbol;
}

inline constexpr Symbol kNoSymbol{-1};

constexpr int32_t symbolNumber(Symbol symbol) { return static_cast<int32_t>(symbol); }

// The symbol of exactly this name, whatever its letter case. Without `create` an unknown name gives kNoSymbol.
Symbol sym_NameStoreFind(std::string_view name, bool create = true);

// The name as first stored; empty for an unassigned number. It ends in a NUL and lives as long as the process.
std::string_view sym_GetName(Symbol symbol);

}  // namespace ruvi
