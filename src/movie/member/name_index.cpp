/*
 * Finds members by name, through an index in the cast from the case-folded name to the numbers of
 * the members that have it. The first search in a cast builds the index, and from then on
 * addToNameIndex and removeFromNameIndex keep it in step with the slots. Code that changes a name
 * or replaces a record therefore has to call the removal before and the addition after.
 */
#include "movie/member/name_index.h"

#include <algorithm>

#include "movie/cast/cast_table.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "platform/text/text.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

struct BuiltInPaletteName {
  std::string_view name;
  int16_t number;
};

constexpr BuiltInPaletteName kBuiltInPaletteNames[] = {
    {"System", -1},
    {"System - Mac", -1},
    {"Rainbow", -2},
    {"Grayscale", -3},
    {"Pastels", -4},
    {"Vivid", -5},
    {"NTSC", -6},
    {"Metallic", -7},
    {"Web 216", -8},
    {"VGA", -9},
    {"System - Win", -102},
    {"SYSTEM - WIN (VNT 4)", -101},
    {"システム - Mac", -1},
    {"レインボー", -2},
    {"グレースケール", -3},
    {"パステル", -4},
    {"ビビッド", -5},
    {"メタリック", -7},
    {"システム - Win", -102},
    {"システム - Win (Vnt 4)", -101},
};

void insert(MemberNameIndex& index, const MemberRecord& member) {
  const std::string_view name = mbr_GetName(member);
  if (name.empty()) return;
  std::vector<int16_t>& numbers = index[txt_FoldCase(name)];
  const auto place = std::ranges::lower_bound(numbers, member.ref.member);
  // The numbers stay in ascending order and without repeats, so a search meets the lowest number
  // first.
  if (place == numbers.end() || *place != member.ref.member) numbers.insert(place, member.ref.member);
}

MemberNameIndex* indexHolding(const MemberRecord& member) {
  CastLibRecord* cast = mbr_GetCastLib(member);
  // A scratch member can have the same reference as a slot. Comparing addresses keeps it from
  // adding or removing entries that belong to the member in the slot.
  const bool indexed = cast && cast->nameIndex && mbr_FindMember(*member.player, member.ref) == &member;
  return indexed ? &*cast->nameIndex : nullptr;
}

const MemberRecord* findInCast(CastLibRecord& cast, const std::string& foldedName, MemberType type) {
  // Until this point additions and removals do nothing for the cast, since the index is filled
  // from the members as they are now.
  if (!cast.nameIndex) {
    cast.nameIndex.emplace();
    for (const auto& member : cast.members) insert(*cast.nameIndex, *member);
  }
  const auto found = cast.nameIndex->find(foldedName);
  if (found == cast.nameIndex->end()) return nullptr;
  for (const int16_t number : found->second) {
    const MemberRecord* member = mbr_FindMember(*cast.player, {cast.number, number});
    // If members 3 and 8 share a name, and 3 is a bitmap and 8 a sound, a search for a sound gives
    // 8 and one for MemberType::Any gives 3.
    if (type == MemberType::Any || member->type == type) return member;
  }
  return nullptr;
}

}  // namespace

void addToNameIndex(const MemberRecord& member) {
  if (MemberNameIndex* index = indexHolding(member)) insert(*index, member);
}

void removeFromNameIndex(const MemberRecord& member) {
  MemberNameIndex* index = indexHolding(member);
  if (!index) return;
  const auto found = index->find(txt_FoldCase(mbr_GetName(member)));
  if (found == index->end()) return;
  std::erase(found->second, member.ref.member);
  // A name that no member has any more loses its entry.
  if (found->second.empty()) index->erase(found);
}

std::optional<PlayerMemberRef> mbr_FindMemberByName(StageContext& stage, int16_t position, std::string_view name,
                                                    MemberType type) {
  const std::string folded = txt_FoldCase(name);
  // Built-in palettes come first, so for this type they win over a cast member of the same name,
  // whatever the position.
  if (type == MemberType::Palette) {
    for (const BuiltInPaletteName& palette : kBuiltInPaletteNames) {
      if (txt_FoldCase(palette.name) == folded) return PlayerMemberRef{kBuiltInCastLib, palette.number};
    }
  }
  const MovieRecord& movie = *stage.movie;
  // Position 3 searches just the third cast; position 0 runs from 1 to the number of casts.
  const int32_t last = position ? position : movie.castCount();
  for (int32_t number = position ? position : 1; number <= last; ++number) {
    CastLibRecord* cast = mov_GetCastLib(movie, number);
    if (const MemberRecord* member = cast ? findInCast(*cast, folded, type) : nullptr) return member->ref;
  }
  return std::nullopt;
}

}  // namespace ruvi
