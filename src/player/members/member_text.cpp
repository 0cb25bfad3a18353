#include "player/members/member_text.h"

#include <array>

#include "interfaces/module/script_object.h"
#include "movie/media/field_data.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "platform/text/text.h"
#include "player/bridge/system_services.h"
#include "player/editing/edited_field.h"
#include "player/facade/stage_functions.h"
#include "player/members/cast_lib_object.h"
#include "player/members/member_commands.h"
#include "player/members/member_lookup.h"
#include "player/members/member_props.h"
#include "player/members/script_entry.h"
#include "script/chunks/upcalls.h"
#include "script/modules/module_value.h"
#include "script/modules/upcalls.h"
#include "script/upcalls.h"
#include "stage/channels/channel_walks.h"

namespace ruvi {
namespace {

using Code = MemberPropertyCode;

constexpr ScriptError kNotAField{37};

// Runs `work` with the stage and the member, if that is a field or a button.
template <class Result, class Work>
Result withTextMember(MovieContext& context, StageContext* stage, PlayerMemberRef id, Result otherwise, Work work) {
  const EntryScope scope(context, stage);
  MemberRecord* member = mbr_FindMember(*context.player, id);
  return member && isTextMember(*member) ? work(scope.stage(), *member) : otherwise;
}

// A module's member that keeps a text of its own, a text member, takes the chunk edits of a field. It counts in
// characters, and edits its text in place, so that the styles around a change stay.
std::optional<std::string> moduleTextOf(VmContext& vm, MovieMemberRef ref) {
  const Ref<IZunMmPropertyAccess> access = plr_GetPlixMemberValue(vm, ref);
  if (!access) return std::nullopt;
  ScriptValue text;
  const ZunResult result =
      ctx_RunInStageContext(vm, [&] { return access->GetProp(obj_NewMemberObject(ref), sym::text, {}, text); });
  if (failed(result) || !text.isString()) return std::nullopt;
  return std::string(text.text());
}

// The characters, from 1, of a range of bytes of the member's text: the last below the first stands for the place
// between them.
std::optional<std::array<ScriptValue, 2>> moduleCharacters(VmContext& vm, MovieMemberRef ref, ChunkRange range) {
  const std::optional<std::string> text = moduleTextOf(vm, ref);
  if (!text) return std::nullopt;
  const auto start = static_cast<int64_t>(txt_CountChars(std::string_view(*text).substr(0, range.start)));
  const auto count = static_cast<int64_t>(txt_CountChars(std::string_view(*text).substr(range.start, range.size())));
  return std::array<ScriptValue, 2>{start + 1, start + count};
}

bool replaceModuleText(VmContext& vm, MovieMemberRef ref, ChunkRange range, std::string_view text) {
  const Ref<IZunMmPropertyAccess> access = plr_GetPlixMemberValue(vm, ref);
  const auto characters = access ? moduleCharacters(vm, ref, range) : std::nullopt;
  if (!characters) return false;
  const ScriptValue value{text};
  // Before the first character there is no place between two.
  const bool atStart = range.start == 0 && range.size() == 0;
  const ZunResult result = ctx_RunInStageContext(
      vm, [&] { return atStart ? access->PutBefore(value) : access->SetProp(sym::char_, *characters, value); });
  raiseModuleFailure(vm, result, obj_NewMemberObject(ref));
  return true;
}

bool hiliteModuleText(VmContext& vm, MovieMemberRef ref, ChunkRange range) {
  const Ref<IZunMmPropertyAccess> access = plr_GetPlixMemberValue(vm, ref);
  const auto characters = access ? moduleCharacters(vm, ref, range) : std::nullopt;
  if (!characters) return false;
  const ZunResult result = ctx_RunInStageContext(vm, [&] {
    ScriptValue reference;
    const ZunResult found = access->AccessPropRef(obj_NewMemberObject(ref), sym::char_, *characters, reference);
    IZunMmPropertyAccess* chunk = val_ToModuleInstance(reference);
    if (failed(found) || !chunk) return failed(found) ? found : kErrNotAvailable;
    ZunMmCallInfo call{.method = sym::hilite, .args = {}, .result = kVoid};
    return chunk->CallMethod(call);
  });
  raiseModuleFailure(vm, result, obj_NewMemberObject(ref));
  return true;
}

ScriptValue textOrError(VmContext& vm, MovieMemberRef ref) {
  const PlayerMemberRef id = plr_MemberRefToId(vm, ref);
  if (!isFieldOrButton(plr_MemberType(vm, id))) {
    if (auto text = moduleTextOf(vm, ref)) return ScriptValue(std::move(*text));
    zvq_SetError(vm, kNotAField, obj_NewMemberObject(ref));
  } else if (const auto text = plr_FieldText(vm, id)) {
    return *text;
  } else {
    // Media that has not arrived, or that could not be read, has no text to give; only the rest lacked memory.
    const MemberRecord* member = findMember(vm, id);
    const bool arrived = getMemberProp(vm, id, Code::MediaReady).integer != 0;
    const bool read = arrived && member && member->has(kMemberLoaded);
    zvq_RaiseError(vm, read ? ScriptError::NoString : ScriptError::MemberHasNoText);
  }
  return {};
}

void makeFieldIfEmpty(VmContext& vm, PlayerMemberRef id) {
  if (plr_IsValidMemberId(id) && !findMember(vm, id)) plr_NewMember(vm, id, sym::field);
}

}  // namespace

bool plr_SetMemberSelection(MovieContext& context, StageContext* stage, PlayerMemberRef id, int32_t start,
                            int32_t end) {
  return withTextMember(context, stage, id, false, [&](StageContext& in, MemberRecord& member) {
    return in.isPlayable() && mbr_SetFieldSelection(&in, member, start, end);
  });
}

std::optional<TextSelection> plr_GetMemberSelection(MovieContext& context, StageContext* stage, PlayerMemberRef id) {
  return withTextMember(context, stage, id, std::optional<TextSelection>(), [](StageContext&, MemberRecord& member) {
    const FieldRange range = member.data<FieldData>().selection;
    return std::optional(TextSelection{range.start, range.end});
  });
}

bool plr_SetMemberTextPos(MovieContext& context, StageContext* stage, PlayerMemberRef id, int32_t position) {
  return withTextMember(context, stage, id, false, [&](StageContext& in, MemberRecord& member) {
    return fld_SetMaxLength(&in, member, position);
  });
}

int32_t plr_GetMemberTextPos(MovieContext& context, StageContext* stage, PlayerMemberRef id) {
  return withTextMember(context, stage, id, -1, [](StageContext& in, MemberRecord& member) {
    return in.isPlayable() ? fld_GetMaxLength(&in, member) : -1;
  });
}

void plr_RefreshMemberSelection(MovieContext& context, StageContext* stage, PlayerMemberRef id) {
  const std::optional<TextSelection> selection = plr_GetMemberSelection(context, stage, id);
  if (!selection) return;
  (stage ? *stage->movie : *context.movie).editing.caretPending = true;
  plr_SetMemberSelection(context, stage, id, selection->start, selection->end);
}

bool plr_ReplaceMemberText(MovieContext& context, PlayerMemberRef id, std::string_view text, int32_t start,
                           int32_t end) {
  return withTextMember(context, nullptr, id, false, [&](StageContext& in, MemberRecord& member) {
    return fld_ReplaceRange(&in, member, text, start, end);
  });
}

std::optional<CharacterHit> plr_CharAtStagePoint(MovieContext& context, StageContext* stage, GfxPoint point) {
  const EntryScope scope(context, stage);
  const SpriteHit hit = scope.stage().isPlayable() ? stage_HitTest(scope.stage(), point, kHitAnyVisible) : SpriteHit{};
  if (!hit) return std::nullopt;
  StageContext& owner = hit.stage ? *hit.stage : scope.stage();
  SpriteRecord& sprite = owner.sprites[hit.channelIndex];
  MemberRecord* member = spr_GetMember(owner, sprite);
  if (!member || member->type != MemberType::Field) return std::nullopt;
  const MediaLock lock(&owner, *member);
  const Ref<FieldText> text = lock ? mbr_GetStageScaledText(*member, &owner) : nullptr;
  const auto place = text ? fld_CharAtPoint(*text, point - sprite.rect.topLeft() - mbr_GetTextInsets(*member).topLeft())
                          : std::nullopt;
  if (!place) return std::nullopt;

  // A point beyond the end of a line finds the start of the next, or past the last line the end of the text, which
  // is no character: either way it means the line's last character, as pointToChar takes it.
  const auto line = static_cast<size_t>(place->line);
  const bool atEnd =
      place->offset == text->length() && line < text->lines.size() && place->offset > text->lines[line].start;
  const bool beyondLine = atEnd || place->line < fld_LineOfOffset(*text, place->offset);
  const int32_t offset = beyondLine ? fld_PrevCharOffset(*text, place->offset) : place->offset;
  // The empty line after a final return holds no character, and the nearest is that return; the line is still the
  // one under the pointer.
  const auto characters = static_cast<int32_t>(txt_CountChars(fld_GetChars(*text, 0, offset)));
  const auto last = static_cast<int32_t>(txt_CountChars(fld_GetChars(*text, 0, text->length()))) - 1;
  return CharacterHit{member->ref, std::max(std::min(characters, last), 0), offset};
}

std::optional<std::string> plr_FieldText(VmContext& vm, PlayerMemberRef id) {
  makeFieldIfEmpty(vm, id);
  MemberPropertyValue value;
  const bool read =
      envOf(vm) && plr_GetMemberProp(*envOf(vm)->movieContext, envOf(vm)->movie->stage, id, Code::Text, value);
  return read ? std::optional(std::move(value.text)) : std::nullopt;
}

bool plr_SetFieldText(VmContext& vm, PlayerMemberRef id, std::string_view text) {
  if (!setMemberProp(vm, id, Code::Text, {.text = std::string(text)})) return false;
  refreshIfEdited(vm, id);
  return true;
}

bool plr_SetFieldSelection(VmContext& vm, MovieMemberRef ref, int32_t start, int32_t end) {
  const MovieScriptEnv* env = envOf(vm);
  if (env) followIfEdited(vm, plr_MemberRefToId(vm, ref), end);
  return env && plr_SetMemberSelection(*env->movieContext, env->movie->stage, plr_MemberRefToId(vm, ref), start, end);
}

void followIfEdited(VmContext& vm, PlayerMemberRef id, int32_t offset) {
  MovieScriptEnv* env = envOf(vm);
  if (!env || env->editKind != EditKind::Field || env->fieldEdit.member != id) return;
  if (EditedField field(*env); field) field.scrollSideways(offset);
}

void refreshIfEdited(VmContext& vm, PlayerMemberRef id) {
  MovieScriptEnv* env = envOf(vm);
  if (env && env->editKind == EditKind::Field && env->fieldEdit.member == id) {
    // The text changed under the caret, which lines that are not wrapped follow as after a key.
    if (EditedField field(*env); field) field.scrollSideways(field.caret());
    plr_RefreshMemberSelection(*env->movieContext, env->movie->stage, id);
  }
}

std::string plr_GetSelectedText(VmContext& vm) {
  const MovieScriptEnv* env = envOf(vm);
  if (!env || env->editKind != EditKind::Field) return {};
  const auto selection = plr_GetMemberSelection(*env->movieContext, env->movie->stage, env->fieldEdit.member);
  const std::string text = getMemberProp(vm, env->fieldEdit.member, Code::Text).text;
  if (!selection || selection->start >= std::min<int64_t>(selection->end, std::ssize(text))) return {};
  return text.substr(selection->start, selection->end - selection->start);
}

std::optional<MouseText> plr_GetMouseTextInfo(VmContext& vm) {
  const MovieScriptEnv* env = envOf(vm);
  // A movie that plays in a sprite looks among its own sprites, as its mouseMember does.
  const auto hit =
      env ? plr_CharAtStagePoint(*env->movieContext, &env->stage(), scr_LastPointerInWindow(*env)) : std::nullopt;
  if (!hit) return std::nullopt;
  return MouseText{getMemberProp(vm, hit->member, Code::Text).text, hit->character, hit->offset};
}

// What the chunk expressions of scripts ask for.

bool plr_FieldMemberOf(VmContext& vm, const ScriptValue& member, const ScriptValue& castLib, FieldRef& field) {
  MovieMemberRef ref{val_ToCastLibNum(vm, castLib), 0};
  if (vm.failed()) return false;
  // A field of that name goes before a member of any other type.
  const bool isField =
      member.isString() && plr_FindMemberByName(vm, member.text(), ref.castLib, MemberType::Field) != kMemberNotFound;
  if (!val_MemberIdOrError(vm, member, ref, ScriptError::FieldExpected,
                           isField ? MemberType::Field : MemberType::Any)) {
    return false;
  }
  field = {ref.castLib, ref.member};
  return true;
}

ScriptValue val_FieldTextOrError(VmContext& vm, FieldRef field) {
  makeFieldIfEmpty(vm, plr_MemberRefToId(vm, memberOfField(field)));
  return textOrError(vm, memberOfField(field));
}

ScriptValue obj_GetFieldText(VmContext& vm, FieldRef field) { return textOrError(vm, memberOfField(field)); }

void plr_ReplaceFieldRange(VmContext& vm, FieldRef field, ChunkRange range, std::string_view text) {
  if (!envOf(vm)) return;
  const MovieScriptEnv& env = *envOf(vm);
  if (replaceModuleText(vm, memberOfField(field), range, text)) return;
  const PlayerMemberRef id = plr_MemberRefToId(vm, memberOfField(field));
  const std::optional<TextSelection> before = plr_GetMemberSelection(*env.movieContext, env.movie->stage, id);
  plr_ReplaceMemberText(*env.movieContext, id, text, static_cast<int32_t>(range.start),
                        static_cast<int32_t>(range.end));
  // The change puts the text position after it. In a field being edited an empty selection is the caret, and goes
  // there too, so that the selStart reads where the caret shows and the next key types.
  const bool edited = env.editKind == EditKind::Field && env.fieldEdit.member == id;
  if (edited && before && before->start == before->end) {
    const int32_t caret = plr_GetMemberTextPos(*env.movieContext, env.movie->stage, id);
    plr_SetMemberSelection(*env.movieContext, env.movie->stage, id, caret, caret);
  }
  refreshIfEdited(vm, id);
}

void plr_HiliteFieldChunk(VmContext& vm, const TextChunkPath* chunk, FieldRef field) {
  const ScriptValue text = obj_GetFieldText(vm, field);
  if (vm.failed()) return;
  const ChunkRange range = chunk ? zvq_ChunkToRange(vm, *chunk, text.text()) : ChunkRange{0, text.text().size()};
  if (hiliteModuleText(vm, memberOfField(field), range)) return;
  plr_SetFieldSelection(vm, memberOfField(field), static_cast<int32_t>(range.start), static_cast<int32_t>(range.end));
}

}  // namespace ruvi
