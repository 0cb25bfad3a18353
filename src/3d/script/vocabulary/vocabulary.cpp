#include "3d/script/vocabulary/vocabulary.h"

#include <algorithm>
#include <array>
#include <span>
#include <unordered_map>

#include "3d/script/vocabulary/names.h"

namespace ruvi {
namespace {

using Names = std::span<const std::string_view>;

// Symbols of a table, interned once; symbols last as long as the process. A name listed twice answers its first
// place.
struct SymbolTable {
  std::vector<Symbol> symbols;
  std::unordered_map<Symbol, int32_t> places;

  explicit SymbolTable(Names names) {
    symbols.reserve(names.size());
    for (const std::string_view name : names) {
      places.emplace(sym_NameStoreFind(name), static_cast<int32_t>(symbols.size()));
      symbols.push_back(sym_NameStoreFind(name));
    }
  }
  int32_t find(Symbol name, int32_t missing) const {
    const auto at = places.find(name);
    return at == places.end() ? missing : at->second;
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

const Tables& tables() {
  static const Tables kTables;
  return kTables;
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
