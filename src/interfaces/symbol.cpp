/*
 * Interns names as small numbers. A lookup folds the name's case and searches the map; on a miss
 * it appends the spelling to the list, and the index there becomes the Symbol. The store is built
 * on first use from the same list that makes the enum, so a built-in name's index equals its
 * enumerator.
 */
#include "interfaces/symbol.h"

#include <deque>
#include <string>
#include <unordered_map>

#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr const char* kBuiltinNames[] = {
#define SYMBOL(name) #name,
#define SYMBOL_AS(name, text) text,
#include "interfaces/symbol_names.inc"
#undef SYMBOL
#undef SYMBOL_AS
};

class SymbolNameStore {
 public:
  SymbolNameStore() {
    // Two built-in names that differ only in case would share one slot and shift the numbers after
    // them.
    for (const char* name : kBuiltinNames) find(name, true);
  }

  Symbol find(std::string_view name, bool create) {
    std::string key = txt_FoldCase(name);
    if (const auto found = symbols_.find(key); found != symbols_.end()) return found->second;
    if (!create) return kNoSymbol;
    const auto symbol = static_cast<Symbol>(names_.size());
    names_.emplace_back(name);
    symbols_.emplace(std::move(key), symbol);
    return symbol;
  }

  std::string_view nameOf(Symbol symbol) const {
    // kNoSymbol, -1, becomes a huge index here and so gives the empty text.
    const auto index = static_cast<size_t>(symbol);
    return index < names_.size() ? std::string_view(names_[index]) : "";
  }

 private:
  std::deque<std::string> names_;                    // a deque, so that the texts never move
  std::unordered_map<std::string, Symbol> symbols_;  // by lower-case name
};

SymbolNameStore& store() {
  static SymbolNameStore names;
  return names;
}

}  // namespace

Symbol sym_NameStoreFind(std::string_view name, bool create) { return store().find(name, create); }

std::string_view sym_GetName(Symbol symbol) { return store().nameOf(symbol); }

}  // namespace ruvi
