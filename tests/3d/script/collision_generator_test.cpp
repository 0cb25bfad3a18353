// The placeholder collision generator, made by its class id through the registry of a running player, as any class
// of the 3D module is: the fixed answer of each operation while it lives, and that it is gone once it has been ended.
#include <gtest/gtest.h>

#include <functional>

#include "3d/scene/modifiers/modifier.h"
#include "3d/script/modifiers/collision_generator.h"
#include "3d/script/support/results.h"
#include "registry/registry.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

TEST(CollisionGenerator, TheRegistryMakesOneWhoseEveryOperationHasAFixedAnswer) {
  AuthoringSession session;  // the player with its modules, as ruvi-author opens it
  Ref<IZun3dGenerator> generator;
  ASSERT_EQ(reg_CreateInstance(CZun3dGenCollision::kClassId, generator), kOk);
  auto* made = dynamic_cast<CZun3dGenCollision*>(generator.get());
  const auto collision = query<IZun3dGenCollision>(*generator);
  const auto value = query<IZunMmXValue>(*generator);
  ASSERT_TRUE(made && collision && value);
  EXPECT_TRUE(generator->isAlive());

  std::string name = "kept";
  auto type = Symbol{7};
  Ref<IZun3dGenerator> next = generator;
  ScriptValue out = 5;
  ZunMmCallInfo call{.method = sym_NameStoreFind("foo")};
  int32_t count = -1;
  Symbol ilk = Symbol{7};
  // Each operation, its answer while the object lives and once it has been ended.
  const struct {
    const char* operation;
    std::function<ZunResult()> call;
    ZunResult alive, ended;
  } kCases[] = {
      {"getEngineObject",
       [&] {
         Ref<QLXModifier> engine;
         return generator->getEngineObject(engine);
       },
       kOk, kErr3dGone},
      {"setModifier", [&] { return generator->setModifier(generator.get()); }, kOk, kErr3dGone},
      {"getNextModifier", [&] { return made->getNextModifier(next); }, kOk, kErr3dGone},
      {"getName", [&] { return generator->getName(name); }, kOk, kOk},
      {"getType", [&] { return generator->getType(type); }, kOk, kOk},
      {"operation 3", [&] { return collision->Operation(3); }, kOk, kErr3dGone},
      {"operation 8", [&] { return collision->Operation(8); }, kOk, kErr3dGone},
      {"operation 9", [&] { return collision->Operation(9); }, kErrNotSupported, kErrNotSupported},
      {"CountProps", [&] { return value->CountProps(count); }, kOk, kOk},
      {"GetProp", [&] { return value->GetProp(kVoid, sym_NameStoreFind("name"), {}, out); }, kErrNoSuchProperty,
       kErrNoSuchProperty},
      {"SetProp", [&] { return value->SetProp(sym_NameStoreFind("name"), {}, 1); }, kErrNoSuchProperty,
       kErrNoSuchProperty},
      {"AccessPropRef", [&] { return value->AccessPropRef(kVoid, sym_NameStoreFind("name"), {}, out); },
       kErrAccessNotSupported, kErrAccessNotSupported},
      {"CallMethod", [&] { return value->CallMethod(call); }, kErrNoSuchMethod, kErrNoSuchMethod},
      {"SetData", [&] { return value->SetData(nullptr); }, kErrNotSupported, kErrNotSupported},
      {"GetContents", [&] { return value->GetContents(out); }, kErrNotSupported, kErrNotSupported},
      {"GetIlk", [&] { return value->GetIlk(ilk); }, kOk, kOk},
      {"IsIlk", [&] { return value->IsIlk(kVoid, out); }, kOk, kOk},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.call(), c.alive) << c.operation;
  // Nothing is written where the operations leave their answers, but the next modifier, which is none.
  EXPECT_EQ(name, "kept");
  EXPECT_EQ(type, Symbol{7});
  EXPECT_EQ(ilk, Symbol{7});
  EXPECT_EQ(next, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(out.identical(5));

  ScriptValue text;
  ASSERT_EQ(value->StringRep(text), kOk);
  EXPECT_EQ(text.text(), "genCollision( IZun3dGenCollision::getName() is not implemented )");
  ScriptValue own, again;
  ASSERT_EQ(made->getValue(own), kOk);
  ASSERT_EQ(made->getValue(again), kOk);
  EXPECT_TRUE(own.isObject() && own.identical(again));
  Ref<IZun3dGenCollision> inside;
  ASSERT_EQ(made->unwrap(own, inside), kOk);
  EXPECT_EQ(inside.get(), collision.get());

  EXPECT_EQ(made->term(), kOk);
  EXPECT_EQ(made->term(), kErr3dGone);
  EXPECT_FALSE(generator->isAlive());
  EXPECT_EQ(made->getValue(own), kErr3dGone);
  for (const auto& c : kCases) EXPECT_EQ(c.call(), c.ended) << c.operation << " once ended";
}

}  // namespace
}  // namespace ruvi
