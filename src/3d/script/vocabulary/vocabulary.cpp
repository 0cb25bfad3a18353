#include "3d/script/vocabulary/vocabulary.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <span>

#include "3d/script/vocabulary/names.h"

namespace ruvi {
namespace {

using Names = std::span<const std::string_view>;

// Symbols of a table, interned once; symbols last as long as the process. A name listed twice answers its first
// place. Symbols are small numbers, so the places sit in an open-addressed table of a power-of-two size, at most
// half full, found by a multiplicative hash of the number: a lookup is a multiplication and a probe or two.
struct SymbolTable {
  struct Slot {
    Symbol symbol = kNoSymbol;
    int32_t place = 0;
  };
  std::vector<Symbol> symbols;
  std::vector<Slot> slots;
  uint32_t shift = 32;

  explicit SymbolTable(Names names) {
    symbols.reserve(names.size());
    for (const std::string_view name : names) symbols.push_back(sym_NameStoreFind(name));
    size_t size = 2;
    while (size < symbols.size() * 2) size *= 2;
    slots.resize(size);
    shift = 32 - static_cast<uint32_t>(std::countr_zero(size));
    for (size_t place = 0; place < symbols.size(); ++place) {
      Slot* slot = &slots[home(symbols[place])];
      while (slot->symbol != kNoSymbol && slot->symbol != symbols[place]) slot = next(slot);
      if (slot->symbol == kNoSymbol) *slot = {symbols[place], static_cast<int32_t>(place)};
    }
  }
  size_t home(Symbol name) const { return (static_cast<uint32_t>(symbolNumber(name)) * 0x9E3779B1u) >> shift; }
  const Slot* next(const Slot* slot) const { return slot + 1 == slots.data() + slots.size() ? slots.data() : slot + 1; }
  Slot* next(Slot* slot) { return slot + 1 == slots.data() + slots.size() ? slots.data() : slot + 1; }
  int32_t find(Symbol name, int32_t missing) const {
    if (name == kNoSymbol) return missing;
    for (const Slot* slot = &slots[home(name)];; slot = next(slot)) {
      if (slot->symbol == name) return slot->place;
      if (slot->symbol == kNoSymbol) return missing;
    }
  }
  Symbol at(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < symbols.size() ? symbols[index] : Symbol{};
  }
};

struct Tables {
  SymbolTable kinds{vocab::kKindNames};
  SymbolTable constants{vocab::kConstantNames};
  std::vector<SymbolTable> properties;
  std::vector<SymbolTable> methods;

  Tables() {
    properties.reserve(kKind3dCount);
    methods.reserve(kKind3dCount);
    for (int kind = 0; kind < kKind3dCount; ++kind) {
      properties.emplace_back(vocab::kPropertyTables[kind]);
      methods.emplace_back(vocab::kMethodTables[kind]);
    }
  }
};

// The tables are made on first use; every later lookup reads them through one pointer, without the guard of a
// function's static or a call.
std::atomic<const Tables*> made{nullptr};

[[gnu::noinline, gnu::cold]] const Tables& makeTables() {
  static const Tables kTables;
  made.store(&kTables, std::memory_order_release);
  return kTables;
}

inline const Tables& tables() {
  const Tables* const built = made.load(std::memory_order_acquire);
  return built ? *built : makeTables();
}

size_t slot(Kind3d kind) { return std::min<size_t>(static_cast<size_t>(kind), kKind3dCount - 1); }

}  // namespace

int32_t LookupPropertyIndex(Kind3d kind, Symbol name) {
  return tables().properties[slot(kind)].find(name, kNoSuchName);
}
int32_t LookupMethodIndex(Kind3d kind, Symbol name) { return tables().methods[slot(kind)].find(name, kNoSuchName); }
Symbol PropertySymbol(Kind3d kind, int32_t index) { return tables().properties[slot(kind)].at(index); }
Symbol MethodSymbol(Kind3d kind, int32_t index) { return tables().methods[slot(kind)].at(index); }
int32_t PropertyCount(Kind3d kind) { return static_cast<int32_t>(tables().properties[slot(kind)].symbols.size()); }

Event3d LookupEvent(Symbol name) {
  return static_cast<Event3d>(tables().properties[static_cast<size_t>(Kind3d::Event)].find(name, kNoSuchEvent));
}

int32_t LookupKind(Symbol name) { return tables().kinds.find(name, kNoSuchKind); }
int32_t LookupConstant(Symbol name) { return tables().constants.find(name, kNoSuchConstant); }
Symbol ConstantSymbol(int32_t index) { return tables().constants.at(index); }
Symbol KindSymbol(Kind3d kind) { return tables().kinds.at(static_cast<int32_t>(kind)); }

std::vector<Symbol> ListPropertyNames(Kind3d kind, bool withHeader) {
  std::vector<Symbol> names;
  if (withHeader) names.push_back(KindSymbol(kind));
  const auto& rows = tables().properties[slot(kind)].symbols;
  names.insert(names.end(), rows.begin(), rows.end());
  return names;
}

}  // namespace ruvi
