#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "3d/scene/palette/palette.h"

namespace ruvi {
namespace {

class Thing : public QLXUnknown {};

Ref<CQLXPalette> makePalette(uint32_t size = 10, uint32_t grow = 0) {
  auto palette = makeRef<CQLXPalette>();
  EXPECT_EQ(palette->Initialize(size, grow), qlx::kOk);
  return palette;
}

std::vector<uint32_t> addNames(QLXPalette& palette, const std::vector<std::string>& names) {
  std::vector<uint32_t> ids;
  for (const auto& name : names) {
    uint32_t id = 0;
    EXPECT_EQ(palette.Add(name, &id), qlx::kOk) << name;
    ids.push_back(id);
  }
  return ids;
}

std::vector<uint32_t> walk(QLXPalette& palette) {
  std::vector<uint32_t> ids;
  uint32_t id = 0;
  for (QLXRESULT step = palette.First(&id); step == qlx::kOk; step = palette.Next(&id)) ids.push_back(id);
  return ids;
}

TEST(Palette, HandsOutIdsFromOneAndGrowsByDoublingOrByItsStep) {
  auto doubling = makePalette(10, 0);
  std::vector<std::string> names;
  for (int i = 1; i <= 11; ++i) names.push_back("n" + std::to_string(i));
  const auto ids = addNames(*doubling, names);
  EXPECT_EQ(ids.front(), 1u);
  EXPECT_EQ(ids.back(), 11u);
  uint32_t id = 0;
  for (int i = 12; i <= 21; ++i) EXPECT_EQ(doubling->Add("m" + std::to_string(i), &id), qlx::kOk);
  EXPECT_EQ(id, 21u);

  auto stepped = makePalette(10, 5);
  addNames(*stepped, names);
  for (int i = 12; i <= 15; ++i) stepped->Add("m" + std::to_string(i), &id);
  EXPECT_EQ(id, 15u);
  EXPECT_EQ(stepped->Add("next", &id), qlx::kOk);
  EXPECT_EQ(id, 16u);
}

TEST(Palette, FindsNamesInAnyCaseAndKeepsTheirOwn) {
  auto palette = makePalette();
  const auto ids = addNames(*palette, {"Box", "Sphere"});
  uint32_t id = 99, size = 0;
  EXPECT_EQ(palette->Add("box", &id), qlx::kNameAlreadyPresent);
  EXPECT_EQ(id, ids[0]);
  palette->GetPaletteSize(&size);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(palette->Find("BOX", &id), qlx::kOk);
  EXPECT_EQ(id, ids[0]);
  std::string name;
  EXPECT_EQ(palette->GetName(id, &name), qlx::kOk);
  EXPECT_EQ(name, "Box");
  EXPECT_EQ(palette->Find("cube", &id), qlx::kNotFound);
  EXPECT_EQ(id, 0u);
}

TEST(Palette, ReusesTheLatestFreedIdFirst) {
  auto palette = makePalette();
  addNames(*palette, {"a", "b", "c", "d"});
  EXPECT_EQ(palette->DeleteById(2), qlx::kOk);
  EXPECT_EQ(palette->DeleteByName("C"), qlx::kOk);
  uint32_t id = 0;
  palette->Add("e", &id);
  EXPECT_EQ(id, 3u);
  palette->Add("f", &id);
  EXPECT_EQ(id, 2u);
  EXPECT_EQ(palette->DeleteById(7), qlx::kOutOfRange);
  EXPECT_EQ(palette->DeleteById(40), qlx::kOutOfRange);
}

TEST(Palette, GuardsItsDefaultEntry) {
  auto palette = makePalette();
  const auto ids = addNames(*palette, {"one", "two"});
  EXPECT_EQ(palette->SetDefault("Base"), qlx::kOk);
  const auto thing = makeRef<Thing>();
  EXPECT_EQ(palette->DeleteById(0), qlx::kDefaultEntry);
  EXPECT_EQ(palette->DeleteByName("base"), qlx::kDefaultEntry);
  EXPECT_EQ(palette->SetResourcePtr(0, thing.get()), qlx::kDefaultEntry);
  EXPECT_EQ(palette->SetDefaultResourcePtr(thing.get()), qlx::kOk);
  Ref<QLXUnknown> held;
  EXPECT_EQ(palette->GetResourcePtr(0, &held), qlx::kOk);
  EXPECT_EQ(held.get(), thing.get());

  // A default set afterwards leaves the entries and the next id alone.
  uint32_t id = 0;
  palette->Add("three", &id);
  EXPECT_EQ(id, ids.back() + 1);

  // A second default replaces the first, counted once.
  EXPECT_EQ(palette->SetDefault("Other"), qlx::kOk);
  uint32_t size = 0;
  palette->GetPaletteSize(&size);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(palette->Find("base", &id), qlx::kNotFound);
  EXPECT_EQ(palette->Find("other", &id), qlx::kOk);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(palette->GetResourcePtr(0, &held), qlx::kPaletteEntryEmpty);
  EXPECT_FALSE(held);
  EXPECT_EQ(palette->DeleteDefault(), qlx::kOk);
  EXPECT_EQ(palette->Find("other", &id), qlx::kNotFound);

  // A default may take a name that an entry holds: the name finds the default while it lasts, then the entry again;
  // and the default keeps the name when the entry goes.
  EXPECT_EQ(palette->SetDefault("TWO"), qlx::kOk);
  EXPECT_EQ(palette->Find("two", &id), qlx::kOk);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(palette->DeleteDefault(), qlx::kOk);
  EXPECT_EQ(palette->Find("Two", &id), qlx::kOk);
  EXPECT_EQ(id, ids[1]);
  EXPECT_EQ(palette->SetDefault("tWo"), qlx::kOk);
  EXPECT_EQ(palette->DeleteById(ids[1]), qlx::kOk);
  EXPECT_EQ(palette->Find("two", &id), qlx::kOk);
  EXPECT_EQ(id, 0u);
  std::string name;
  EXPECT_EQ(palette->GetName(0, &name), qlx::kOk);
  EXPECT_EQ(name, "tWo");
}

TEST(Palette, ANewDefaultTakesIdZeroOffTheFreeIdsWhereverItIs) {
  auto palette = makePalette();
  palette->SetDefault("First");
  addNames(*palette, {"b", "c"});
  palette->DeleteDefault();
  palette->DeleteById(1);
  palette->SetDefault("Second");
  uint32_t id = 0;
  palette->Add("d", &id);
  EXPECT_EQ(id, 1u);
  palette->Add("e", &id);
  EXPECT_EQ(id, 3u);
  palette->Find("second", &id);
  EXPECT_EQ(id, 0u);
}

TEST(Palette, CopyNamingNumbersEachBracketOnFromTheLast) {
  auto palette = makePalette();
  addNames(*palette, {"Backdrop"});
  palette->BeginCopyNaming();
  const auto ids = addNames(*palette, {"Backdrop", "Backdrop", "Overlay"});
  palette->EndCopyNaming();
  std::vector<std::string> names;
  for (uint32_t id : ids) palette->GetName(id, &names.emplace_back());
  EXPECT_EQ(names, (std::vector<std::string>{"Backdrop-copy1", "Backdrop-copy2", "Overlay-copy1"}));
  uint32_t id = 0;
  EXPECT_EQ(palette->Find("backdrop-copy2", &id), qlx::kOk);
  EXPECT_EQ(id, ids[1]);
  palette->BeginCopyNaming();
  palette->Add("Overlay", &id);
  palette->EndCopyNaming();
  std::string name;
  palette->GetName(id, &name);
  EXPECT_EQ(name, "Overlay-copy2");
}

// The run of numbered names that copies take: it follows names added in any case, ends at the first that goes or
// that the default entry takes, and grows again as they come back.
TEST(Palette, CountsTheRunOfNumberedNamesItHolds) {
  auto palette = makePalette();
  addNames(*palette, {"r-copy1", "R-COPY2", "r-copy3", "r-copy5", "r-copy10"});
  EXPECT_EQ(palette->NumberedRun("r-copy"), 3u);
  EXPECT_EQ(palette->NumberedRun("R-Copy"), 3u);
  EXPECT_EQ(palette->NumberedRun("r-copy1"), 0u);
  EXPECT_EQ(palette->DeleteByName("r-copy2"), qlx::kOk);
  EXPECT_EQ(palette->NumberedRun("r-copy"), 1u);
  addNames(*palette, {"r-copy2", "r-copy4"});
  EXPECT_EQ(palette->NumberedRun("r-copy"), 5u);
  EXPECT_EQ(palette->DeleteByName("r-copy01"), qlx::kNotFound);
  EXPECT_EQ(palette->SetDefault("r-copy3"), qlx::kOk);
  EXPECT_EQ(palette->NumberedRun("r-copy"), 2u);
}

TEST(Palette, WalksEveryEntryTheDefaultIncluded) {
  auto palette = makePalette();
  uint32_t id = 5;
  EXPECT_EQ(palette->First(&id), qlx::kPaletteEnd);
  palette->SetDefault("Default");
  EXPECT_EQ(walk(*palette), std::vector<uint32_t>{0});
  addNames(*palette, {"a", "b", "c"});
  palette->DeleteById(2);
  EXPECT_EQ(walk(*palette), (std::vector<uint32_t>{0, 1, 3}));
  id = 10;
  EXPECT_EQ(palette->Next(&id), qlx::kPaletteEnd);
  EXPECT_EQ(id, 10u);
  id = 3;
  EXPECT_EQ(palette->Previous(&id), qlx::kOk);
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(palette->Last(&id), qlx::kOk);
  EXPECT_EQ(id, 3u);
}

TEST(Palette, CompactsEntriesInTheirOrderAndMapsTheOldIds) {
  auto palette = makePalette();
  palette->SetDefault("zero");
  addNames(*palette, {"1", "two", "3", "4", "5", "6", "seven"});
  for (uint32_t gone : {1, 3, 4, 5, 6}) palette->DeleteById(gone);
  std::vector<uint32_t> map;
  ASSERT_EQ(palette->Compact(&map), qlx::kOk);
  ASSERT_EQ(map.size(), 11u);
  EXPECT_EQ(map[0], 0u);
  EXPECT_EQ(map[2], 1u);
  EXPECT_EQ(map[7], 2u);
  EXPECT_EQ(map[5], 0u);
  uint32_t id = 0;
  palette->Find("seven", &id);
  EXPECT_EQ(id, 2u);
  palette->Find("TWO", &id);
  EXPECT_EQ(id, 1u);
  palette->Add("eight", &id);
  EXPECT_EQ(id, 3u);

  auto empty = makePalette();
  EXPECT_EQ(empty->Compact(&map), qlx::kOutOfRange);
  EXPECT_EQ(empty->Add("still", &id), qlx::kOk);
  EXPECT_EQ(id, 1u);
}

TEST(Palette, ReleasesWhatItHoldsAndRefusesUseBeforeInitialize) {
  const auto thing = makeRef<Thing>();
  {
    auto palette = makePalette();
    uint32_t id = 0;
    palette->Add("thing", &id);
    palette->SetResourcePtr(id, thing.get());
    EXPECT_EQ(thing->refCount(), 2);
    uint32_t found = 0;
    EXPECT_EQ(palette->FindByResourcePtr(thing.get(), &found), qlx::kOk);
    EXPECT_EQ(found, id);
  }
  EXPECT_EQ(thing->refCount(), 1);

  auto fresh = makeRef<CQLXPalette>();
  uint32_t id = 0;
  EXPECT_EQ(fresh->Add("x", &id), qlx::kNotInitialised);
  EXPECT_EQ(fresh->Find("x", &id), qlx::kNotInitialised);
  EXPECT_EQ(fresh->Initialize(0, 0), qlx::kOutOfRange);
  EXPECT_EQ(fresh->Initialize(4, 0), qlx::kOk);
  EXPECT_EQ(fresh->Initialize(4, 0), qlx::kWrongState);
}

// Thousands of names and objects come and go in a scrambled order, in any case; after each round every name is
// found at the id that took it last with the case it was given, or not at all, and every object at the lowest id that
// holds it. Some names run to hundreds of bytes and end in a letter outside ASCII, so that the names that go leave
// holes of every size for the block of names to close up; a default that takes a held name hides that entry's name
// only while it lasts.
TEST(Palette, FindsEveryNameAndObjectThroughManyAddsAndDeletes) {
  auto palette = makePalette(4);
  std::vector<Ref<Thing>> things;
  for (int i = 0; i < 300; ++i) things.push_back(makeRef<Thing>());
  std::map<std::string, uint32_t> named;       // lower-cased name to its id
  std::map<std::string, std::string> spelt;    // lower-cased name to the name as it was given
  std::map<uint32_t, const QLXUnknown*> held;  // id to the object it holds
  uint64_t state = 12345;
  const auto next = [&](uint64_t below) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % below;
  };
  const auto nameOf = [&](uint64_t n) {
    std::string name = "Part" + std::to_string(n) + std::string(n % 3 == 0 ? n % 400 : 0, 'x');
    for (char& c : name) c = next(2) ? char(std::toupper(c)) : char(std::tolower(c));
    if (n % 5 == 0) name += next(2) ? "\xC3\x89" : "\xC3\xA9";  // E with an acute accent, in either case
    return name;
  };
  for (int round = 0; round < 6; ++round) {
    for (int step = 0; step < 4000; ++step) {
      const uint64_t n = next(5000);
      const std::string name = nameOf(n), key = "part" + std::to_string(n);
      uint32_t id = 0;
      const auto found = named.find(key);
      if (found == named.end()) {
        ASSERT_EQ(palette->Add(name, &id), qlx::kOk);
        named[key] = id;
        spelt[key] = name;
        if (next(3) == 0) {
          const auto& thing = things[next(things.size())];
          palette->SetResourcePtr(id, thing.get());
          held[id] = thing.get();
        }
      } else if (next(4) != 0) {
        ASSERT_EQ(palette->DeleteByName(name), qlx::kOk);
        held.erase(found->second);
        named.erase(found);
      } else {
        EXPECT_EQ(palette->Add(name, &id), qlx::kNameAlreadyPresent);
        EXPECT_EQ(id, found->second);
      }
    }
    for (uint64_t n = 0; n < 5000; ++n) {
      uint32_t id = 0;
      const auto found = named.find("part" + std::to_string(n));
      ASSERT_EQ(palette->Find(nameOf(n), &id), found == named.end() ? qlx::kNotFound : qlx::kOk) << n;
      EXPECT_EQ(id, found == named.end() ? 0u : found->second) << n;
      std::string name;
      if (found != named.end()) {
        EXPECT_EQ(palette->GetName(id, &name), qlx::kOk);
        EXPECT_EQ(name, spelt[found->first]);
      }
    }
    if (!named.empty()) {
      const auto& [key, id] = *std::next(named.begin(), static_cast<long>(next(named.size())));
      uint32_t found = 0;
      ASSERT_EQ(palette->SetDefault(spelt[key]), qlx::kOk);
      EXPECT_EQ(palette->Find(spelt[key], &found), qlx::kOk);
      EXPECT_EQ(found, 0u);
      // A default of a name of its own keeps id 0 off the free ids.
      ASSERT_EQ(palette->SetDefault("-"), qlx::kOk);
      EXPECT_EQ(palette->Find(spelt[key], &found), qlx::kOk);
      EXPECT_EQ(found, id);
    }
    for (const auto& thing : things) {
      uint32_t lowest = 0, id = 0;
      for (const auto& [at, object] : held) {
        if (object == thing.get()) {
          lowest = at;
          break;
        }
      }
      EXPECT_EQ(palette->FindByResourcePtr(thing.get(), &id), lowest ? qlx::kOk : qlx::kNotFound);
      EXPECT_EQ(id, lowest);
    }
  }
  EXPECT_GT(named.size(), 1000u);
}

}  // namespace
}  // namespace ruvi
