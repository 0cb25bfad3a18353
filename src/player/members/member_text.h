// The text, selection and caret of field and button members, from outside the field editor. Offsets are in bytes.
#pragma once

#include <optional>
#include <string>

#include "interfaces/member_refs.h"
#include "interfaces/script_value.h"
#include "platform/base/geometry.h"
#include "script/chunks/chunk_edit.h"

namespace ruvi {

struct MovieContext;
struct StageContext;

struct TextSelection {
  int32_t start = 0;
  int32_t end = 0;
};

// These fail for any other kind of member.
bool plr_SetMemberSelection(MovieContext& context, StageContext* stage, PlayerMemberRef id, int32_t start, int32_t end);
std::optional<TextSelection> plr_GetMemberSelection(MovieContext& context, StageContext* stage, PlayerMemberRef id);
bool plr_SetMemberTextPos(MovieContext& context, StageContext* stage, PlayerMemberRef id, int32_t position);
int32_t plr_GetMemberTextPos(MovieContext& context, StageContext* stage, PlayerMemberRef id);  // -1
void plr_RefreshMemberSelection(MovieContext& context, StageContext* stage, PlayerMemberRef id);
// Leaves the caret behind the new text.
bool plr_ReplaceMemberText(MovieContext& context, PlayerMemberRef id, std::string_view text, int32_t start,
                           int32_t end);

struct CharacterHit {
  PlayerMemberRef member;
  int32_t character = 0;  // from 0
  int32_t offset = 0;
};
// Empty unless a field sprite is at the point.
std::optional<CharacterHit> plr_CharAtStagePoint(MovieContext& context, StageContext* stage, GfxPoint point);

// In the movie of a script.

constexpr MovieMemberRef memberOfField(FieldRef field) {
  return {static_cast<int16_t>(field.castLib), static_cast<int16_t>(field.member)};
}

// Empty for a member that holds no text. An empty slot first becomes a field.
std::optional<std::string> plr_FieldText(VmContext& vm, PlayerMemberRef id);
bool plr_SetFieldText(VmContext& vm, PlayerMemberRef id, std::string_view text);
bool plr_SetFieldSelection(VmContext& vm, MovieMemberRef ref, int32_t start, int32_t end);
// After a change to the member's text: redraws its selection if it has the keyboard focus, and shows its caret.
void refreshIfEdited(VmContext& vm, PlayerMemberRef id);
// Before its selection is set to end at `offset`: lines of the field being typed in that are not wrapped move sideways
// to show the caret there, as after a key.
void followIfEdited(VmContext& vm, PlayerMemberRef id, int32_t offset);
// Empty unless a field is being edited and has a selection.
std::string plr_GetSelectedText(VmContext& vm);

struct MouseText {
  std::string text;
  int32_t character = 0;  // from 0
  int32_t offset = 0;
};
// The field under the mouse, and where in its text the mouse is.
std::optional<MouseText> plr_GetMouseTextInfo(VmContext& vm);

}  // namespace ruvi
