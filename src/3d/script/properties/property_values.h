// A script value in a property stream: a type word and the value's body, in the same order as the host's values;
// symbols are written by name the first time a stream meets them and by index after, and lists nest no deeper
// than a stream may read back.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/host/lists.h"
#include "interfaces/host/player.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/host/values.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "registry/callback.h"

namespace ruvi::property_values {

inline constexpr size_t kMostSymbols = 256;
// The bytes of a symbol's name that a stream keeps, cut at a whole character. A string is kept whole, as long as the
// writer wrote it.
inline constexpr size_t kLongestSymbol = 255;

// Symbols met while one stream is written or read; the first meeting writes the name, later ones its index.
struct SymbolTable {
  std::vector<Symbol> symbols;
  // The names that were longer than a stream keeps, as the script knows them, each once, in the order written.
  std::vector<std::string> cut;
  int32_t indexOf(Symbol symbol) const {
    const auto at = std::find(symbols.begin(), symbols.end(), symbol);
    return at == symbols.end() ? -1 : static_cast<int32_t>(at - symbols.begin());
  }
  void add(Symbol symbol) {
    if (symbols.size() < kMostSymbols) symbols.push_back(symbol);
  }
};

// The host's services that a value's coding asks for, once a stream.
struct HostValues {
  static HostValues of(IZunCallback& host, IZunMmUtils& utils);

  IZunMmUtils& utils;
  Ref<IZunMmList> lists;
  Ref<IZunMmColor> colors;
  Ref<IZunMmVectorServices> vectors;
  Ref<IZunVtValue> references;
};

void writeText(ByteWriter& out, std::string_view text);
// A text of at most `keep` bytes; the rest of its bytes are passed over.
std::optional<std::string> readText(ByteReader& in, size_t keep);
void writeValue(ByteWriter& out, const ScriptValue& value, HostValues& host, SymbolTable& symbols, int depth);
ZunResult readValue(ByteReader& in, ScriptValue& out, HostValues& host, SymbolTable& symbols, int depth);
// The bytes that writeValue writes for the value.
size_t valueSize(const ScriptValue& value, HostValues& host, SymbolTable& symbols, int depth);

}  // namespace ruvi::property_values
