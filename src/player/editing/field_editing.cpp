/*
 * Moves the keyboard focus from one sprite to another and keeps what goes with it in the script
 * environment: the kind of editing, the channel, the stage and the field's own state. Taking the
 * focus first ends the editing under way, then either installs the caret handler for a field or
 * tells a module sprite that it has the keys. Giving it up marks the focus as gone before anything
 * is drawn or sent, so the teardown may be entered again from below. The editor placed over a
 * field belongs to the field's state and closes along with it.
 */
#include "player/editing/field_editing.h"

#include "graphics/fonts/font_record.h"
#include "graphics/port/window_port.h"
#include "graphics/upcalls.h"
#include "movie/cast/cast_table.h"
#include "movie/member/member_store.h"
#include "movie/records/entry_scope.h"
#include "platform/input/text_view.h"
#include "player/editing/edited_field.h"
#include "player/playback/playback.h"
#include "player/playback/sprite_input.h"
#include "player/sprites/channel_cursors.h"
#include "stage/channels/channel_walks.h"
#include "stage/upcalls.h"

namespace ruvi {
namespace {

constexpr int32_t kNoCursor = 0;
constexpr int32_t kTextCursor = 1;

// Channels count from 1 and the sprite array from 0, so channel 3 reads sprites[2]. Null also
// stands for a channel that the stage lacks.
MemberRecord* memberOfChannel(StageContext& stage, int channel) {
  return stage.hasChannel(channel - 1) ? mov_GetMember(*stage.movie, stage.sprites[channel - 1].memberRef) : nullptr;
}

void giveFocus(MovieScriptEnv& env, StageContext& stage, int channel, PlayerMemberRef member, EditKind kind) {
  // Must come first: it still reads the old channel and stage, and it clears fieldEdit, which
  // would wipe the new member.
  fld_StopEditing(env);
  env.fieldEdit.member = member;
  env.editKind = kind;
  env.focusChannel = channel;
  env.editStage = &stage;
}

void beginFieldEdit(MovieScriptEnv& env, bool selectAll) {
  plr_SetChannelCursor(env.vm(), env.focusChannel, {.number = kTextCursor});
  // Stays installed even when all the text gets selected below; at the next event fld_KeyCaret
  // sees the selection and hands over to fld_KeySelection.
  env.editHandler = fld_KeyCaret;
  EditedField field(env);
  if (!field) return;
  if (selectAll && field.length() > 0) {
    // A drag that follows goes by words and keeps this range selected, here the whole text.
    env.fieldEdit.wordAnchor = {0, field.length()};
    field.select(0, field.length());
    field.setCaret(field.length());
  } else {
    field.showCaret(field.caret());
  }
}

// Answers whether the field must be drawn again.
bool endFieldEdit(MovieScriptEnv& env) {
  if (env.fieldEdit.editor) font_CloseEditor();
  env.movie->editing.active = false;
  EditedField field(env);
  if (!field) return false;
  // Asked first: a sprite on its way out is shown again for a moment as the choice and the caret go.
  const bool shown = stage_FindSpriteOfMember(env.root(), env.fieldEdit.member);
  field.select(0, 0);
  field.hideCaret();
  field.unscrollSideways();
  return shown;
}

}  // namespace

bool fld_BeginSpriteEdit(MovieScriptEnv& env, StageContext& stage, int channel, bool selectAll, EditKind kind) {
  const MemberRecord* member = memberOfChannel(stage, channel);
  const bool hasFocus = env.editKind == kind && env.focusChannel == channel && env.editStage == &stage;
  if (!member || (hasFocus && kind == EditKind::Field && env.fieldEdit.member == member->ref)) return false;
  if (plr_GetSpriteInputKind(stage, channel).kind == EditKind::None) return false;

  if (kind == EditKind::Module && !hasFocus) {
    giveFocus(env, stage, channel, member->ref, kind);
    plr_SendActorEvent(stage, channel, ActorEvent::FocusGained, {});
  } else if (kind == EditKind::Field && isTextMember(*member)) {
    giveFocus(env, stage, channel, member->ref, kind);
    // hasFocus was worked out before giveFocus. It is true here only when the focused channel has
    // come to show another member, whose text is then selected whole.
    beginFieldEdit(env, selectAll || hasFocus);
  }
  mov_NotifyMovieChange(&stage, MovieChange::KeyboardFocus);
  return true;
}

void fld_EndSpriteEdit(MovieScriptEnv& env, bool force) {
  if (force || !env.editStage || plr_GetSpriteInputKind(*env.editStage, env.focusChannel).kind == EditKind::None) {
    fld_StopEditing(env);
  }
}

void fld_StopEditing(MovieScriptEnv& env, bool silently) {
  // Given up first, since what follows redraws sprites and calls modules.
  const EditKind kind = std::exchange(env.editKind, EditKind::None);
  // A call that comes back in from the redraw or from a module finds None and leaves here, so the
  // teardown runs once.
  if (kind == EditKind::None) return;
  env.editHandler = nullptr;
  const bool redraw = kind == EditKind::Field && endFieldEdit(env);
  // Cleared only now, because endFieldEdit needs the member and the editor kept in it.
  env.fieldEdit = {};
  plr_SetChannelCursor(env.vm(), env.focusChannel, {.number = kNoCursor});
  if (redraw) plr_UpdateStage(*env.movieContext, kUpdateRedraw);
  if (kind == EditKind::Module && !silently && env.editStage) {
    plr_SendActorEvent(*env.editStage, env.focusChannel, ActorEvent::FocusLost, {});
  }
}

void fld_DropSpriteEdit(MovieScriptEnv& env) {
  if (env.editKind == EditKind::None) return;
  fld_StopEditing(env, true);
  env.focusChannel = 0;
}

bool fld_IsEditingSprite(MovieScriptEnv& env, const SpriteRecord& sprite) {
  return env.editKind != EditKind::None && env.editStage == sprite.stage && env.focusChannel == sprite.channelIndex + 1;
}

bool plr_SetChannelEditing(StageContext& stage, int channel, int32_t position, bool on) {
  MemberRecord* member = memberOfChannel(stage, channel);
  if (!member) return false;
  SpriteEditing& editing = stage.movie->editing;
  if (editing.active) gfx_SetUpdateArea(plr_GetStageView(*stage.movie->context), {});
  editing = on ? SpriteEditing{true, true, &stage, channel - 1} : SpriteEditing{.caretPending = true};
  // The answer is false whenever `on` is false, even though the record has been changed.
  return on && fld_SetMaxLength(&stage, *member, position);
}

bool fld_ShowEditor(MovieScriptEnv& env, EditableText& shown) {
  FieldEditState& state = env.fieldEdit;
  const EditedField field(env);
  // An editor that is open but not held by this state belongs to something else and is left alone.
  if (!field || (font_GetEditor() && !state.editor)) return false;
  shown.window = plr_GetStageView(*env.movieContext);
  shown.onFinished = [&env] {
    const EntryScope scope(*env.movieContext);
    fld_DropSpriteEdit(env);
  };
  // The pointer to the state serves only as a non-null token. What counts is the deleter, which
  // closes the editor once fieldEdit is cleared.
  if (!font_DrawEditableText(shown)) state.editor.reset(&state, [](void*) { font_CloseEditor(); });
  // An empty selection can lie away from the caret, as after select(0, 0), so the caret's own
  // offset is used then.
  const FieldRange selection = field.selection().empty() ? FieldRange{field.caret(), field.caret()} : field.selection();
  TextView& view = *font_GetEditor();
  view.select(selection.start, selection.end);
  if (state.mark && selection.empty() && selection.end == state.mark->end)
    view.showComposing(static_cast<size_t>(state.mark->end - state.mark->start));
  return true;
}

}  // namespace ruvi
