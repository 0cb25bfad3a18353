// The kinds that scripts make by name and what each script modifier is made of.
#include <gtest/gtest.h>

#include "3d/geometry/primitives/primitive_generators.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/resources/resource_wrappers.h"

namespace ruvi {
namespace {

// Looks kinds up in two ways, by a script symbol and by a live engine object, and checks that an
// unknown name counts as an answer and not as an error. Both tests install the wrappers
// themselves, so neither relies on the other having run first.
TEST(ModifierManager, KindsBySymbolAndByObject) {
  InstallResourceWrappers();
  const CZun3dModifierMgr& manager = CZun3dModifierMgr::Get();
  const struct {
    const char* name;
    KindCategory category;
  } cases[] = {
      {"sphere", KindCategory::Resource},
      {"PLANE", KindCategory::Resource},
      {"painter", KindCategory::ReplacingShader},
      {"standard", KindCategory::AddingShader},
      {"lod", KindCategory::Parameters},
      {"keyAnimation", KindCategory::Modifier},
      // Script modifier names are no kinds.
      {"keyFramePlayer", KindCategory::None},
      {"teapot", KindCategory::None},
  };
  for (const auto& c : cases) {
    const EngineKind* kind = nullptr;
    KindCategory category{};
    // The call returns kOk even for "teapot"; a miss shows only as category None with a null kind,
    // so both are checked below.
    EXPECT_EQ(manager.findKindBySymbol(sym_NameStoreFind(c.name), kind, category), kOk);
    EXPECT_EQ(category, c.category) << c.name;
    EXPECT_EQ(kind != nullptr, c.category != KindCategory::None) << c.name;
  }

  // The temporary from makeRef ends with this statement, so box must hold its own reference for
  // the lookups that follow.
  const Ref<QLXMarker> box = Ref<QLXMarker>(static_cast<QLXModifier*>(makeRef<CQLXBoxGenerator>().get()));
  const EngineKind* kind = nullptr;
  KindCategory category{};
  EXPECT_EQ(manager.findKindByObject(*box, kind, category), kOk);
  // Stops the test here on null, since the next line dereferences kind.
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->name, "box");
  WrapperMaker maker = nullptr;
  EXPECT_EQ(manager.findWrapperClass(*box, maker), kOk);
  EXPECT_NE(maker, nullptr);
}

TEST(ModifierManager, ScriptModifiersByTheirParts) {
  InstallResourceWrappers();
  CZun3dModifierMgr& manager = CZun3dModifierMgr::Get();
  const struct {
    const char* modifier;
    std::vector<std::string_view> parts;
  } cases[] = {
      {"toon", {"edges", "painter", "inker"}},
      {"keyframePlayer", {"keyAnimation", "keyParm"}},
      {"lod", {"modelResource", "lod"}},
      {"toon2", {"edges", "newsprint", "inker"}},
      {"edges", {}},
  };
  for (const auto& c : cases) {
    std::span<const EngineKind* const> parts;
    // "edges" is a part of "toon" but has no parts of its own: that gives kOk and an empty span.
    EXPECT_EQ(manager.composition(sym_NameStoreFind(c.modifier), parts), kOk);
    std::vector<std::string_view> names;
    for (const EngineKind* part : parts) names.push_back(part->name);
    // Vectors compare element by element, so the order of the parts counts as well as their names.
    EXPECT_EQ(names, c.parts) << c.modifier;
  }
}

}  // namespace
}  // namespace ruvi
