/*
 * Tests the module kit by declaring one small module and reading it back through the registry. A
 * counting script class and an asset that stores two byte strings go into a class table, and a
 * register function adds their script and member type entries. The first three tests open a
 * RegistryScope over that table before they ask the registry or a ModuleHosting for anything. The
 * last one needs neither and duplicates assets directly.
 */
#include <gtest/gtest.h>

#include "interfaces/host/notifications.h"
#include "interfaces/hosting/module_hosting.h"
#include "interfaces/kit/default_actor.h"
#include "interfaces/kit/default_asset.h"
#include "interfaces/kit/default_value.h"
#include "interfaces/kit/script_class.h"
#include "interfaces/kit/vocabulary.h"
#include "registry/registry.h"

namespace ruvi {
namespace {

class Counter final : public ScriptClass<Counter> {
 public:
  using ScriptClass::ScriptClass;
  ZunResult addOne(ZunMmCallInfo&) { return add(1); }
  ZunResult addTen(ZunMmCallInfo&) { return add(10); }

  static constexpr ZunID kClassId = ZunID("00000021-1111-2222-3333-444444444444");
  // A method's index is its place among the rows that declare one: "new" is 0, addOne 1 and addTen
  // 2. The comment row and the empty row appear in the message text but take no number.
  static constexpr MessageRow<Counter> kMessages[] = {
      {"new object me"},           {" -- Counting"}, {"one object me -- adds 1", &Counter::addOne}, {""},
      {"* ten", &Counter::addTen},
  };
  int total = 0;

 private:
  ZunResult add(int amount) {
    total += amount;
    return kOk;
  }
};

class Note final : public Component<DefaultAsset> {
 public:
  Bytes props, media;

 private:
  Bytes saveProps() override { return props; }
  Bytes saveMedia() override { return media; }
  ZunResult loadProps(ByteSpan bytes) override { return load(props, bytes); }
  ZunResult loadMedia(ByteSpan bytes) override { return load(media, bytes); }
  static ZunResult load(Bytes& into, ByteSpan bytes) {
    into.assign(bytes.begin(), bytes.end());
    return kOk;
  }
};

constexpr ZunID kNoteId = ZunID("00000022-1111-2222-3333-444444444444");
constexpr ZunID kWipeId = ZunID("00000023-1111-2222-3333-444444444444");
// Registered under the symbol that kNoteId already has, and given no row in kClasses, so it tests
// both a name clash and an id that nothing can create.
constexpr ZunID kTwinId = ZunID("00000024-1111-2222-3333-444444444444");

ZunResult registerAll(RegCache& cache, IZunCallback&) {
  registerScript<Counter>(cache, scriptBanner("Counter"), Safety::UnrestrictedOnly);
  registerMemberType(cache, kNoteId, {"note", "A Note", kAssetMayBeLinked, Safety::SafeWhenRestricted});
  registerMemberType(cache, kTwinId, {"note", "Another"});
  registerMemberType(cache, kWipeId, {.symbol = "wiper", .displayName = "Wipe", .actorType = ActorType::Transition});
  return kOk;
}

// Note serves two ids, so the asset and the transition differ only in how registerAll describes
// them.
constexpr ClassRow kClasses[] = {classRow<Counter>(), classRow<Note>(kNoteId), classRow<Note>(kWipeId)};
constexpr ModuleRow kModule = {"Kit", kClasses, &registerAll};
constexpr const ModuleRow* kTable[] = {&kModule};

TEST(ScriptClass, NumbersMethodsAsItsMessageTableDoes) {
  const RegistryScope scope(kTable);
  EXPECT_EQ(reg_GetRegCache()->find(Counter::kClassId, IZunMmXScript::kId)->getOr("msgTable", std::string()),
            "plix Counter -- version 12.1.6.r156\nnew object me\n -- Counting\none object me -- adds 1\n\n* ten\n");

  // Made directly, since creation through the registry fails here, as the end of this test shows.
  const auto counter = makeRef<Counter>(scope.registry());
  const auto call = [&](int32_t index) {
    ZunMmCallInfo info{.methodIndex = index};
    return uint32_t(counter->Call(info));
  };
  // Index 0 adds nothing, 1 adds 1 and 2 adds 10 twice, which gives the 21 below.
  for (const int32_t index : {0, 1, 2, 2}) EXPECT_EQ(call(index), 0u);
  EXPECT_EQ(counter->total, 21);
  // One below the first index and one past the last, which is 2.
  for (const int32_t index : {-1, 3}) EXPECT_EQ(call(index), 0x800407dfu);

  Ref<IZunMmXScript> made;
  EXPECT_EQ(reg_CreateInstance(Counter::kClassId, made), kErrNoInterface) << "there are no services to give it";
}

TEST(ModuleHosting, ListsMemberTypesAndMakesTheirAssets) {
  const RegistryScope scope(kTable);
  const ModuleHosting hosting;
  const PlixClassTable& table = hosting.classTable();
  const Symbol note = sym_NameStoreFind("note"), wiper = sym_NameStoreFind("wiper"),
               missing = sym_NameStoreFind("unknown");
  EXPECT_EQ(table.duplicates(), std::vector<std::string>{"note"});
  // The first registration keeps the symbol; the twin's "Another" does not replace it.
  EXPECT_EQ(table.find(note)->displayName(), "A Note");
  EXPECT_EQ(reg_FindPlixClass(table, kWipeId), 2);
  EXPECT_EQ(reg_GetPlixClassIndex(table, missing), -1);
  EXPECT_TRUE(reg_IsTransitionClass(table, wiper));
  EXPECT_FALSE(reg_IsTransitionClass(table, note));

  const struct {
    Symbol key;
    bool restricted;
    uint32_t result, caps;
  } cases[] = {
      {note, true, 0, 0x1000}, {wiper, false, 0, 0}, {wiper, true, 0x800407f3, 0}, {missing, false, 0x800407d3, 0}};
  for (const auto& each : cases) {
    Ref<IZunMmXAsset> asset;
    // Starts at a value that no case expects, so a 0 proves that the call wrote it, on failure
    // too.
    uint32_t caps = 1;
    EXPECT_EQ(uint32_t(reg_CreatePlixAsset(table, each.key, each.restricted, asset, caps)), each.result);
    EXPECT_EQ(caps, each.caps);
    EXPECT_EQ(bool(asset), each.result == 0);
  }
}

TEST(ModuleHosting, SharesOneObjectOfAClass) {
  const RegistryScope scope(kTable);
  ModuleHosting hosting;
  Ref<IZunUnknown> first, second;
  // Looking for an object does not create it.
  EXPECT_EQ(hosting.existingObject(kNoteId), nullptr);
  ASSERT_EQ(hosting.sharedObject(kNoteId, first), kOk);
  ASSERT_EQ(hosting.sharedObject(kNoteId, second), kOk);
  EXPECT_EQ(first, second);
  // The twin is registered as a member type, but no class row can make it.
  EXPECT_TRUE(failed(hosting.sharedObject(kTwinId, second)));
}

TEST(DefaultAsset, DuplicatesItsMediaUnlessItIsLinked) {
  const auto original = makeRef<Note>();
  original->props = {1, 2};
  // 1,048,581 bytes, an odd size, so copying in even-sized blocks must also carry a short tail.
  original->media = Bytes((1 << 20) + 5, 7);
  for (const bool linked : {false, true}) {
    const auto copy = makeRef<Note>();
    ASSERT_EQ(reg_AssetDuplicateFrom(*copy, *original, linked), kOk);
    EXPECT_EQ(copy->props, original->props);
    // A linked copy takes the properties but leaves its media empty.
    EXPECT_TRUE(copy->media == (linked ? Bytes() : original->media));
  }
}

}  // namespace
}  // namespace ruvi
