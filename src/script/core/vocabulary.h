// Tables for the properties and methods of a value class.
//
//   constexpr PropertyRow<Timeout> kProperties[] = {
//       {sym::name, [](VmContext&, Timeout& t) -> ScriptValue { return t.name; }},
//       {sym::period, &getPeriod, &setPeriod},
//   };
//   bool Timeout::getProperty(VmContext& vm, Symbol name, ScriptValue& out) {
//     return readProperty(kProperties, *this, vm, name, out);
//   }
#pragma once

#include <iterator>

#include "script/core/conversions.h"
#include "script/core/script_call.h"

namespace ruvi {

template <class T>
struct PropertyRow {
  Symbol name;
  ScriptValue (*get)(VmContext&, T&) = nullptr;
  void (*set)(VmContext&, T&, const ScriptValue&) = nullptr;
};

template <class T>
struct MethodRow {
  Symbol name;
  ScriptValue (*run)(T&, ScriptCall&);
  int count = -1;  // the exact number of arguments, the receiver included; -1 for any
};

// The row of any table whose rows have a `name`, or null.
template <class Rows>
constexpr auto findRow(const Rows& rows, Symbol name) -> decltype(std::data(rows)) {
  for (const auto& row : rows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

template <class Rows, class T>
bool readProperty(const Rows& rows, T& self, VmContext& vm, Symbol name, ScriptValue& out) {
  const auto* row = findRow(rows, name);
  if (!row || !row->get) return false;
  out = row->get(vm, self);
  return true;
}

// What writing a property without a setter does: nothing (the caller says "no such property"), or "cannot be set".
enum class ReadOnly { Unhandled, Refused };

template <class Rows, class T>
bool writeProperty(const Rows& rows, T& self, VmContext& vm, Symbol name, const ScriptValue& value,
                   ReadOnly readOnly = ReadOnly::Unhandled) {
  const auto* row = findRow(rows, name);
  if (!row || (!row->set && readOnly == ReadOnly::Unhandled)) return false;
  if (row->set) {
    row->set(vm, self, value);
  } else {
    zvq_SetError(vm, ScriptError::CannotSetProperty, name);
  }
  return true;
}

template <class Rows, class T>
bool callMethod(const Rows& rows, T& self, ScriptCall& call) {
  const auto* row = findRow(rows, call.message);
  if (!row) return false;
  if (row->count < 0 || call.expectCount(row->count)) call.result = row->run(self, call);
  return !std::exchange(call.declined, false);
}

// The built-in `ilk`, which nearly every class answers: `{sym::ilk, &ilkMethod<Timeout>}`.
ScriptValue bi_Ilk(ScriptCall& call);

template <class T>
ScriptValue ilkMethod(T&, ScriptCall& call) {
  return bi_Ilk(call);
}

}  // namespace ruvi
