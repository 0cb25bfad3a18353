/*
 * Turns a palette reference into a colour table or into a plain list of colours. The table path
 * falls back from the member to the frame's palette and then to the system palette, while the list
 * path has no fallback and may answer empty. Both read a member's colours through the same
 * property request.
 */
#include "movie/palettes.h"

#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "movie/records/movie_record.h"
#include "movie/upcalls.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

MemberRecord* findPaletteMember(StageContext& stage, PlayerMemberRef ref) {
  MemberRecord* member = mbr_FindMember(*stage.player, ref);
  return member && member->type == MemberType::Palette ? member : nullptr;
}

Ref<ColorTable> tableOf(StageContext& stage, MemberRecord& member) {
  MemberPropertyValue value;
  getMediaProperty(&stage, member, MemberPropertyCode::ColorTable, value);
  // The pointer form of any_cast gives null rather than throwing when the property was not filled
  // in or holds another type.
  const auto* table = std::any_cast<Ref<ColorTable>>(&value.other);
  return table ? *table : nullptr;
}

Ref<ColorTable> findTable(StageContext& stage, PlayerMemberRef palette, int depth) {
  // Replaced only once: if the frame's palette is itself a member that cannot be found, the lookup
  // below fails and the caller turns to the system palette.
  if (palette.member > 0 && !findPaletteMember(stage, palette)) palette = plr_GetFramePalette(*stage.movie);
  if (palette.member <= 0) return stage.movie->builtInPalettes.get(palette.member, depth);

  MemberRecord* member = findPaletteMember(stage, palette);
  // This lock is never dropped: a palette that was drawn with once stays resident.
  if (!member || (member->lockCount == 0 && !mbr_LockMedia(&stage, *member))) return nullptr;
  const Ref<ColorTable> table = tableOf(stage, *member);
  return table ? stage.movie->builtInPalettes.covering(table, depth) : nullptr;
}

}  // namespace

Ref<ColorTable> clr_GetPaletteTable(StageContext& stage, PlayerMemberRef palette, int depth) {
  PlayerErrors errors = err_SavePlayerErrors(*stage.player);
  if (Ref<ColorTable> table = findTable(stage, palette, depth)) return table;
  // Reached only without a table; puts back the errors as they were before the failed lookup.
  err_RestorePlayerErrors(*stage.player, std::move(errors));
  return stage.movie->builtInPalettes.get(kSystemPalette, depth);
}

std::vector<ColorSpec> clr_LoadPaletteColors(StageContext& stage, PlayerMemberRef palette, int depth) {
  std::vector<ColorSpec> colors;
  if (palette.isBuiltIn()) {
    colors = loadBuiltInPalette(palette.member, depth);
    if (depth == 1 || depth == 2) return colors;
  } else if (MemberRecord* member = findPaletteMember(stage, palette)) {
    if (const Ref<ColorTable> table = tableOf(stage, *member)) colors = table->colors;
  }
  // An empty list is passed on as it is, since that is how the caller learns that there is no such
  // palette.
  if (!colors.empty()) widenSmallPalette(colors);
  return colors;
}

}  // namespace ruvi
