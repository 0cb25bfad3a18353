/*
 * Carries out what scripts ask of cast members: creating, copying, importing, loading and finding
 * them. Commands that work on one slot go through onSlot, and moves and duplicates through
 * transferMember; both turn the script's reference into the player's id and test it before the
 * work runs in the script's movie. plr_SetMemberFileName builds on the import, saving the name and
 * script text across it because the import replaces the member. Failures come back as codes or are
 * told in the log, and changes of a member's file end with a redraw of the stage.
 */
#include "player/members/member_commands.h"

#include <fmt/format.h>

#include <utility>

#include "interfaces/module/transfers.h"
#include "movie/cast/cast_table.h"
#include "movie/member/linked_media.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "movie/modules/hosting.h"
#include "movie/preloading.h"
#include "platform/base/log.h"
#include "platform/files/path_ref.h"
#include "platform/resources/resources.h"
#include "platform/window/display.h"
#include "player/bridge/system_services.h"
#include "player/events/member_scripts.h"
#include "player/facade/stage_functions.h"
#include "player/members/member_lookup.h"
#include "player/members/member_props.h"
#include "player/members/script_entry.h"
#include "player/playback/playback.h"
#include "player/score/effect_channels.h"
#include "stage/channels/channel_walks.h"
#include "stage/members/clipboard_paste.h"
#include "stage/view/presentation.h"

namespace ruvi {
namespace {

using Code = MemberPropertyCode;

// Cannot be mistaken for a member number, as those start at 1, so the same int can carry a number
// or a failure.
constexpr int kFailed = -1;
constexpr int kNoSuchFile = -43;
constexpr int kPasteQuestionString = 5009;
constexpr int kPasteTitleString = 5010;

// Answers the target's member number once `transfer` has filled it.
template <class Transfer>
int transferMember(VmContext& vm, MovieMemberRef from, MovieMemberRef to, Transfer transfer) {
  // A target without a member number means the first empty slot of its cast, searched from member
  // 1. This must come before the conversion to an id, which is what gets validated.
  if (to.member == kNoMember) to.member = static_cast<int16_t>(plr_FindEmptyMember(vm, {to.castLib, 1}));
  const PlayerMemberRef target = plr_MemberRefToId(vm, to);
  if (!plr_IsValidMemberId(target)) return kFailed;
  return inScriptMovie(vm, kFailed, [&](StageContext& stage) {
    return transfer(stage, plr_MemberRefToId(vm, from), target) ? target.member : kFailed;
  });
}

// An invalid reference answers false without calling `fill`, so callers cannot tell it from a
// failed command.
template <class Fill>
bool onSlot(VmContext& vm, MovieMemberRef ref, Fill fill) {
  const PlayerMemberRef id = plr_MemberRefToId(vm, ref);
  return plr_IsValidMemberId(id) && inScriptMovie(vm, false, [&](StageContext& stage) { return fill(stage, id); });
}

// An import makes a new member, but to the script it is the same one with other media.
bool importKeepingIdentity(VmContext& vm, PlayerMemberRef id, std::string_view path, uint32_t options) {
  // Both are read before the import, since afterwards the id leads to the new member. If the
  // import fails nothing is written back.
  const MemberPropertyValue name = getMemberProp(vm, id, Code::Name);
  const std::string scriptText = getMemberProp(vm, id, Code::ScriptText).text;
  if (!plr_ImportFileIntoMember(vm, plr_MemberRefToScript(vm, id), path, options)) return false;
  setMemberProp(vm, id, Code::Name, name);
  // Empty text is not written, which spares members without a script the compilation that setting
  // it brings.
  if (!scriptText.empty()) plr_SetMemberScriptText(vm, id, scriptText);
  return true;
}

}  // namespace

// Arguments are tested in order of slot, cast and type, and the first that fails decides the
// error. A member number below 1 or above kMaxMemberNumber is out of range even if the type is
// unknown too.
ZunResult plr_NewMember(VmContext& vm, PlayerMemberRef id, Symbol typeName) {
  return inScriptMovie(vm, kOk, [&](StageContext& stage) {
    if (id.member < 1 || id.member > kMaxMemberNumber) return kErrOutOfRange;
    if (id.castLib <= 0) return kErrNoSuchCastLib;
    const MemberType type = mbr_TypeFromSymbol(typeName);
    if (type == MemberType::Empty) return kErrOutOfRange;
    // Any other symbol would be a module's type; it names none unless a module registered it.
    const bool moduleType = static_cast<int32_t>(type) >= kFirstPlixClassKey;
    if (moduleType && !reg_GetPlixClassTable(*stage.player).find(typeName)) return kErrOutOfRange;
    if (mbr_CreateMember(&stage, *stage.player, id, type)) return kOk;
    // A module's recorded failure says more than a general one, so it is passed on; with none
    // recorded the answer is kErrOutOfMemory.
    return failed(stage.player->lastModuleResult) ? stage.player->lastModuleResult : kErrOutOfMemory;
  });
}

int plr_FindEmptyMember(VmContext& vm, MovieMemberRef from) {
  return inScriptMovie(vm, 0, [&](StageContext& stage) {
    return cast_FindEmptySlot(*stage.player, plr_MemberRefToId(vm, from)).member;
  });
}

int plr_CopyMemberToClipboard(VmContext& vm, MovieMemberRef ref) {
  return onSlot(vm, ref, &mbr_CopyToClipboard) ? 0 : 1;
}

// In web-safe mode the user is asked before the clipboard is read. A refusal leaves the member
// alone and answers 0, not the 1 of a paste that failed.
int plr_PasteClipboardIntoMember(VmContext& vm, MovieMemberRef ref) {
  if (plr_IsWebSafeMode(vm) && !ui_AskConsent(res_GetString(kPasteQuestionString), res_GetString(kPasteTitleString))) {
    return 0;
  }
  const auto paste = [](StageContext& stage, PlayerMemberRef id) {
    return mbr_PasteFromClipboard(*stage.movie->context, id);
  };
  return onSlot(vm, ref, paste) ? 0 : 1;
}

int plr_EraseMember(VmContext& vm, MovieMemberRef ref) { return onSlot(vm, ref, &mbr_EraseMember) ? 0 : kFailed; }

// Answers the number of the member where it ended up, which the caller needs if it named no
// target, or -1.
int plr_MoveMember(VmContext& vm, MovieMemberRef from, MovieMemberRef to) {
  return transferMember(vm, from, to, &mbr_MoveMember);
}

int plr_DuplicateMember(VmContext& vm, MovieMemberRef from, MovieMemberRef to) {
  return transferMember(vm, from, to, [](StageContext& stage, PlayerMemberRef source, PlayerMemberRef target) {
    // The copy is a scratch member outside the cast until it is installed. It is freed whether or
    // not that succeeds, so the outcome is kept in a variable first.
    ScratchPtr copy = mbr_DuplicateMember(stage, source);
    const bool installed = mbr_InstallMember(&stage, target, copy, true, true);
    mbr_FreeScratchMember(&stage, copy);
    return installed;
  });
}

bool plr_ImportFileIntoMember(VmContext& vm, MovieMemberRef ref, std::string_view path, uint32_t options) {
  return onSlot(vm, ref, [&](StageContext& stage, PlayerMemberRef id) {
    // The options hold the link flag among others: that bit is passed as its own argument and
    // masked out of the rest.
    if (mbr_ImportFromFile(stage, id, path, options & kImportLinked, options & ~kImportLinked)) return true;
    // A member that the file did not replace was set aside while the file was read, and its sprites let it go: the
    // stage shows them again at once, as it did before, not only from the next frame on.
    const MemberRecord* kept = mbr_FindMember(*stage.player, id);
    if (kept && kept->type != MemberType::Empty) stage_Update(stage, kUpdateRedraw);
    return false;
  });
}

bool plr_ImportByteArrayIntoMember(VmContext& vm, std::string_view typeName, MovieMemberRef ref,
                                   Ref<IZunStream> stream) {
  // A stream has no file name, so one is made up with the type as its extension: "png" gives
  // "dummy.png".
  const PathRef path = path_FromText("dummy." + std::string(typeName));
  return onSlot(vm, ref,
                [&](StageContext& stage, PlayerMemberRef id) { return mbr_ImportFromStream(stage, id, stream, path); });
}

namespace {

constexpr std::string_view kNotRead = "it is damaged, cut short or of another kind than its member reads";

}  // namespace

// Has three outcomes: a file that was not found, a transfer that failed with a reason, and
// otherwise a file that arrived but could not be read. The missing file is tested first, so it
// gets its own sentence whatever the transfer text says.
std::string importFailureText(std::string_view given, ZunResult why) {
  const std::string path = path_ToShownText(path_FromText(given));
  const std::string_view transfer = transferFailureText(why);
  if (why == kErrFileNotFound) return fmt::format("The file \"{}\" was not found", path);
  return fmt::format("The file \"{}\" did not import: {}", path, transfer.empty() ? kNotRead : transfer);
}

// Makes the same three distinctions as importFailureText but also names the member, and writes one
// line to the log.
void plr_LogImportFailure(VmContext& vm, MovieMemberRef ref, std::string_view given, ZunResult why) {
  const MovieMemberRef place = plr_MemberRefToScript(vm, plr_MemberRefToId(vm, ref));
  const std::string path = path_ToShownText(path_FromText(given));
  const std::string member = fmt::format("member {} of castLib {}", place.member, place.castLib);
  const std::string_view transfer = transferFailureText(why);
  if (why == kErrFileNotFound) {
    return logLine("{}: the file for {} was not found, and the member is as it was", path, member);
  }
  if (!transfer.empty()) {
    return logLine("{}: the file for {} did not come from its server: {}, and the member is as it was", path, member,
                   transfer);
  }
  logLine("{}: the file did not import into {}: {}, and the member is as it was", path, member, kNotRead);
}

// With a path, an unlinked member is imported as linked, while a linked one just has its file name
// set. Without a path, a linked member is read again and an unlinked one is left alone with 0. The
// answer is 0, -1 for a failed import or -43 for a file name that was not accepted.
int plr_SetMemberFileName(VmContext& vm, PlayerMemberRef id, std::optional<std::string_view> path) {
  constexpr auto kSearch = static_cast<int32_t>(LinkSearch::Quietly);
  const bool linked = getMemberProp(vm, id, Code::Linked).integer != 0;
  if (path) {
    PlayerRecord& player = *envOf(vm)->runtime->player;
    plr_SetResultCode(player, kOk);
    if (!linked && !importKeepingIdentity(vm, id, *path, kDefaultImportOptions | kImportLinked)) {
      // A module's member says why its file did not import, and the log names the file, as the error of an
      // import would; the member stays as it was.
      if (const ZunResult why = std::exchange(player.lastModuleResult, kOk); failed(why)) {
        logLine("{}", importFailureText(*path, why));
      }
      return kFailed;
    }
    // A member that the import linked holds the file already, and reading it again would ask its server twice, which
    // for an address with a query, whose reply is never kept, fetches it again.
    const bool imported = !linked && getMemberProp(vm, id, Code::Linked).integer != 0;
    if (!imported && !setMemberProp(vm, id, Code::FileName, {.start = kSearch, .text = std::string(*path)})) {
      return kNoSuchFile;
    }
  } else {
    if (!linked) return 0;
    // Read again from the file that it stays linked to.
    const std::string own = getMemberProp(vm, id, Code::FileName, {.start = kSearch}).text;
    if (!importKeepingIdentity(vm, id, own, kDefaultImportOptions | kImportLinked)) return kFailed;
  }
  // Reached on success alone; the failures above, and the unlinked member without a path, return
  // with no redraw.
  plr_UpdateStage(*envOf(vm)->movieContext, kUpdateRedraw);
  return 0;
}

// The order matters: the script in use is dealt with while the old text is still there, and
// compiling comes after the new text is stored, as it is given the id and not the text. If the
// text is not accepted, nothing is compiled.
void plr_SetMemberScriptText(VmContext& vm, PlayerMemberRef id, std::string_view text) {
  evt_KeepMemberScriptInUse(*envOf(vm), id);
  if (setMemberProp(vm, id, Code::ScriptText, {.text = std::string(text)})) evt_CompileMemberScript(*envOf(vm), id);
}

// Passes the member as a range whose first and last are the same, and asks for loading at once,
// not when idle.
void plr_LoadMember(VmContext& vm, PlayerMemberRef id, bool unload) {
  const MovieMemberRef ref = plr_MemberRefToScript(vm, id);
  if (unload) return plr_UnloadMembers(vm, ref, ref);
  plr_PreloadMembers(vm, ref, ref, false);
}

MovieMemberRef plr_PreloadMembers(VmContext& vm, MovieMemberRef first, MovieMemberRef last, bool whenIdle) {
  return inScriptMovie(vm, MovieMemberRef{},
                       [&](StageContext& stage) { return mov_PreloadMembers(*stage.movie, first, last, whenIdle); });
}

void plr_UnloadMembers(VmContext& vm, MovieMemberRef first, MovieMemberRef last) {
  inScriptMovie(vm, false, [&](StageContext& stage) {
    mov_UnloadMembers(*stage.movie, first, last, false);
    // The helper needs a result to pass on; nobody reads this one.
    return true;
  });
}

bool plr_PuppetTransitionMember(VmContext& vm, MovieMemberRef ref) { return onSlot(vm, ref, &puppetTransitionMember); }

// `stage` may be null, so the code below uses the scope's stage and not the argument. A stage that
// is not playable, or a point with no member, gives cast 0 and kNoMember.
PlayerMemberRef plr_GetMouseMember(MovieContext& context, StageContext* stage, GfxPoint point) {
  const EntryScope scope(context, stage);
  const MemberRecord* member =
      scope.stage().isPlayable() ? stage_GetMemberAtPoint(scope.stage(), point).member : nullptr;
  return member ? member->ref : PlayerMemberRef{0, kNoMember};
}

MovieMemberRef plr_MemberUnderMouse(VmContext& vm) {
  // Without a script environment, or while input is not allowed, the answer is an empty reference,
  // the same type as a real one.
  const MovieScriptEnv* env = envOf(vm);
  if (!env || !evt_InputAllowed(*env)) return {};
  // A movie that plays in a sprite looks among its own sprites, whose members it can name, as its rollover does.
  return plr_MemberRefToScript(vm,
                               plr_GetMouseMember(*env->movieContext, &env->stage(), scr_LastPointerInWindow(*env)));
}

// Looks for a sprite that uses the member on the stage that the context alone leads to; a stage
// that is not playable shows none.
bool plr_IsMemberShown(MovieContext& context, PlayerMemberRef id) {
  const EntryScope scope(context);
  return scope.stage().isPlayable() && stage_FindSpriteOfMember(scope.stage(), id);
}

}  // namespace ruvi
