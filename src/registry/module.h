// What a module tells the registry: its classes, and a function that writes what it wants known about them.
//
//   constexpr ClassRow kClasses[] = {classRow<CMatrixScriptPlix>(), classRow<CMatrix>()};
//   const ModuleRow kMatrixModule = {"Matrix", kClasses, &registerMatrix};
#pragma once

#include <span>
#include <string_view>
#include <type_traits>

#include "registry/callback.h"

namespace ruvi {

inline constexpr std::string_view kModuleVersion = "12.1.6";
inline constexpr std::string_view kModuleBuild = "156";

struct ClassRow {
  ZunID classId;
  ZunResult (*create)(IZunCallback& callback, Ref<IZunUnknown>& object);
};

// Makes a `Class`, from the callback if its constructor takes one. A class whose set-up can fail has `ZunResult
// init()`.
template <class Class>
ZunResult createObject(IZunCallback& callback, Ref<IZunUnknown>& object) {
  Ref<Class> made;
  if constexpr (std::is_constructible_v<Class, IZunCallback&>) {
    made = makeRef<Class>(callback);
  } else {
    made = makeRef<Class>();
  }
  if constexpr (requires { made->init(); }) {
    if (const ZunResult result = made->init(); failed(result)) return result;
  }
  object = query<IZunUnknown>(*made);
  return kOk;
}

template <class Class>
constexpr ClassRow classRow(const ZunID& classId = Class::kClassId) {
  return {classId, &createObject<Class>};
}

struct ModuleRow {
  std::string_view name;
  std::span<const ClassRow> classes;
  // Runs once the module's classes, and those of the modules before it, can be made. May be null.
  ZunResult (*Register)(RegCache& cache, IZunCallback& callback) = nullptr;
  std::string_view version = kModuleVersion;
};

// Interfaces without operations, which only name an entry.
class IZunRegister : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AC3E7803-0002-8FE5-0000-080007160DC3");
};
class IZunPlixLoadControl : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("70D7CCF4-615F-11CF-B48D-080007160DC3");
};

// A class with an entry for this interface is made and told when the registry closes.
class IZunMmTerminator : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("3F1B7C52-6E0A-4D91-9C37-52A8D04E61B1");

  virtual ZunResult Terminate() = 0;
};

// An object of a class with an entry for this interface gets its registration right after it was made for a member.
class RegistryDict;
class IZunInitFromDict : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("3F1B7C53-6E0A-4D91-9C37-52A8D04E61B1");

  virtual ZunResult InitFromDict(RegistryDict& registration) = 0;
};

}  // namespace ruvi
