/*
 * Feeds made-up key, pointer and text-input events to the editor of a field on the stage and
 * compares the text, caret and selection that result. The fixture starts a script environment
 * around a test player, and focus() must come first in each test, as it makes the field and opens
 * it for editing. Events then go through send(), and shown() reads the outcome back from the same
 * field data that the editor changes.
 */
#include "player/editing/field_editing.h"

#include <gtest/gtest.h>

#include "movie/cast/cast_table.h"
#include "movie/media/field_data.h"
#include "movie/member/member_store.h"
#include "platform/text/text.h"
#include "platform/window/display.h"
#include "player/bridge/script_runtime.h"
#include "player/core/lifecycle_steps.h"
#include "player/events/input_events.h"
#include "support/test_player.h"

namespace ruvi {
namespace {

// An editable field 50 by 46 in channel 1: two lines of five digits.
class FieldEditing : public testing::Test {
 protected:
  // Undoes startScripts() in reverse, the environment before the runtime. The body runs before the
  // members are destroyed, so the player is still alive here.
  ~FieldEditing() override {
    evt_DisposeScriptEnv(player.movie().scriptEnv);
    player.movie().scriptEnv = nullptr;
    evt_DisposeScriptRuntime(*player.player().engineData);
  }

  static MovieScriptEnv& startScripts(TestPlayer& player) {
    evt_NewScriptRuntime(*player.player().engineData);
    evt_NewScriptEnv(player.movie());
    return *player.movie().scriptEnv;
  }
  // A failed assertion in here ends only this helper, not the test that called it.
  void focus(std::string_view chars, BoxType boxType = BoxType::Fixed) {
    const PlayerMemberRef ref = plr_CastLibPosToId(*env.movie, {1, 1});
    mbr_CreateMember(&stage, *stage.player, ref, MemberType::Field);
    field = &mbr_FindMember(*stage.player, ref)->data<FieldData>();
    *field = {.text = fld_NewText(chars, {.size = 20}, {.width = 50}),
              .boxType = boxType,
              .rect = {0, 0, 50, 46},
              .pageHeight = 46};
    stage_AllocChannels(stage, 1);
    // Channels count from 1 but this array from 0, so channel 1 is sprites[0].
    SpriteRecord& sprite = stage.sprites[0];
    sprite.kind = SpriteKind::Field;
    sprite.memberRef = {1, 1};
    sprite.drawType = SpriteDrawType::Field;
    sprite.events.editable = true;
    sprite.rect = field->rect;
    ASSERT_TRUE(fld_BeginSpriteEdit(env, stage, 1, false, EditKind::Field));
  }
  void send(const EventRecord& event) { evt_PassToFieldEditor(env, event); }
  void key(uint8_t code, uint8_t modifiers = 0) {
    send({.type = EventType::KeyDown, .modifiers = modifiers, .keyCode = code});
  }
  void type(std::string_view text, uint8_t modifiers = 0) {
    // The step drops the bytes that the body has just measured, so ü goes out as one event
    // although it takes two bytes.
    for (size_t size = 0; !text.empty(); text.remove_prefix(size)) {
      size = txt_NextChar(text, 0);
      send({.type = EventType::KeyDown, .modifiers = modifiers, .character = txt_PackChar(text.substr(0, size))});
    }
  }
  // With the selection in brackets, or a bar at the caret.
  std::string shown() const {
    std::string text(field->text->chars.view());
    if (field->selection.empty()) return text.insert(field->caret, "|");
    // The end goes in first, because a bracket put at the start would shift it: with 3 to 5
    // selected, "12 34" becomes "12 [34]".
    return text.insert(field->selection.end, "]").insert(field->selection.start, "[");
  }

  // The order of these members matters: env is made from player, and stage from env.
  TestPlayer player;
  MovieScriptEnv& env = startScripts(player);
  StageContext& stage = env.stage();
  FieldData* field = nullptr;
};

TEST_F(FieldEditing, KeysMoveAndDeleteWholeCharacters) {
  focus("1ü3\r45");
  EXPECT_FALSE(fld_BeginSpriteEdit(env, stage, 1, true, EditKind::Field));
  const struct {
    uint8_t key;
    uint8_t modifiers;
    const char* after;
  } kSteps[] = {
      {kKeyBackspace, 0, "|1ü3\r45"},
      {kKeyRight, 0, "1|ü3\r45"},
      {kKeyDown, 0, "1ü3\r4|5"},
      {kKeyDown, 0, "1ü3\r45|"},
      {kKeyLeft, kModifierShift, "1ü3\r4[5]"},
      {kKeyUp, kModifierShift, "1[ü3\r45]"},
      {kKeyRight, 0, "1ü3\r45|"},
      {kKeyUp, 0, "1ü|3\r45"},
      {kKeyBackspace, 0, "1|3\r45"},
      {kKeyEnd, kModifierShift, "1[3\r45]"},
      {kKeyForwardDelete, 0, "1|"},
  };
  // Each step goes on from the state that the one before left, so one wrong step can fail those
  // after it.
  for (const auto& step : kSteps) {
    key(step.key, step.modifiers);
    EXPECT_EQ(shown(), step.after);
  }
}

TEST_F(FieldEditing, PointerClipboardAndComposition) {
  focus("12 34");
  fld_SetStyle(*field->text, {.size = 20, .face = kFaceUnderline}, 3, 2);
  send({.type = EventType::MouseDown, .point = {36, 5}, .time = 1000});
  // 249 after the press the pointer does not yet select; at 250 the same move does, back from the
  // press between 3 and 4.
  send({.type = EventType::MouseMoved, .point = {9, 5}, .time = 1249});
  EXPECT_EQ(shown(), "12 3|4");
  send({.type = EventType::MouseMoved, .point = {9, 5}, .time = 1250});
  send({.type = EventType::MouseUp});
  EXPECT_EQ(shown(), "1[2 3]4");
  send({.type = EventType::MouseDown, .point = {36, 5}});
  send({.type = EventType::DoubleClick});

  env.movie->info.setFlag(MovieInfoFlag::EditShortcuts, false);
  // With the shortcuts off, the command keys neither edit nor type their letters.
  type("cxv", kModifierCommand);
  EXPECT_EQ(shown(), "12 [34]");
  env.movie->info.setFlag(MovieInfoFlag::EditShortcuts, true);
  type("xvv", kModifierCommand);
  EXPECT_EQ(shown(), "12 3434|");
  // A cut types nothing, so the pastes after it take the style where they land, not the style of what was cut.
  EXPECT_EQ(fld_GetStyleAt(*field->text, 3).face, 0);

  send({.type = EventType::TextInput, .composing = true, .text = "ab"});
  // "12 3434" is seven bytes long, so the composed text starts at 7. The é then replaces it, and
  // its marking goes too.
  EXPECT_EQ(fld_GetStyleAt(*field->text, 7).face, kFaceMarked);
  send({.type = EventType::TextInput, .text = "é"});
  EXPECT_EQ(shown(), "12 3434é|");
  EXPECT_EQ(field->text->runs.size(), 1u);
}

TEST_F(FieldEditing, AScrollingBoxFollowsTheCaret) {
  focus("", BoxType::Scroll);
  type("1\r2\r3");
  // Each line is 23 high, so three need 69 and the box of 46 scrolls by the 23 that are missing.
  EXPECT_EQ(field->scrollTop, 23);
  key(kKeyHome);
  EXPECT_EQ(field->scrollTop, 0);
}

// A limited box refuses what it has no room for, as a whole, and takes what fits: "000" typed at the start of a full
// box is left out, and three of the four letters typed after three deletions fit.
TEST_F(FieldEditing, ALimitedBoxTakesWhatFits) {
  focus("", BoxType::Limit);
  // Every digit is an event of its own, so the ten that fill two lines of five stay and the last
  // two are refused.
  type("123456789012");
  EXPECT_EQ(shown(), "1234567890|");
  key(kKeyHome);
  send({.type = EventType::TextInput, .text = "000"});
  for (int i = 0; i < 3; ++i) key(kKeyForwardDelete);
  for (const char* letter : {"a", "b", "c", "d"}) send({.type = EventType::TextInput, .text = letter});
  EXPECT_EQ(shown(), "abc|4567890");
}

}  // namespace
}  // namespace ruvi
