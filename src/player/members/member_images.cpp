// What image values ask of the members and palettes that they stand for.
#include "movie/media/bitmap_data.h"
#include "movie/member/member_store.h"
#include "movie/palettes.h"
#include "player/members/member_lookup.h"
#include "player/members/member_props.h"
#include "player/members/script_entry.h"
#include "script/image/upcalls.h"
#include "stage/movie_state.h"

namespace ruvi {
namespace {

using Code = MemberPropertyCode;

// The pointer form of any_cast gives null when the value holds nothing or another type, so a
// member without that property yields a null Ref instead of an exception. The Ref is copied out
// because `value` ends with this call.
template <class T>
Ref<T> getShared(VmContext& vm, MovieMemberRef member, Code code) {
  const MemberPropertyValue value = getMemberProp(vm, plr_MemberRefToId(vm, member), code);
  const auto* shared = std::any_cast<Ref<T>>(&value.other);
  return shared ? *shared : nullptr;
}

}  // namespace

Ref<Pixmap> plr_GetMemberPixmap(VmContext& vm, MovieMemberRef member) {
  return getShared<Pixmap>(vm, member, Code::Image);
}

// The image is written first, and a refusal returns before anything else changes: a member that
// keeps its old pixels also keeps its link and its media.
bool plr_SetMemberPixmap(VmContext& vm, MovieMemberRef member, Ref<Pixmap> pixmap) {
  const PlayerMemberRef id = plr_MemberRefToId(vm, member);
  if (!setMemberProp(vm, id, Code::Image, {.other = std::move(pixmap)})) return false;
  // The pixels are no longer those of the linked file, and a linked member is saved without them.
  setMemberProp(vm, id, Code::Linked, {.integer = 0});
  setMemberProp(vm, id, Code::MediaHandle, {});
  return true;
}

// The property holds the palette in the player's numbering, so the answer is turned back into the
// script's; plr_SetMemberPalette converts the other way for both references.
MovieMemberRef plr_GetMemberPalette(VmContext& vm, MovieMemberRef member) {
  return plr_MemberRefToScript(vm, getMemberProp(vm, plr_MemberRefToId(vm, member), Code::Palette).member);
}

void plr_SetMemberPalette(VmContext& vm, MovieMemberRef member, MovieMemberRef palette) {
  setMemberProp(vm, plr_MemberRefToId(vm, member), Code::Palette, {.member = plr_MemberRefToId(vm, palette)});
}

Ref<ColorTable> plr_GetMemberColorTable(VmContext& vm, MovieMemberRef member) {
  return getShared<ColorTable>(vm, member, Code::ColorTable);
}

void plr_SetMemberUseAlpha(VmContext& vm, MovieMemberRef member, bool useAlpha) {
  const PlayerMemberRef id = plr_MemberRefToId(vm, member);
  const int32_t flags = getMemberProp(vm, id, Code::AlphaFlags).integer;
  if (((flags & kBitmapUsesAlpha) != 0) == useAlpha) return;
  // The early return has shown that the bit differs from what is wanted, so the exclusive or sets
  // or clears just that bit and leaves the other flags as they were.
  setMemberProp(vm, id, Code::AlphaFlags, {.integer = flags ^ kBitmapUsesAlpha});
}

void plr_NoteMemberMediaChanged(VmContext& vm, MovieMemberRef member) {
  setMemberProp(vm, plr_MemberRefToId(vm, member), Code::Modified, {});
}

// Outside a running script there is no movie to ask, and the built-in palette numbered -1 stands
// in.
MovieMemberRef plr_GetDefaultPalette(VmContext& vm) {
  constexpr MovieMemberRef kSystemPalette{kBuiltInCastLib, -1};
  return envOf(vm) ? plr_GetMovieSettingPair(*envOf(vm)->movie) : kSystemPalette;
}

Ref<ColorTable> plr_ScriptPaletteColors(VmContext& vm, MovieMemberRef palette, int depth) {
  return inScriptMovie(vm, Ref<ColorTable>(), [&](StageContext& stage) {
    return clr_GetPaletteTable(stage, plr_MemberRefToId(vm, palette), depth);
  });
}

}  // namespace ruvi
