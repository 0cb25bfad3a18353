// A typed property set over a small table, with the player's value services of a 3D member: gets and sets with
// their limits and kinds, defaults, and the stream.
#include <gtest/gtest.h>

#include <algorithm>

#include "3d/script/member/world_asset.h"
#include "3d/script/properties/property_set.h"
#include "interfaces/host/lists.h"
#include "interfaces/host/player.h"
#include "interfaces/host/values.h"
#include "movie/cast/cast_table.h"
#include "movie/media/plix_asset.h"
#include "movie/member/member_store.h"
#include "movie/records/movie_context.h"
#include "platform/engine/player_instance.h"
#include "shell/engine.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

// Exercises a typed property set end to end, with a live 3D member supplying the host services
// that convert script values. The fixture starts a session, takes the member's callback and builds
// sets over one shared constant table, each filled with defaults before use. Tests address rows by
// index and read them back as script text, so kind conversion and formatting are checked together.
// The streaming tests write one set, load the bytes into another and then feed in cut or
// hand-built bytes.
constexpr std::string_view kModes[] = {"auto", "manual"};

// The order must match kRows, because these values index both the table and the set.
enum Row : size_t { kCount, kLevel, kTitle, kMode, kPosition, kLabel, kRegPoint, kBounds, kSecret, kFixed, kOther };

// Each row's two defaults belong to variants 0 and 1, so "level" starts at 100 or at 5. The row
// order is also the stream's order, so moving a row breaks the hand-built bytes in the last test.
// Without the literal flag a default text is evaluated, which makes "position" a vector, while
// "label" stays the plain string.
constexpr PropertyRow kRows[] = {
    {.name = "count", .kind = PropertyKind::Integer, .minimum = 0, .maximum = 1},
    {.name = "level",
     .kind = PropertyKind::Float,
     .defaults = {{{.number = 100}, {.number = 5}}},
     .minimum = 0,
     .maximum = 100},
    {.name = "title", .kind = PropertyKind::String, .size = 8, .defaults = {{{.text = "abc"}, {}}}},
    {.name = "mode", .kind = PropertyKind::Enumeration, .enumeration = kModes},
    {.name = "position", .kind = PropertyKind::Value, .defaults = {{{.text = "vector(0.0, 0.0, 250.0)"}, {}}}},
    {.name = "label", .kind = PropertyKind::Value, .defaults = {{{.text = "hello"}, {}}}, .literal = true},
    {.name = "regPoint", .kind = PropertyKind::Point},
    {.name = "bounds", .kind = PropertyKind::Rect, .defaults = {{{.coordinates = {0, 0, 320, 240}}, {}}}},
    {.name = "secret", .kind = PropertyKind::Integer, .access = kPropertyReadable | kPropertyInternal},
    {.name = "fixed", .kind = PropertyKind::Integer, .access = kPropertyReadable},
    {.name = "other", .kind = PropertyKind::Integer, .variant = 1},
};

// A session with a 3D member, whose host callback the sets use.
struct Properties : testing::Test {
  AuthoringSession session;
  // Borrowed from the member's asset, so it is usable only while the session lives.
  IZunCallback* host = nullptr;
  Ref<IZunMmUtils> utils;

  void SetUp() override {
    session.run("new(#quellarin3d)");
    MovieContext& movie = *session.engine().player().context;
    // The new member is expected in cast library 1 at position 1, the first place of a fresh
    // session.
    MemberRecord* member = mbr_FindMember(*movie.player, plr_CastLibPosToId(*movie.movie, {1, 1}));
    ASSERT_TRUE(member);
    auto* asset = dynamic_cast<CZun3dAsset*>(member->data<PlixData>().asset.get());
    ASSERT_TRUE(asset);
    host = &asset->callback();
    utils = query<IZunMmUtils>(*host);
  }

  std::unique_ptr<PropertySet> made(int32_t version = 6) {
    auto set = std::make_unique<PropertySet>(kRows, version, *host);
    // Fills the rows from the defaults of the current variant; the tests count on this starting
    // state.
    set->resetAll();
    return set;
  }
  // Formats through the script function "string", which is why floats compare with four decimals.
  // A refused get gives "error" instead of failing the test here.
  std::string text(PropertySet& set, size_t row) {
    ScriptValue value;
    if (failed(set.get(row, value))) return "error";
    std::string out;
    const auto player = query<IZunVtPlayer>(*host);
    ScriptValue shown;
    const ScriptValue argument[] = {value};
    player->CallHandler(symbol("string"), argument, &shown);
    utils->ValueToString(shown, out);
    return out;
  }
  Symbol symbol(std::string_view name) {
    Symbol out{};
    utils->StringToSymbol(name, out);
    return out;
  }
};

TEST_F(Properties, StartAtTheirDefaults) {
  auto set = made();
  EXPECT_EQ(text(*set, kLevel), "100.0000");
  EXPECT_EQ(text(*set, kTitle), "abc");
  EXPECT_EQ(text(*set, kMode), "auto");
  EXPECT_EQ(text(*set, kPosition), "vector(0.0000, 0.0000, 250.0000)");
  EXPECT_EQ(text(*set, kLabel), "hello");
  EXPECT_EQ(text(*set, kBounds), "rect(0, 0, 320, 240)");
  // Changing the variant is followed by a reset, which loads the second column of defaults. Row
  // "other" belongs to variant 1 and can be found only now.
  set->setVariant(1);
  set->resetAll();
  EXPECT_EQ(text(*set, kLevel), "5.0000");
  EXPECT_EQ(set->findRow(symbol("other")), kOther);
}

TEST_F(Properties, SetsKeepToTheirLimitsAndKinds) {
  auto set = made();
  // The cases share one set and run in order: "nonsense" must find the "manual" left by the case
  // before it. Numbers out of range are clamped and still answer kOk, so 150 becomes 100 and -5
  // becomes 0. A size of 8 keeps seven characters.
  const struct {
    Row row;
    ScriptValue value;
    ZunResult answer;
    std::string after;
  } kCases[] = {
      {kLevel, 150.0, kOk, "100.0000"},
      {kCount, -5, kOk, "0"},
      {kTitle, "abcdefghij", kOk, "abcdefg"},
      {kMode, symbol("manual"), kOk, "manual"},
      // A refused value leaves the row as it was.
      {kMode, symbol("nonsense"), kErrOutOfRange, "manual"},
      {kLevel, "high", kErrFloatExpected, "100.0000"},
      {kFixed, 3, kErrReadOnlyProperty, "0"},
  };
  for (const auto& [row, value, answer, after] : kCases) {
    EXPECT_EQ(set->set(row, value), answer) << kRows[row].name;
    EXPECT_EQ(text(*set, row), after) << kRows[row].name;
  }
  ScriptValue hidden;
  // The internal flag outweighs the readable one: the row can be neither read by index nor found
  // by name.
  EXPECT_EQ(set->get(kSecret, hidden), kErrNoSuchProperty);
  EXPECT_EQ(set->findRow(symbol("secret")), -1);
  EXPECT_EQ(set->findRow(symbol("other")), -1);
}

TEST_F(Properties, AStoredListIsGivenAsACopy) {
  auto set = made();
  ScriptValue list;
  const auto lists = query<IZunMmList>(*host);
  lists->NewList(list);
  lists->Append(list, 1);
  ASSERT_EQ(set->set(kPosition, list), kOk);
  ScriptValue got;
  ASSERT_EQ(set->get(kPosition, got), kOk);
  // Were the set to hand out its own list, this append would show up below as [1, 2].
  lists->Append(got, 2);
  EXPECT_EQ(text(*set, kPosition), "[1]");
}

TEST_F(Properties, GoThroughTheirStream) {
  auto set = made();
  set->set(kRegPoint, utils->PointToValue({-3, 7}));
  set->set(kTitle, "tree");
  // Two rows hold the same symbol so that the second can refer back to the first.
  set->set(kPosition, symbol("walk"));
  set->set(kLabel, symbol("walk"));
  set->set(kMode, symbol("manual"));
  const Bytes stream = set->streamOut();
  // streamSize is an upper bound, not the exact length.
  EXPECT_LE(stream.size(), set->streamSize());
  // The symbol goes once by name and then by its index.
  const std::string bytes(stream.begin(), stream.end());
  EXPECT_EQ(bytes.find("walk"), bytes.rfind("walk"));
  // The length 4 is needed, as the string would otherwise end at the first zero byte. The bytes
  // are index 0 with the top bit set.
  EXPECT_NE(bytes.find(std::string("\x80\x00\x00\x00", 4)), std::string::npos);

  auto back = made();
  ASSERT_EQ(back->streamIn(stream), kOk);
  EXPECT_EQ(back->streamVersion(), 6);
  EXPECT_EQ(text(*back, kRegPoint), "point(-3, 7)");
  EXPECT_EQ(text(*back, kTitle), "tree");
  EXPECT_EQ(text(*back, kPosition), "walk");
  EXPECT_EQ(text(*back, kLabel), "walk");
  EXPECT_EQ(text(*back, kMode), "manual");

  // A list nested deeper than the stream keeps is written cut to an empty list at that depth, and reads back so.
  const auto lists = query<IZunMmList>(*host);
  ScriptValue deep;
  lists->NewList(deep);
  // Each turn wraps the list once more, giving 81 nested lists, of which 65 survive the stream.
  for (int depth = 0; depth < 80; ++depth) {
    ScriptValue outer;
    lists->NewList(outer);
    lists->Append(outer, deep);
    deep = outer;
  }
  ASSERT_EQ(set->set(kPosition, deep), kOk);
  auto nested = made();
  ASSERT_EQ(nested->streamIn(set->streamOut()), kOk);
  EXPECT_EQ(text(*nested, kPosition), std::string(65, '[') + std::string(65, ']'));

  // Cut short: an error at the same version, the defaults for the rest at another.
  const Bytes cut(stream.begin(), stream.begin() + 12);
  EXPECT_EQ(back->streamIn(cut), kErrEndOfStream);
  auto newer = made(7);
  EXPECT_EQ(newer->streamIn(cut), kOk);
  EXPECT_EQ(text(*newer, kTitle), "abc");
}

TEST_F(Properties, StreamsTheyCannotTakeAreReadSafely) {
  // version 6; count 0; level 1.0; a title of 12 bytes, of which the row keeps 7; mode index 9; position: a list
  // nested deeper than the reader goes.
  Bytes stream = {0, 0, 0, 6, 0, 0, 0, 0, 0x3f, 0x80, 0, 0, 0, 0, 0, 12};
  for (const char c : std::string("abcdefghijkl")) stream.push_back(static_cast<uint8_t>(c));
  for (const uint8_t byte : {0, 0, 0, 9}) stream.push_back(byte);
  auto set = made();
  // Copied before the nested lists are appended, so both streams share the rows up to mode.
  auto valid = stream;
  for (const uint8_t byte : {0, 0, 0, 3, 0, 0, 0, 1, 0x78}) valid.push_back(byte);  // position: a string
  ASSERT_EQ(set->streamIn(valid), kErrEndOfStream);                                 // the rows after it are missing
  // Rows read before the error keep their new values. Index 9 lies past the two modes and reads as
  // the first.
  EXPECT_EQ(text(*set, kTitle), "abcdefg");
  EXPECT_EQ(text(*set, kMode), "auto");
  EXPECT_EQ(text(*set, kPosition), "x");

  for (int depth = 0; depth < 100; ++depth) {
    for (const uint8_t byte : {0, 0, 0, 7, 0, 0, 0, 1}) stream.push_back(byte);
  }
  // An innermost value completes the chain, so the refusal comes from its depth and not from
  // missing bytes, which would answer kErrEndOfStream.
  for (const uint8_t byte : {0, 0, 0, 1, 0, 0, 0, 5}) stream.push_back(byte);
  EXPECT_EQ(set->streamIn(stream), kErrBadParam);
}

}  // namespace
}  // namespace ruvi
