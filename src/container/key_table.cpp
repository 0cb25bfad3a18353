/*
 * Keeps the key table as one flat vector ordered by owner and then code, which the lookups search
 * by halving. Inserting or removing at a position does not restore that order, so a table filled
 * in any other order has to go through sortKeyTable before it is searched.
 */
#include "container/key_table.h"

#include <algorithm>
#include <utility>

#include "container/layout.h"

namespace ruvi {
namespace {

std::pair<int32_t, uint32_t> orderOf(const KeyEntry& entry) { return {entry.owner, entry.code}; }

}  // namespace

// Among equal keys the first entry wins. For a missing key the position is where inserting keeps
// the order.
ChunkIndex rif_FindKeyEntry(const KeyTable& table, int32_t owner, FourCC code, size_t* position) {
  const std::pair wanted(owner, code);
  const auto found = std::ranges::lower_bound(table, wanted, {}, orderOf);
  if (position) *position = found - table.begin();
  return found != table.end() && orderOf(*found) == wanted ? found->chunk : kNoChunk;
}

void rif_InsertKeyEntry(KeyTable& table, size_t position, ChunkIndex chunk, int32_t owner, FourCC code) {
  table.insert(table.begin() + std::min(position, table.size()), {owner, code, chunk});
}

// A position past the end removes nothing.
void rif_RemoveKeyEntry(KeyTable& table, size_t position) {
  if (position < table.size()) table.erase(table.begin() + position);
}

// The span points into the table, so inserting or removing entries invalidates it.
std::span<const KeyEntry> keysOfOwner(const KeyTable& table, int32_t owner) {
  const auto found = std::ranges::equal_range(table, owner, {}, &KeyEntry::owner);
  return {found.begin(), found.end()};
}

void sortKeyTable(KeyTable& table) {
  // Stable, so duplicates keep their order and the same one is still found first.
  if (!std::ranges::is_sorted(table, {}, orderOf)) std::ranges::stable_sort(table, {}, orderOf);
}

Bytes rif_ReadKeyTable(const KeyTable& table, bool byteSwapped) {
  layout::WordWriter out{byteSwapped};
  // The count comes first, then three words per entry: two entries give 4 + 2 * 12 = 28 bytes.
  out.word(table.size());
  for (const KeyEntry& entry : table) {
    out.word(entry.owner);
    out.word(entry.code);
    out.word(entry.chunk);
  }
  return std::move(out.bytes);
}

}  // namespace ruvi
