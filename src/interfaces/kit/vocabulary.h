// The properties and methods of a module's object as tables of names.
//
//   static constexpr NamedProperty<Dial> kProperties[] = {{"angle", &Dial::getAngle, &Dial::setAngle}};
//   ZunResult GetProp(Symbol name, ScriptValue& value) override { return getNamed<kProperties>(*this, name, value); }
#pragma once

#include <array>
#include <iterator>
#include <string_view>

#include "interfaces/module/script_object.h"

namespace ruvi {

template <class Object>
struct NamedProperty {
  std::string_view name;
  ZunResult (Object::*get)(ScriptValue&);
  ZunResult (Object::*set)(const ScriptValue&) = nullptr;
};

template <class Object>
struct NamedMethod {
  std::string_view name;
  ZunResult (Object::*call)(ZunMmCallInfo&);
};

// The row with that name, in any table of rows that have one, or null. Symbols last as long as the process, so the
// names of a table are looked up once.
template <const auto& kRows>
auto findNamed(Symbol name) -> decltype(&kRows[0]) {
  static const auto symbols = [] {
    std::array<Symbol, std::size(kRows)> all;
    for (size_t i = 0; i < all.size(); ++i) all[i] = sym_NameStoreFind(kRows[i].name);
    return all;
  }();
  for (size_t i = 0; i < symbols.size(); ++i) {
    if (symbols[i] == name) return &kRows[i];
  }
  return nullptr;
}

template <const auto& kRows, class Object>
ZunResult getNamed(Object& object, Symbol name, ScriptValue& value) {
  const auto* row = findNamed<kRows>(name);
  return row && row->get ? (object.*row->get)(value) : kErrNoSuchProperty;
}

// Modules differ in what they answer for a property that can only be read.
template <const auto& kRows, class Object>
ZunResult setNamed(Object& object, Symbol name, const ScriptValue& value, ZunResult readOnly = kErrReadOnlyProperty) {
  const auto* row = findNamed<kRows>(name);
  if (!row) return kErrNoSuchProperty;
  return row->set ? (object.*row->set)(value) : readOnly;
}

template <const auto& kRows, class Object>
ZunResult callNamed(Object& object, ZunMmCallInfo& call) {
  const auto* row = findNamed<kRows>(call.method);
  return row ? (object.*row->call)(call) : kErrNoSuchMethod;
}

}  // namespace ruvi
