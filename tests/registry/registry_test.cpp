/*
 * Checks the registry from several sides: making objects by class id, the entries that modules
 * leave in the cache, forwarding queries to the host services, and closing down. Small component
 * classes are offered through kTable, and a RegistryScope opens the registry for the length of a
 * test. Counters outside the classes record what the registry does with objects the tests never
 * hold. The later tests cover RegistryDict, QPString and PlixList, which need no scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>

#include "registry/plix_list.h"
#include "registry/qp_string.h"
#include "registry/registry.h"

namespace ruvi {
namespace {

class IProbe : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("00000001-1111-2222-3333-444444444444");

  virtual int answer() = 0;
};

// Shared by the tests in this file, and a closing scope over kTable can raise it, so a test that
// counts must first set it to 0.
int terminations = 0;

class Probe final : public Component<IProbe, IZunMmTerminator> {
 public:
  static constexpr ZunID kClassId = ZunID("00000002-1111-2222-3333-444444444444");
  int answer() override { return 42; }
  ZunResult Terminate() override {
    ++terminations;
    return kOk;
  }
};

class Broken final : public Component<IZunRegister> {
 public:
  static constexpr ZunID kClassId = ZunID("00000003-1111-2222-3333-444444444444");
  // A failing init makes the whole creation fail: the caller gets this error and no object.
  ZunResult init() { return kErrBadParam; }
};

// Like the player's services, it holds the callback and asks it for something as it starts.
class Services final : public Component<IProbe> {
 public:
  static inline int alive = 0;
  // The callback must not answer for IProbe yet, since this object is the one that would answer.
  // If it did, alive would grow by 100 instead of 1, and the check for exactly 1 would fail.
  explicit Services(IZunCallback& callback) : callback_(&callback) { alive += query<IProbe>(callback) ? 100 : 1; }
  ~Services() override { --alive; }
  int answer() override { return 7; }

 private:
  Ref<IZunCallback> callback_;
};

ZunResult registerProbe(RegCache& cache, IZunCallback&) {
  cache.AddEntry(Probe::kClassId, IProbe::kId).Put(key::kSafeForQuellarin, true);
  // This entry is how the registry learns that Probe wants to be told about the end. No test calls
  // Terminate itself.
  cache.AddEntry(Probe::kClassId, IZunMmTerminator::kId);
  return kOk;
}

// Services goes in under kHostServiceClassId, the id by which the registry finds the object it
// forwards queries to.
constexpr ClassRow kClasses[] = {classRow<Probe>(), classRow<Broken>(), classRow<Services>(kHostServiceClassId)};
constexpr ModuleRow kModule = {"Probe", kClasses, &registerProbe};
constexpr const ModuleRow* kTable[] = {&kModule};

TEST(Registry, MakesObjectsByIdAndSaysWhyNot) {
  const RegistryScope scope(kTable);
  Ref<IProbe> probe;
  ASSERT_EQ(reg_CreateInstance(Probe::kClassId, probe), kOk);
  EXPECT_EQ(probe->answer(), 42);

  // IProbe::kId names an interface and not a class, so nothing can be made. The failed call also
  // clears the reference, which still held the Probe from above.
  EXPECT_EQ(uint32_t(reg_CreateInstance(IProbe::kId, probe)), 0x80040005u);
  EXPECT_FALSE(probe);
  EXPECT_EQ(uint32_t(reg_CreateInstance(Broken::kClassId, probe)), 0x80040001u);
  Ref<IZunRegister> other;
  // Here the class exists but does not offer the interface asked for, which has an error of its
  // own.
  EXPECT_EQ(uint32_t(reg_CreateInstance(Probe::kClassId, other)), 0x80040004u);
  EXPECT_TRUE(failed(reg_AddStaticModule(kModule)));
}

TEST(Registry, KeepsWhatModulesRegister) {
  const RegistryScope scope(kTable);
  const auto entries = reg_GetRegCache()->entriesFor(IProbe::kId);
  // Services implements IProbe too, but only what registerProbe adds becomes an entry.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].module, &kModule);
  EXPECT_EQ(entries[0].dict->getOr("ClassID", ZunID{}), Probe::kClassId);
  EXPECT_TRUE(reg_IsSafeForQuellarin(Probe::kClassId));
  EXPECT_FALSE(reg_IsSafeForQuellarin(Broken::kClassId));
}

TEST(Registry, ForwardsQueriesToTheServicesUntilItCloses) {
  Ref<IZunCallback> callback;
  terminations = 0;
  {
    const RegistryScope scope(kTable);
    // This reference keeps the registry object alive past the scope, so that the calls after
    // closing can be checked.
    callback = Ref<IZunCallback>(&scope.registry());
    EXPECT_EQ(query<IProbe>(*callback)->answer(), 7);
    EXPECT_FALSE(query<IZunRegister>(*callback));
    EXPECT_EQ(Services::alive, 1);
  }
  // Closing made a Probe and terminated it, though this test created none. It also let go of
  // Services: that object holds the callback in turn, so the two would otherwise keep each other
  // alive.
  EXPECT_EQ(terminations, 1);
  EXPECT_EQ(Services::alive, 0);
  Ref<IProbe> probe;
  EXPECT_EQ(uint32_t(callback->CreateInstance(Probe::kClassId, probe)), 0x80040014u);
  EXPECT_FALSE(query<IProbe>(*callback));
}

int lastMade = -1;

// A ClassRow holds a plain function that can carry no data, so each mark needs a function of its
// own. It leaves the object null, and lastMade alone tells which row was used.
template <int kMark>
ZunResult makeMarked(IZunCallback&, Ref<IZunUnknown>&) {
  lastMade = kMark;
  return kOk;
}

template <int... kMark>
constexpr auto markedMakers(std::integer_sequence<int, kMark...>) {
  return std::array{&makeMarked<kMark>...};
}
constexpr auto kMakers = markedMakers(std::make_integer_sequence<int, 12>());

// Ids that sort before, between and after each other's, whichever module adds them.
ZunID idOf(int key) {
  ZunID id;
  // The factor scatters the order: keys 1, 2 and 3 give 37, 74 and 10, so 3 sorts before 1. As 101
  // is prime, keys below it never share a first byte. The last byte keeps the key itself, for the
  // test to read back.
  id.bytes[0] = static_cast<uint8_t>(key * 37 % 101);
  id.bytes[15] = static_cast<uint8_t>(key);
  return id;
}

// The row of the class that makes the object, or -1 when none does.
int madeBy(Registry& registry, int key) {
  // Reset first, or a maker run for an earlier key could be taken for this one.
  lastMade = -1;
  Ref<IZunUnknown> object;
  const ZunResult result = registry.newObject(idOf(key), object);
  EXPECT_TRUE(result == kOk || result == kErrNoClass) << key;
  return result == kOk ? lastMade : -1;
}

TEST(Registry, FindsEveryClassOfTheModulesAddedOneAfterAnother) {
  const auto row = [](int key, int mark) { return ClassRow{idOf(key), kMakers[mark]}; };
  const ClassRow first[] = {row(9, 0), row(2, 1), row(7, 2)};
  const ClassRow second[] = {row(5, 3)};
  const ClassRow third[] = {row(1, 4), row(8, 5), row(3, 6), row(6, 7)};
  // Key 7 already belongs to "first", so the whole module must be refused. Key 4 is new and must
  // not stay behind: it still finds nothing afterwards, and "fourth" can then add it with mark 10.
  const ClassRow taken[] = {row(4, 8), row(7, 9)};
  const ClassRow fourth[] = {row(4, 10), row(10, 11)};
  const ModuleRow modules[] = {{"first", first}, {"empty", {}},    {"second", second},
                               {"third", third}, {"taken", taken}, {"fourth", fourth}};
  const RegistryScope scope;
  Registry& registry = scope.registry();
  std::array<int, 11> expected;
  expected.fill(-1);
  for (const ModuleRow& module : modules) {
    const bool refused = module.name == "taken";
    EXPECT_EQ(registry.addModule(module), refused ? kErrBadParam : kOk) << module.name;
    if (!refused) {
      for (const ClassRow& added : module.classes)
        expected[added.classId.bytes[15]] = std::ranges::find(kMakers, added.create) - kMakers.begin();
    }
    // Every key is tried after each module, so an addition that hides an earlier class shows at
    // once. Key 0 is never added and stays at -1.
    for (int key = 0; key < std::ssize(expected); ++key)
      EXPECT_EQ(madeBy(registry, key), expected[key]) << module.name << " " << key;
  }
}

TEST(RegistryDict, ChecksTypesAndKeepsOrder) {
  const auto dict = makeRef<RegistryDict>();
  // The second Put of "b" replaces the value but keeps its place, so the order is b, a, c.
  // NewSubDict returns the new dictionary, so "x" lands inside "c".
  dict->Put("b", int64_t{1}).Put("a", "text").Put("b", int64_t{2}).NewSubDict("c").Put("x", true);
  int64_t number = 0;
  EXPECT_EQ(uint32_t(dict->Get("a", number)), 0x8004002Bu);
  EXPECT_EQ(uint32_t(dict->Get("A", number)), 0x8004002Au);
  EXPECT_EQ(dict->getOr("b", number), 2);
  EXPECT_TRUE(dict->subDict("c")->getOr("x", false));

  // With "a" gone, "c" moves from index 2 to 1, and index 2 is past the end.
  ASSERT_EQ(dict->Remove("a"), kOk);
  std::string second;
  ASSERT_EQ(dict->GetInfoByIndex(1, second), kOk);
  EXPECT_EQ(second, "c");
  EXPECT_EQ(uint32_t(dict->GetInfoByIndex(2, second)), 0x8004002Au);
}

TEST(QPString, HasOneTextForEveryKeyThatFits) {
  // A key of 249 characters still fits and gets the text for a missing string; one more character
  // gives an empty text.
  EXPECT_EQ(QPString(std::string(249, 'k'), 1).text(), "** String Not Available! **");
  EXPECT_EQ(QPString(std::string(250, 'k'), 1).text(), "");
}

PlixList sampleList() {
  PlixList list;
  list.AddPlixEntry();
  const size_t index = list.AddPlixEntry();
  EXPECT_EQ(list.SetPlixEntryProp(index, kPlixHasPackage, {}, {.number = 1}), kOk);
  EXPECT_EQ(list.SetPlixEntryProp(index, kPlixFileCount, PlixItemKind::Primary, {.number = 0x103}), kOk);
  EXPECT_EQ(list.SetPlixEntryProp(index, kPlixClassId, {}, {.id = Probe::kClassId}), kOk);
  EXPECT_EQ(list.SetPlixEntryProp(index, kPlixFileName, PlixItemKind::Primary, {.text = "old"}), kOk);
  EXPECT_EQ(list.SetPlixEntryProp(index, kPlixFileName, PlixItemKind::Primary, {.text = "Probe"}), kOk);
  return list;
}

TEST(PlixList, AnswersPropertiesByNumber) {
  const PlixList list = sampleList();
  // The count 0x103 is cut to its low byte, 3, and stored from bit 16 up: 3 << 16 is 0x30000. The
  // package mark adds 2.
  EXPECT_EQ(list.entries[1].flags, 0x00030002u);
  const struct {
    size_t index;
    int property, kind;
    uint32_t result;
    int64_t number;
    const char* text;
  } cases[] = {
      {9, 10, 0, 0, 2, ""},         {1, 2, 0, 0, 1, ""},           {1, 32, 0, 0, 0, ""},
      {1, 11, 2, 0, 3, ""},         {1, 11, 0, 0x80040c1e, 0, ""}, {1, 6, 0, 0, 0, "Probe"},
      {1, 6, 5, 0x80040c1f, 0, ""}, {2, 6, 0, 0x80040c1e, 0, ""},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(testing::Message() << each.property << " of kind " << each.kind);
    // A fresh value for each case, so that a refused property must leave the number at 0 and the
    // text empty.
    PlixValue value;
    EXPECT_EQ(uint32_t(list.GetPlixEntryProp(each.index, each.property, PlixItemKind(each.kind), value)), each.result);
    EXPECT_EQ(value.number, each.number);
    EXPECT_EQ(value.text, each.text);
  }
}

TEST(PlixList, SurvivesStorageAndRefusesEveryTruncation) {
  const Bytes stored = writePlixList(sampleList());
  EXPECT_EQ(stored[7], 1) << "one entry names a package";
  EXPECT_EQ(readPlixList(stored), sampleList());
  // Even a list short of its last byte must be refused as a whole, not read as a shorter one.
  for (size_t size = 0; size < stored.size(); ++size) EXPECT_FALSE(readPlixList(ByteSpan(stored).first(size))) << size;
}

}  // namespace
}  // namespace ruvi
