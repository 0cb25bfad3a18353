/*
 * Stores blocks by page in six parallel lists whose entries at one place describe the same block,
 * so whatever adds or removes a place must do so in all six. A block's real offset is its stored
 * start plus the shift of its page. No page stays empty once a call returns, because the first
 * entry of each is cached in heads_ and charHeads_. After a structural change the repairs run in
 * order: places inside the page, pointers to the shifts, then first indexes and heads. Lookups
 * share lastPage_ as a hint, which even const calls update.
 */
#include "styledtext/blocks/block_list.h"

#include <algorithm>

namespace ruvi {
namespace {

// Blocks a page is filled with when the table is packed.
constexpr size_t kPageBlocks = kMostPageBlocks / 2;

}  // namespace

SteBlockTable& SteBlockTable::operator=(const SteBlockTable& other) {
  if (this == &other) return *this;
  // The copy is built aside and then moved in, so this table keeps its old blocks until all the
  // new ones exist.
  SteBlockTable copy;
  for (const SteTextBlock& block : other) copy.push_back(block);
  return *this = std::move(copy);
}

std::pair<size_t, size_t> SteBlockTable::locate(size_t index) const {
  const size_t count = pages_.size();
  if (count == 0) return {0, 0};
  size_t page = lastPage_ < count ? lastPage_ : 0;
  const auto holds = [&](size_t p) {
    // The last page has no successor to bound it, so size_ does; an index equal to size_ is held
    // by no page and takes the branch for the end below.
    return firsts_[p] <= index && (p + 1 == count ? index < size_ : index < firsts_[p + 1]);
  };
  if (!holds(page)) {
    if (page + 1 < count && holds(page + 1)) {
      ++page;
    } else if (index >= size_) {
      page = count - 1;
    } else {
      // With firsts_ {0, 40, 70} and index 45, upper_bound stops at 70, so the page is 1 and the
      // place returned is 5.
      page = static_cast<size_t>(std::upper_bound(firsts_.begin(), firsts_.end(), index) - firsts_.begin()) - 1;
    }
  }
  lastPage_ = page;
  return {page, index - firsts_[page]};
}

void SteBlockTable::settleHead(size_t p) const {
  auto& self = const_cast<SteBlockTable&>(*this);
  // Heads are kept without the page's shift, which lastStartingAt adds itself. That is why moving
  // a whole page never has to touch them.
  self.heads_[p] = pages_[p]->starts.front();
  self.charHeads_[p] = pages_[p]->charStarts.front();
  self.shifts_[p].headMoved = false;
}

void SteBlockTable::renumberFrom(size_t page) {
  const size_t count = pages_.size();
  firsts_.resize(count);
  heads_.resize(count);
  charHeads_.resize(count);
  // Counts on from the page before, whose first index must still be right. A page equal to the
  // number of pages only trims the three lists to length.
  size_t first = page == 0 ? 0 : firsts_[page - 1] + pages_[page - 1]->blocks.size();
  for (size_t p = page; p < count; ++p) {
    firsts_[p] = first;
    first += pages_[p]->blocks.size();
    heads_[p] = pages_[p]->starts.front();
    charHeads_[p] = pages_[p]->charStarts.front();
  }
}

void SteBlockTable::repoint() {
  // Pages point into the shifts_ vector, whose elements move when one is inserted, erased or
  // reallocated, so all pointers are set again after such a change.
  for (size_t p = 0; p < pages_.size(); ++p) pages_[p]->shift = &shifts_[p];
}

void SteBlockTable::renumberPlaces(Page& page, size_t from) {
  for (size_t i = from; i < page.blocks.size(); ++i) {
    // indexOf finds a block through these two fields, so each block from the first changed place
    // on needs them set again.
    page.blocks[i]->page_ = &page;
    page.blocks[i]->slot_ = i;
  }
}

void SteBlockTable::splitPage(size_t page) {
  auto added = std::make_unique<Page>();
  Page& full = *pages_[page];
  // Rounds down, so a page of 5 keeps 2 blocks and hands 3 to the new page.
  const size_t half = full.blocks.size() / 2;
  const auto from = static_cast<ptrdiff_t>(half);
  added->blocks.assign(full.blocks.begin() + from, full.blocks.end());
  added->starts.assign(full.starts.begin() + from, full.starts.end());
  added->charStarts.assign(full.charStarts.begin() + from, full.charStarts.end());
  added->lengths.assign(full.lengths.begin() + from, full.lengths.end());
  added->charLengths.assign(full.charLengths.begin() + from, full.charLengths.end());
  added->flags.assign(full.flags.begin() + from, full.flags.end());
  // Drops the raw pointers without deleting the blocks, which the new page now owns. A pointer
  // left in both lists would be deleted twice by the page destructors.
  full.blocks.resize(half);
  full.starts.resize(half);
  full.charStarts.resize(half);
  full.lengths.resize(half);
  full.charLengths.resize(half);
  full.flags.resize(half);
  renumberPlaces(*added, 0);
  // The new page has the same shift: the blocks' own starts stay as they are.
  pages_.insert(pages_.begin() + static_cast<ptrdiff_t>(page) + 1, std::move(added));
  shifts_.insert(shifts_.begin() + static_cast<ptrdiff_t>(page) + 1, shifts_[page]);
  repoint();
  renumberFrom(page);
}

SteBlockTable::iterator SteBlockTable::insert(const_iterator at, SteTextBlock block) {
  const size_t index = at.index();
  // locate has no page to offer for an empty table, so a first one is made with zero shifts.
  if (pages_.empty()) {
    pages_.push_back(std::make_unique<Page>());
    shifts_.assign(1, SteBlockShift{});
    firsts_.assign(1, 0);
    heads_.assign(1, 0);
    charHeads_.assign(1, 0);
    repoint();
  }
  // A block at a page's start goes at the end of the page before, which keeps appending to one page.
  auto [page, place] = locate(index);
  if (place == 0 && page > 0) {
    --page;
    place = pages_[page]->blocks.size();
  }
  Page& target = *pages_[page];
  auto added = std::make_unique<SteTextBlock>(std::move(block));
  const auto slot = static_cast<ptrdiff_t>(place);
  // Stored starts leave out the page's shift: in a page shifted by 10 bytes, a block that starts
  // at 50 is stored as 40.
  target.starts.insert(target.starts.begin() + slot, added->start() - shifts_[page].bytes);
  target.charStarts.insert(target.charStarts.begin() + slot, added->charStart() - shifts_[page].chars);
  target.lengths.insert(target.lengths.begin() + slot, added->length());
  target.charLengths.insert(target.charLengths.begin() + slot, added->charLength());
  target.flags.insert(target.flags.begin() + slot, added->flags());
  target.blocks.insert(target.blocks.begin() + slot, added.release());
  renumberPlaces(target, place);
  ++size_;
  for (size_t p = page + 1; p < pages_.size(); ++p) ++firsts_[p];
  // The new block may have taken place 0, so the cached heads are read again. Later pages only had
  // their first index raised by one.
  heads_[page] = target.starts.front();
  charHeads_[page] = target.charStarts.front();
  // A page holds one block more than the limit for a moment and is split only then. The iterator
  // returned is a plain index, which the split does not change.
  if (target.blocks.size() > kMostPageBlocks) splitPage(page);
  return {this, index};
}

SteBlockTable::iterator SteBlockTable::erase(const_iterator first, const_iterator last) {
  const size_t from = first.index();
  // Both ends are clamped to the size, so a range past the end erases nothing. The difference is
  // unsigned: first must not come after last.
  size_t count = std::min(last.index(), size_) - std::min(from, size_);
  if (count == 0) return {this, from};
  auto [page, place] = locate(from);
  const size_t firstPage = page;
  const size_t pages = pages_.size();
  size_ -= count;
  while (count > 0) {
    Page& each = *pages_[page];
    const size_t taken = std::min(count, each.blocks.size() - place);
    const auto a = static_cast<ptrdiff_t>(place), b = static_cast<ptrdiff_t>(place + taken);
    // The list holds raw pointers, so the blocks are deleted here, before their entries go.
    for (size_t i = place; i < place + taken; ++i) delete each.blocks[i];
    each.blocks.erase(each.blocks.begin() + a, each.blocks.begin() + b);
    each.starts.erase(each.starts.begin() + a, each.starts.begin() + b);
    each.charStarts.erase(each.charStarts.begin() + a, each.charStarts.begin() + b);
    each.lengths.erase(each.lengths.begin() + a, each.lengths.begin() + b);
    each.charLengths.erase(each.charLengths.begin() + a, each.charLengths.begin() + b);
    each.flags.erase(each.flags.begin() + a, each.flags.begin() + b);
    renumberPlaces(each, place);
    count -= taken;
    // Only the first page can be entered in the middle; the range goes on from the start of each
    // page after it.
    place = 0;
    if (each.blocks.empty()) {
      // The next page slides into this index, so page is not advanced here as it is when the page
      // stays.
      pages_.erase(pages_.begin() + static_cast<ptrdiff_t>(page));
      shifts_.erase(shifts_.begin() + static_cast<ptrdiff_t>(page));
    } else {
      ++page;
    }
  }
  // Pages that went took their shifts with them: the pages after them point at their own shifts again.
  if (pages_.size() != pages) repoint();
  // Pages that erasing left short are packed again once there are many more of them than the blocks need.
  if (pages_.size() > 2 + size_ / (kPageBlocks / 4)) {
    // If kPageBlocks were 32, 100 blocks would be packed again once they lay in more than 2 + 100
    // / 8 = 14 pages. Until the new pages take them, the blocks are owned by this vector.
    std::vector<std::unique_ptr<SteTextBlock>> all;
    all.reserve(size_);
    for (auto& each : pages_) {
      for (SteTextBlock* block : each->blocks) {
        // The offsets are read below from the block's own fields and paired with zero shifts, so
        // each block leaves its page while the page and its shift still exist.
        block->leavePage();
        all.emplace_back(block);
      }
      // Empties the list so that the old page's destructor does not delete blocks that the vector
      // now owns.
      each->blocks.resize(0);
    }
    pages_.clear();
    // One zero shift for each page to come, rounded up: 70 blocks at 32 a page need 3.
    shifts_.assign((all.size() + kPageBlocks - 1) / kPageBlocks, SteBlockShift{});
    for (size_t at = 0; at < all.size(); at += kPageBlocks) {
      auto packed = std::make_unique<Page>();
      for (size_t i = at; i < std::min(all.size(), at + kPageBlocks); ++i) {
        packed->starts.push_back(all[i]->start_);
        packed->charStarts.push_back(all[i]->charStart_);
        packed->lengths.push_back(all[i]->length_);
        packed->charLengths.push_back(all[i]->charLength_);
        packed->flags.push_back(all[i]->flags_);
        packed->blocks.push_back(all[i].release());
      }
      renumberPlaces(*packed, 0);
      pages_.push_back(std::move(packed));
    }
    repoint();
    renumberFrom(0);
  } else {
    // Pages before the first one touched keep their indexes and heads, so counting starts there.
    renumberFrom(std::min(firstPage, pages_.size()));
  }
  lastPage_ = 0;
  return {this, from};
}

void SteBlockTable::clear() {
  pages_.clear();
  shifts_.clear();
  firsts_.clear();
  heads_.clear();
  charHeads_.clear();
  size_ = 0;
  lastPage_ = 0;
}

void SteBlockTable::resize(size_t count) {
  if (count < size_) {
    // Shrinking deletes the blocks from count on. Growing appends default blocks with the offsets
    // they come with, not ones that follow on from the last block.
    erase(begin() + static_cast<ptrdiff_t>(count), end());
  } else {
    while (size_ < count) push_back(SteTextBlock{});
  }
}

void SteBlockTable::assign(size_t count, const SteTextBlock& block) {
  // The old blocks are deleted before the first copy is made, so the block passed in must not
  // belong to this table.
  clear();
  for (size_t i = 0; i < count; ++i) push_back(block);
}

void SteBlockTable::shiftAfter(size_t index, int64_t bytes, int64_t chars) {
  if (index + 1 >= size_ || (bytes == 0 && chars == 0)) return;
  const auto [page, place] = locate(index + 1);
  // Only this page has blocks on both sides of the edit, so its starts are changed one by one. The
  // block at index itself, its length included, is left alone.
  Page& first = *pages_[page];
  const SteBlockShift& shift = shifts_[page];
  for (size_t i = place; i < first.blocks.size(); ++i) {
    first.starts[i] += bytes;
    // A block that comes to start the text starts its characters too, and one left empty there ends them.
    if (first.starts[i] + shift.bytes == 0) {
      // Cancels the shift so that the character start reads as 0: with a shift of 7 characters, -7
      // is stored.
      first.charStarts[i] = -shift.chars;
      if (first.lengths[i] == 0) first.charLengths[i] = 0;
    } else {
      first.charStarts[i] += chars;
    }
  }
  // The heads are read again right below, so a pending request to do so is settled.
  shifts_[page].headMoved = false;
  heads_[page] = first.starts.front();
  charHeads_[page] = first.charStarts.front();
  for (size_t p = page + 1; p < shifts_.size(); ++p) {
    // Moves all blocks of a later page at once: adding 5 to a shift of 10 makes a stored start of
    // 40 read as 55 instead of 50.
    shifts_[p].bytes += bytes;
    shifts_[p].chars += chars;
  }
}

void SteBlockTable::addFlags(size_t from, size_t to, uint16_t flags) {
  to = std::min(to, size_);
  if (from >= to) return;
  for (auto [page, place] = locate(from); from < to; ++page, place = 0) {
    auto& marks = pages_[page]->flags;
    // For blocks 8 up to 13 and a first page of 10, this stops at 10; the next round starts at
    // place 0 and stops at 3.
    const size_t stop = std::min(marks.size(), place + (to - from));
    for (size_t i = place; i < stop; ++i) marks[i] |= flags;
    from += stop - place;
  }
}

size_t SteBlockTable::indexOf(const SteTextBlock& block) const {
  for (size_t p = 0; p < pages_.size() && block.page_; ++p) {
    if (pages_[p].get() != block.page_) continue;
    const auto& blocks = pages_[p]->blocks;
    // The slot is checked against the block's address before it is trusted. A block with no page,
    // or with a page of another table, gives size_.
    return block.slot_ < blocks.size() && blocks[block.slot_] == &block ? firsts_[p] + block.slot_ : size_;
  }
  return size_;
}

bool SteBlockTable::holds(size_t index, int64_t value, bool chars) const {
  if (index >= size_) return false;
  const auto [page, place] = locate(index);
  const Page& each = *pages_[page];
  const int64_t start = chars ? each.charStarts[place] + shifts_[page].chars : each.starts[place] + shifts_[page].bytes;
  // The end is exclusive: a block at 10 with length 5 holds 10 to 14 but not 15, and an empty
  // block holds nothing.
  return start <= value && value < start + (chars ? each.charLengths[place] : each.lengths[place]);
}

size_t SteBlockTable::lastStartingAt(int64_t value, bool chars) const {
  const auto head = [&](size_t p) {
    // A first start set from outside only raises a mark; the cached head is brought up to date
    // here, when a search first needs it.
    if (shifts_[p].headMoved) settleHead(p);
    return chars ? charHeads_[p] + shifts_[p].chars : heads_[p] + shifts_[p].bytes;
  };
  // The last page whose first block starts at or before the value, then the last such block in it.
  size_t lo = 0, hi = pages_.size();
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    // Equality moves right, so where several pages start at the same offset, as empty blocks can
    // make them, the last one wins.
    if (head(mid) <= value) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  const Page& page = *pages_[lo];
  const auto& starts = chars ? page.charStarts : page.starts;
  // The page's starts, and its places from which the block found is read next, are asked for all at once, and not
  // line after line as the halving reaches them. Where they lie follows from the page's address alone.
  for (size_t i = 0; i <= kMostPageBlocks; i += 64 / sizeof(int64_t)) {
    __builtin_prefetch(&starts[i]);
    __builtin_prefetch(&page.blocks[i]);
  }
  // Takes the shift off the value once instead of adding it to each start compared.
  const int64_t own = value - (chars ? shifts_[lo].chars : shifts_[lo].bytes);
  // Skipping the first start keeps the result at place 0 or later even for a value before it. With
  // starts {0, 20, 40} and 25, the search stops at place 2 and the answer is place 1.
  const auto after = std::upper_bound(starts.begin() + 1, starts.end(), own);
  // The caller is likely to read the block found, and locate then tries this page first.
  lastPage_ = lo;
  return firsts_[lo] + static_cast<size_t>(after - starts.begin()) - 1;
}

}  // namespace ruvi
