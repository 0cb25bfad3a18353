// The names of the 3D vocabulary and the one mapping of engine results.
#include <gtest/gtest.h>

#include "3d/script/support/results.h"
#include "3d/script/vocabulary/vocabulary.h"

namespace ruvi {
namespace {

// The vocabulary lookups take symbols and not text, so each name spelled in these tests goes
// through the name store first.
Symbol sym(std::string_view name) { return sym_NameStoreFind(name); }

// A name may stand in several rows of a table, and a lookup answers the lowest place, counted from
// 0. The places are pinned as numbers, so a row inserted ahead of one of these names fails here.
TEST(Vocabulary3d, FirstRowOfARepeatedNameWins) {
  EXPECT_EQ(LookupPropertyIndex(Kind3d::ModelResource, sym("type")), 1);
  EXPECT_EQ(LookupConstant(sym("linear")), 8);
  EXPECT_EQ(LookupConstant(sym("front")), 19);
  EXPECT_EQ(LookupConstant(sym("inker")), 72);
  EXPECT_EQ(LookupKind(sym("collision")), 21);
  // Symbols ignore case, so a script's #keyframeplayer is the table's keyFramePlayer.
  EXPECT_EQ(LookupConstant(sym("KEYFRAMEPLAYER")), 81);
}

TEST(Vocabulary3d, AnswersWhatIsNotThere) {
  // An event name outside the table is no failure: it becomes Custom, where kinds, methods,
  // properties and constants each answer a not-found value.
  EXPECT_EQ(LookupEvent(sym("nothingOfTheKind")), Event3d::Custom);
  EXPECT_EQ(LookupEvent(sym("timeMS")), Event3d::TimeMS);
  EXPECT_EQ(LookupKind(sym("nothingOfTheKind")), kNoSuchKind);
  EXPECT_EQ(LookupMethodIndex(Kind3d::Vector, sym("voidP")), kNoSuchName);
  EXPECT_EQ(PropertySymbol(Kind3d::Model, 18), Symbol{});
  // Place 145 holds the last constant, so 146 is the first place past the end and answers an empty
  // symbol.
  EXPECT_EQ(ConstantSymbol(146), Symbol{});
  EXPECT_EQ(sym_GetName(ConstantSymbol(145)), "normal");
  EXPECT_EQ(LookupConstant(kNoSymbol), kNoSuchConstant);
  EXPECT_EQ(LookupPropertyIndex(Kind3d::Model, kNoSymbol), kNoSuchName);
}

// Every name of every kind's table is found again, at its own place or that of the same name before it.
TEST(Vocabulary3d, FindsEveryNameItLists) {
  for (int kind = 0; kind < kKind3dCount; ++kind) {
    const auto k = static_cast<Kind3d>(kind);
    for (int32_t place = 0; place < PropertyCount(k); ++place) {
      const Symbol name = PropertySymbol(k, place);
      const int32_t found = LookupPropertyIndex(k, name);
      // The range is tested first, so a negative answer ends the check before it is used as a
      // place.
      ASSERT_TRUE(found >= 0 && found <= place && PropertySymbol(k, found) == name) << kind << " " << place;
    }
  }
  // The count is written out here, so constants added at the end go unchecked until it grows.
  for (int32_t place = 0; place < 146; ++place) {
    const int32_t found = LookupConstant(ConstantSymbol(place));
    ASSERT_TRUE(found >= 0 && found <= place && ConstantSymbol(found) == ConstantSymbol(place)) << place;
  }
}

TEST(Vocabulary3d, SharedTablesAndPropertyLists) {
  EXPECT_EQ(LookupPropertyIndex(Kind3d::StencilBuffer, sym("clearValue")), 1);
  EXPECT_EQ(LookupPropertyIndex(Kind3d::Backdrop, sym("scaleY")), 8);
  // The comma is part of the name looked up.
  EXPECT_EQ(LookupPropertyIndex(Kind3d::LodParameters, sym("param,")), 1);
  std::vector<std::string_view> names;
  for (const Symbol name : ListPropertyNames(Kind3d::Sphere, false)) names.push_back(sym_GetName(name));
  EXPECT_EQ(names, (std::vector<std::string_view>{"name", "type", "modifier", "radius", "startAngle", "endAngle",
                                                  "resolution"}));
  EXPECT_EQ(ListPropertyNames(Kind3d::Task, true).size(), 1u);
  EXPECT_EQ(LookupMethodIndex(Kind3d::CastMember, sym("ResetWorld")), 43);
}

TEST(Results3d, EngineResultsMapOntoHostCodes) {
  // A clear top bit does not by itself mean success: 0x02090001 maps to 0, but 0x02040001 to
  // 0x800412e0.
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0, 0},
      {0x02090001, 0},
      {0x02040001, 0x800412e0},
      {0x80000001, 0x80046000},
      {0x80000008, 0x80046002},
      {0x80000009, 0x80040014},
      {0x8000000d, 0x80046003},
      {0x820ba007, 0x80046004},
      {0x820d0008, 0x80040052},
      {0x87654321, 0x80040014},
  };
  // A failure prints the engine result in decimal, so 0x80000001 appears as 2147483649.
  for (const auto& [engine, host] : cases) EXPECT_EQ(MapEngineResult(static_cast<QLXRESULT>(engine)), host) << engine;
  // An empty name still gets its quotes and parentheses.
  EXPECT_EQ(KindAndName("sphere", ""), "sphere(\"\")");
}

}  // namespace
}  // namespace ruvi
