/*
 * Looks up symbols by scanning the entries while a table is small, and through an index of
 * positions once it has outgrown that.
 */
#include "script/core/symbol_table.h"

#include <algorithm>

namespace ruvi {
namespace {

constexpr size_t kMaxScannedEntries = 24;

}  // namespace

uint32_t SymbolTable::positionOf(Symbol symbol) const {
  if (positions_.empty()) return std::ranges::find(entries_, symbol, &Entry::symbol) - entries_.begin();
  const auto found = positions_.find(symbol);
  return found == positions_.end() ? entries_.size() : found->second;
}

ScriptValue* SymbolTable::find(Symbol symbol) {
  const uint32_t position = positionOf(symbol);
  return position < entries_.size() ? &entries_[position].value : nullptr;
}

ScriptValue& SymbolTable::operator[](Symbol symbol) {
  if (ScriptValue* value = find(symbol)) return *value;
  entries_.push_back({symbol, kVoid});
  if (entries_.size() > kMaxScannedEntries) {
    // The 25th entry indexes all 25 at once; after that each pass adds just the new one. Positions
    // stay valid because entries are never removed singly.
    for (size_t i = positions_.size(); i < entries_.size(); ++i) positions_.emplace(entries_[i].symbol, i);
  }
  return entries_.back().value;
}

void SymbolTable::clear() {
  positions_.clear();
  std::exchange(entries_, {});  // releasing a value may run code that looks at the table
}

}  // namespace ruvi
