// A script class whose message table is a table of rows, so that a line and the method it calls cannot drift apart.
//
//   class Counter final : public ScriptClass<Counter> {
//    public:
//     using ScriptClass::ScriptClass;
//     ZunResult add(ZunMmCallInfo& call);
//
//     static constexpr ZunID kClassId = ...;
//     static constexpr MessageRow<Counter> kMessages[] = {
//         {"new object me"},
//         {"-- Counting"},
//         {"add object me, integer amount", &Counter::add},
//     };
//   };
//
//   registerScript<Counter>(cache, scriptBanner("Counter"), Safety::SafeWhenRestricted);
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "interfaces/kit/module_object.h"
#include "interfaces/kit/registration.h"

namespace ruvi {

template <class Class>
struct MessageRow {
  std::string_view line;
  ZunResult (Class::*call)(ZunMmCallInfo&) = nullptr;  // Null for a comment, or a method with nothing to do.

  constexpr bool isMethod() const {
    const size_t start = line.find_first_not_of(' ');
    return start != std::string_view::npos && !line.substr(start).starts_with("--");
  }
};

template <class Class, class... OtherInterfaces>
class ScriptClass : public ModuleObject<IZunMmXScript, OtherInterfaces...> {
 public:
  using ModuleObject<IZunMmXScript, OtherInterfaces...>::ModuleObject;

  ZunResult Call(ZunMmCallInfo& call) override {
    static constexpr auto kMethods = methodsByIndex(std::make_index_sequence<std::size(Class::kMessages)>());
    if (static_cast<uint32_t>(call.methodIndex) >= kMethods.size()) return kErrNoSuchMethod;
    return kMethods[static_cast<size_t>(call.methodIndex)](static_cast<Class&>(*this), call);
  }

 private:
  using Method = ZunResult (*)(Class&, ZunMmCallInfo&);

  // Row's method, called straight: the compiler sees which it is, and may take it into this function whole.
  template <size_t Row>
  static ZunResult callRow(Class& object, ZunMmCallInfo& call) {
    // A plain test, which the compiler folds: a member pointer's comparison is no constant expression to every build.
    if (Class::kMessages[Row].call == nullptr) return kOk;
    return (object.*Class::kMessages[Row].call)(call);
  }

  // The rows that are methods, by their index.
  template <size_t... Rows>
  static constexpr auto methodsByIndex(std::index_sequence<Rows...>) {
    constexpr size_t kCount = std::ranges::count_if(Class::kMessages, &MessageRow<Class>::isMethod);
    std::array<Method, kCount> found{};
    size_t n = 0;
    ((Class::kMessages[Rows].isMethod() ? void(found[n++] = &callRow<Rows>) : void()), ...);
    return found;
  }
};

template <class Class>
RegistryDict& registerScript(RegCache& cache, std::string banner, Safety safety) {
  std::string table = std::move(banner) + '\n';
  for (const auto& row : Class::kMessages) table.append(row.line).push_back('\n');
  return registerScript(cache, Class::kClassId, std::move(table), safety);
}

}  // namespace ruvi
