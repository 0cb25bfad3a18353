// The kinds of engine object that scripts make by name, and what each script modifier is made of. Every kind has
// its place and category here; the folder of wrappers that serves a kind registers how its engine object is made,
// how one is recognised and which wrapper it gets. Lookups take the first row that matches.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "3d/base/unknown.h"
#include "3d/script/world/world_object.h"
#include "interfaces/symbol.h"
#include "platform/base/result.h"

namespace ruvi {

class QLXMarker;

enum class KindCategory : int32_t {
  None = 0,
  Resource = 1,         // a generator at the head of a model resource's chain
  Modifier = 2,         // sits on the modifier chain of the model's resource
  Parameters = 3,       // sits on the parameter chain of the model node
  ReplacingShader = 4,  // switches the surface drawing of the shaders before it off
  AddingShader = 5,     // drawn in addition to the shaders before it
};

// What the folder that serves a kind tells the manager. Rows of one engine class share `answers`.
struct EngineKindHooks {
  Ref<QLXMarker> (*make)() = nullptr;
  bool (*answers)(QLXMarker& object) = nullptr;
  WrapperMaker wrapper = nullptr;
};

struct EngineKind {
  std::string_view name;
  KindCategory category = KindCategory::None;
  EngineKindHooks hooks;
};

class CZun3dModifierMgr {
 public:
  static CZun3dModifierMgr& Get();

  // Gives every row its symbol; later calls change nothing.
  void init();
  bool initialised() const { return initialised_; }

  // Fills in the hooks of every row of that name; kErr3dNotFound when no row has it.
  ZunResult registerKind(std::string_view name, const EngineKindHooks& hooks);

  // The wrapper of the first row whose kind the object is; null when none. kErr3dGone before init.
  ZunResult findWrapperClass(QLXMarker& object, WrapperMaker& out) const;
  // The first row of the symbol: its category (None when no row has it) and the row itself.
  ZunResult findKindBySymbol(Symbol symbol, const EngineKind*& kind, KindCategory& category) const;
  // The first row whose kind the object is.
  ZunResult findKindByObject(QLXMarker& object, const EngineKind*& kind, KindCategory& category) const;
  // The kinds a script modifier is made of, in the order they are attached; empty for a name that is none.
  ZunResult composition(Symbol modifier, std::span<const EngineKind* const>& parts);

  std::span<const EngineKind> kinds() const { return kinds_; }

 private:
  CZun3dModifierMgr();

  static constexpr int kKindCount = 28;
  static constexpr int kCompositionCount = 21;
  EngineKind kinds_[kKindCount];
  Symbol kindSymbols_[kKindCount] = {};
  Symbol compositionSymbols_[kCompositionCount] = {};
  const EngineKind* compositionParts_[kCompositionCount] = {};
  bool initialised_ = false;
};

}  // namespace ruvi
