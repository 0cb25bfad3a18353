#include "player/events/member_scripts.h"

#include "movie/cast/cast_lib.h"
#include "movie/cast/cast_table.h"
#include "movie/member/media_message.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/records/movie_versions.h"
#include "movie/upcalls.h"
#include "platform/base/log.h"
#include "platform/files/path_ref.h"
#include "platform/text/encoding.h"
#include "player/bridge/alerts.h"
#include "player/events/behaviours.h"
#include "player/events/delivery.h"
#include "player/facade/movie_chars.h"
#include "player/javascript/bindings.h"
#include "script/core/script_context.h"
#include "script/interpreter/script_services.h"
#include "script/stored/context_file.h"
#include "script/upcalls.h"
#include "stage/score/span_table.h"

namespace ruvi {
namespace {

CompileKind scriptTypeOf(StageContext& stage, MemberRecord& member) {
  MemberPropertyValue type;
  const bool known =
      member.type == MemberType::Script && getMediaProperty(&stage, member, MemberPropertyCode::ScriptType, type);
  return known ? static_cast<CompileKind>(type.integer) : CompileKind::Member;
}

// Their instances are those of the old script.
void dropBehavioursOf(MovieScriptEnv& env, PlayerMemberRef script) {
  StageContext& stage = *env.movie->stage;
  const MovieMemberRef named = plr_CastLibIdToPos(*env.movie, script);
  forEachActiveSprite(stage, [&](const SpriteRecord& sprite) {
    for (int i = 0; stage.isPlayable() && i < span_BehaviorCount(*stage.score->data, sprite.span); ++i) {
      if (span_GetBehaviorRefMapped(*stage.score, sprite.span, i) != named) continue;
      evt_EndChannelScripts(env, stage, sprite.channelIndex + 1, false);
    }
  });
}

}  // namespace

int ensureScriptContext(VmContext& vm, CastLibRecord& cast) {
  if (!cast.scriptContext) {
    cast.scriptContext = zvq_AddScriptContext(vm);
    cast.hasScripts = true;
    vm.globals.slotAt(cast.scriptContext - 1)->context.castLibId = cast.number;
  }
  return cast.scriptContext;
}

int activeScriptContext(MovieScriptEnv& env) {
  CastLibRecord* cast = mov_GetCastLib(*env.movie, env.movie->activeCastLib);
  return cast ? ensureScriptContext(env.vm(), *cast) : 0;
}

namespace {

// A script that is still in use when its member lets go of it, by more than the `own` references of its holders,
// keeps the member's name and text as they are, so that its errors name the lines that it runs.
void keepWhereItCameFrom(MovieScriptEnv& env, ScriptBlock& script, uint32_t own) {
  if (script.refCount() <= own || !script.fileName.empty() || !env.movie) return;
  const MemberRecord* member = mbr_FindMember(*env.runtime->player, memberOfWord(script.precedence));
  if (!member || scriptOfMember(env.vm(), member) != &script) return;
  script.heldBy = scr_NameOfScript(env.vm(), script);
  if (!script.source) script.source = std::string(mbr_GetScriptText(*member));
}

}  // namespace

void evt_ClearMemberScript(MovieScriptEnv& env, PlayerMemberRef ref) {
  MemberRecord* member = mbr_FindMember(*env.runtime->player, ref);
  if (!member) return;
  // A member that was just copied or moved here still has the index of the script that it came with.
  ScriptBlock* script = scriptOfMember(env.vm(), member);
  if (script && script->precedence == memberWordOf(ref)) {
    // A handler of it may still be running, as when it erased or moved its own member.
    keepWhereItCameFrom(env, *script, 1);
    zvq_ReleaseScript(script);
  }
  member->info.scriptIndex = 0;
  member->info.setFlag(MemberInfoFlag::CompileFailed, false);
}

namespace {

// The sprites that show the member, on the stage and in the film loops and movies that its sprites play, take the
// clicks and the pointer that its new script handles from the next look under the pointer on.
void reconsiderSpritesShowing(StageContext& stage, const MemberRecord* member) {
  for (int index = 0; index < stage.channelCount && stage.hasChannel(index); ++index) {
    SpriteRecord& sprite = stage.sprites[index];
    if (sprite.member == member) sprite.state.interestStale = true;
    if (sprite.media.nested) reconsiderSpritesShowing(*sprite.media.nested, member);
  }
}

// Compiles the text in place of the member's script. An empty text leaves it without one.
void compileMemberText(MovieScriptEnv& env, PlayerMemberRef ref, const std::string& text) {
  evt_ClearMemberScript(env, ref);
  MemberRecord* member = mbr_FindMember(*env.runtime->player, ref);
  if (!member) return;
  const CompileKind type = scriptTypeOf(*env.movie->stage, *member);
  if (!text.empty()) {
    const CompileMode mode = {.kind = type == CompileKind::Score ? CompileKind::Plain : type,
                              .javaScript = member->info.flag(MemberInfoFlag::JavaScript)};
    const int context = ensureScriptContext(env.vm(), *mbr_GetCastLib(*member));
    const Ref<ScriptBlock> script = zvq_CompileText(env.vm(), context, text, mode, memberWordOf(ref));
    // An alertHook may have run.
    if (!(member = mbr_FindMember(*env.runtime->player, ref))) return;
    member->info.scriptIndex = zvq_ScriptNumber(script.get());
    member->info.setFlag(MemberInfoFlag::CompileFailed, !script);
  }
  if (type == CompileKind::Score) dropBehavioursOf(env, ref);
  if (StageContext* stage = env.movie->stage; stage && stage->isPlayable()) reconsiderSpritesShowing(*stage, member);
}

// Stored JavaScript that this player did not write is compiled again from the member's text, which older movies keep
// in the character set of the machine that made them. Without a text the member has a script that failed, as has one
// that this player wrote and could not load: its loading ran the source and told why it failed, and compiling the
// same text would run it and tell it again.
void recompileJavaScript(MovieScriptEnv& env, const CastLibRecord& cast, PlayerMemberRef ref, bool ownFailed) {
  MemberRecord* member = mbr_FindMember(*env.runtime->player, ref);
  std::string text(member && !ownFailed ? mbr_GetScriptText(*member) : "");
  if (mov_GetProductVersion(cast.config) < kProductWithUtf8) {
    // The loader read the stored text as the system's; it is mapped from the bytes that were stored.
    text = txt_FromUtf8(text, txt_GetSystemCodePage()).value_or(text);
    if (MovieContext* context = env.movie->context)
      plr_MapMovieChars(*context, env.movie->stage, text, CharMapDirection::FromMac);
    text = txt_SystemToUtf8(text);
  }
  if (!text.empty() || ownFailed) compileMemberText(env, ref, text);
  if (!(member = mbr_FindMember(*env.runtime->player, ref))) return;
  const ScriptBlock* script = scriptOfMember(env.vm(), member);
  if (!script || !script->hasFlag(kScriptJavaScript)) member->info.setFlag(MemberInfoFlag::CompileFailed, true);
}

}  // namespace

void evt_CompileMemberScript(MovieScriptEnv& env, PlayerMemberRef ref) {
  const MemberRecord* member = mbr_FindMember(*env.runtime->player, ref);
  if (member) compileMemberText(env, ref, std::string(mbr_GetScriptText(*member)));
}

void scr_MemberAdded(MovieScriptEnv* env, PlayerMemberRef member) {
  if (env) evt_CompileMemberScript(*env, member);
}

void scr_MemberRemoved(MovieScriptEnv* env, PlayerMemberRef member) {
  if (env) evt_ClearMemberScript(*env, member);
}

void scr_MemberScriptTextChanging(MovieScriptEnv* env, PlayerMemberRef member) {
  if (env) evt_KeepMemberScriptInUse(*env, member);
}

int32_t evt_LoadScriptContext(MovieScriptEnv* env, CastLibRecord& cast, ChunkIndex contextChunk) {
  int context = 0;
  if (!env || zvq_LoadScriptContext(env->vm(), *cast_GetFile(cast).file, cast.number, contextChunk, context,
                                    mov_GetProductVersion(cast.config)) != 0) {
    return 0;
  }
  // The names that the scripts use past the end of a cut table are missing, so their handlers are not found: the log
  // says so, where the movie would otherwise play without its scripts and without a word.
  if (zvq_ScriptNamesCut(env->vm(), context)) {
    logLine("{}: the script names of castLib {} are damaged; its scripts lack the names that were lost",
            path_ToShownText(cast.movie ? cast.movie->path : cast.path), cast.number);
  }
  // The scripts were stored under the id that the cast had then.
  std::vector<std::pair<PlayerMemberRef, bool>> unloaded;  // and whether this player wrote it
  forEachMember(cast, [&](MemberRecord& member) {
    ScriptBlock* script = zvq_GetContextScript(env->vm(), context, member.info.scriptIndex);
    // A script in JavaScript saved while it could not be loaded has its text alone, which is compiled as it loads.
    if (!script && member.info.flag(MemberInfoFlag::JavaScript) && !mbr_GetScriptText(member).empty())
      unloaded.emplace_back(member.ref, false);
    if (!script) return true;
    script->precedence = memberWordOf(member.ref);
    if (member.info.flag(MemberInfoFlag::JavaScript) && !script->hasFlag(kScriptJavaScript))
      unloaded.emplace_back(member.ref, jsb_HoldsOwnSource(*script));
    return true;
  });
  cast.scriptContext = context;
  for (const auto& [ref, own] : unloaded) recompileJavaScript(*env, cast, ref, own);
  return context;
}

void evt_DisposeScriptContext(MovieScriptEnv* env, int32_t scriptContext) {
  if (env) zvq_ForgetScriptContext(env->vm(), scriptContext);
}

// Once the cast is gone its number may name another cast, whose member would be taken for the script's.
void evt_KeepScriptsOfClosingContext(MovieScriptEnv* env, int32_t scriptContext) {
  const ScriptContextSlot* slot = env && env->movie ? env->vm().globals.slotAt(scriptContext - 1) : nullptr;
  if (!slot) return;
  for (const ScriptEntry& entry : slot->context.entries) {
    if (entry.script) keepWhereItCameFrom(*env, *entry.script, entry.held ? 1 : 0);
  }
}

void evt_KeepMemberScriptInUse(MovieScriptEnv& env, PlayerMemberRef ref) {
  const MemberRecord* member = mbr_FindMember(*env.runtime->player, ref);
  if (ScriptBlock* script = member ? scriptOfMember(env.vm(), member) : nullptr) keepWhereItCameFrom(env, *script, 1);
}

bool evt_WriteScriptContext(MovieScriptEnv* env, int32_t scriptContext, ChunkFile& file, ChunkIndex contextChunk) {
  if (!env) return false;
  zvq_AssignScriptContextChunks(env->vm(), scriptContext, file, ScriptSaveMode::Full);
  const bool saved = zvq_SaveScriptContext(env->vm(), scriptContext, file, contextChunk, ScriptSaveMode::Full) == 0;
  zvq_ClearScriptContextMarks(env->vm(), scriptContext, ScriptSaveMode::Full, !saved);
  return saved;
}

// A save writes a new file, which holds only the chunks of the scripts that are left.
void plr_RemoveCastLibChunk(VmContext&, int32_t, int32_t) {}

std::optional<std::string> plr_GetScriptMemberText(VmContext& vm, int32_t memberWord) {
  const MemberRecord* member =
      envOf(vm) ? mbr_FindMember(*envOf(vm)->runtime->player, memberOfWord(memberWord)) : nullptr;
  return member ? std::optional<std::string>(mbr_GetScriptText(*member)) : std::nullopt;
}

int plr_CastLibCount(VmContext& vm) { return envOf(vm) ? envOf(vm)->movie->castCount() : 0; }

int plr_CastLibNumberAt(VmContext& vm, int position) {
  return envOf(vm) ? scriptContextAt(*envOf(vm)->movie, position) : 0;
}

}  // namespace ruvi
