// The properties of a host object as a table. A setter names the type that it takes, and is called only with a value
// that converts to it. The subject has a member `vm`.
#pragma once

#include <algorithm>
#include <variant>

#include "host/support/from_value.h"

namespace ruvi {

template <class Subject>
struct HostProperty {
  template <class... Types>
  using SetterOf = std::variant<std::monostate, ZunResult (*)(Subject&, Types)...>;

  Symbol name;
  ScriptValue (*get)(Subject&);  // no value at all when what is stored has no meaning
  SetterOf<int64_t, double, Symbol, std::string_view, GfxPoint, ColorRecord, MovieMemberRef, ScriptValue> set = {};
};

template <class Subject>
using HostProperties = std::span<const HostProperty<std::type_identity_t<Subject>>>;

template <class Subject>
ZunResult getHostProperty(HostProperties<Subject> table, Subject& subject, Symbol name, ScriptValue& value) {
  const auto row = std::ranges::find(table, name, &HostProperty<Subject>::name);
  if (row == table.end()) return kErrNoSuchProperty;
  const QuietErrors quiet(subject.vm);
  ScriptValue read = row->get(subject);
  if (read.isNone()) return kErrOutOfRange;
  value = std::move(read);
  return kOk;
}

template <class Subject>
ZunResult callSetter(std::monostate, Subject&, const ScriptValue&) {
  return kErrReadOnlyProperty;
}

template <class Subject, class Type>
ZunResult callSetter(ZunResult (*set)(Subject&, Type), Subject& subject, const ScriptValue& value) {
  Type converted{};
  if (const ZunResult result = fromValue(subject.vm, value, converted); failed(result)) return result;
  const ZunResult result = set(subject, converted);
  return result == kErrOutOfRange ? refuseValue(value, result) : result;
}

template <class Subject>
ZunResult setHostProperty(HostProperties<Subject> table, Subject& subject, Symbol name, const ScriptValue& value) {
  const auto row = std::ranges::find(table, name, &HostProperty<Subject>::name);
  if (row == table.end()) return kErrNoSuchProperty;
  const QuietErrors quiet(subject.vm);
  return std::visit([&](auto set) { return callSetter(set, subject, value); }, row->set);
}

}  // namespace ruvi
