// SymbolTable, the map from symbols to values behind globals and instance properties, and the interning of names.
#pragma once

#include <string_view>
#include <unordered_map>
#include <vector>

#include "interfaces/script_value.h"

namespace ruvi {

// Entries stay in the order in which they were added, and keep their position. Adding one invalidates pointers.
class SymbolTable {
 public:
  struct Entry {
    Symbol symbol;
    ScriptValue value;
  };

  ScriptValue* find(Symbol symbol);
  const ScriptValue* find(Symbol symbol) const { return const_cast<SymbolTable*>(this)->find(symbol); }
  // As find, but tries the position in `hint` first and leaves the position found there.
  ScriptValue* find(Symbol symbol, uint32_t& hint) {
    if (hint >= entries_.size() || entries_[hint].symbol != symbol) [[unlikely]] {
      hint = positionOf(symbol);
      if (hint >= entries_.size()) return nullptr;
    }
    return &entries_[hint].value;
  }
  ScriptValue& operator[](Symbol symbol);  // a new entry is VOID

  size_t size() const { return entries_.size(); }
  Entry& entryAt(size_t position) { return entries_[position]; }
  auto begin() { return entries_.begin(); }
  auto end() { return entries_.end(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  void reserve(size_t count) { entries_.reserve(count); }
  void clear();

 private:
  uint32_t positionOf(Symbol symbol) const;  // size() when absent

  std::vector<Entry> entries_;
  std::unordered_map<Symbol, uint32_t> positions_;  // only for tables too large to scan
};

// The symbol of the first token of the text; kNoSymbol when that is a number, a string or nothing.
Symbol sym_Intern(VmContext& vm, std::string_view text);

}  // namespace ruvi
