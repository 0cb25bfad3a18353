// What scripts do to whole members: make, copy, move, erase, import, relink, load and unload them.
//
// The numbers that these answer are those that the script sees.
#pragma once

#include <string>
#include <string_view>

#include "interfaces/member_refs.h"
#include "interfaces/script_value.h"
#include "platform/base/geometry.h"
#include "platform/base/result.h"

namespace ruvi {

struct IZunStream;
struct MovieContext;
struct StageContext;

// Makes an empty member of that type in the slot.
ZunResult plr_NewMember(VmContext& vm, PlayerMemberRef id, Symbol type);
// The first empty member number from the reference's on; 0 when there is none.
int plr_FindEmptyMember(VmContext& vm, MovieMemberRef from);

// 0, or 1 for a failure.
int plr_CopyMemberToClipboard(VmContext& vm, MovieMemberRef ref);
int plr_PasteClipboardIntoMember(VmContext& vm, MovieMemberRef ref);
// 0, or -1 for a failure.
int plr_EraseMember(VmContext& vm, MovieMemberRef ref);
// The new member number, or -1. A target of kNoMember is the first empty slot of its castLib.
int plr_MoveMember(VmContext& vm, MovieMemberRef from, MovieMemberRef to);
int plr_DuplicateMember(VmContext& vm, MovieMemberRef from, MovieMemberRef to);

enum ImportOption : uint32_t { kImportRemap = 1, kImportDither = 2, kImportTrim = 4, kImportLinked = 8 };
inline constexpr uint32_t kDefaultImportOptions = kImportRemap | kImportTrim;
bool plr_ImportFileIntoMember(VmContext& vm, MovieMemberRef ref, std::string_view path,
                              uint32_t options = kDefaultImportOptions);
// `typeName` is the extension that a file of those bytes would have.
bool plr_ImportByteArrayIntoMember(VmContext& vm, std::string_view typeName, MovieMemberRef ref,
                                   Ref<IZunStream> stream);
// The words that name a file linked to a member that did not import, and why.
std::string importFailureText(std::string_view path, ZunResult why);
// The log's line for a file that a module's member did not take, which names the file, the member and why.
void plr_LogImportFailure(VmContext& vm, MovieMemberRef ref, std::string_view path, ZunResult why);
// Links the member to a file; without a path, takes in the file that it is linked to. 0, -1, or -43 for no such file.
int plr_SetMemberFileName(VmContext& vm, PlayerMemberRef id, std::optional<std::string_view> path);
// Compiles the text too.
void plr_SetMemberScriptText(VmContext& vm, PlayerMemberRef id, std::string_view text);

void plr_LoadMember(VmContext& vm, PlayerMemberRef id, bool unload);
// The first answers the last member that it reached. With `whenIdle` the members are only queued.
MovieMemberRef plr_PreloadMembers(VmContext& vm, MovieMemberRef first, MovieMemberRef last, bool whenIdle);
void plr_UnloadMembers(VmContext& vm, MovieMemberRef first, MovieMemberRef last);

bool plr_PuppetTransitionMember(VmContext& vm, MovieMemberRef ref);

// The member of the topmost sprite at a point of the stage, or of the given one; its member half is kNoMember when
// there is none.
PlayerMemberRef plr_GetMouseMember(MovieContext& context, StageContext* stage, GfxPoint point);
// The same at the last mouse point; a null reference when there is none.
MovieMemberRef plr_MemberUnderMouse(VmContext& vm);
bool plr_IsMemberShown(MovieContext& context, PlayerMemberRef id);

}  // namespace ruvi
