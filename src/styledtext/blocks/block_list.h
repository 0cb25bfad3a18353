// The block table of a document: its text blocks in order, kept as a list of pages of a few dozen blocks, each block
// in a place of its own. A page keeps its blocks' starts side by side and a shift that they all add, so that moving
// the offsets of every block after an edit changes the rest of one page's starts and one number for each page after
// it, without reading a block, and a block goes in or out by moving the places of its own page only. A block keeps
// its place while it stays in the table. Lookups halve the pages' first starts and then their page's starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "styledtext/blocks/text_block.h"
#include "styledtext/util/index_iterator.h"

namespace ruvi {

class SteBlockTable {
  // A page owns the blocks it holds, whose places lie in it beside their offsets.
  struct Page : SteBlockPage {
    Page() = default;
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    ~Page() {
      for (SteTextBlock* block : blocks) delete block;
    }
    List<SteTextBlock*> blocks;
  };

 public:
  template <bool Const>
  using Iterator = SteIndexIterator<SteBlockTable, SteTextBlock, Const>;
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  using value_type = SteTextBlock;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = SteTextBlock&;
  using const_reference = const SteTextBlock&;

  SteBlockTable() = default;
  SteBlockTable(std::initializer_list<SteTextBlock> blocks) {
    for (const SteTextBlock& block : blocks) push_back(block);
  }
  SteBlockTable(const SteBlockTable& other) { *this = other; }
  // A table moved from is empty; its blocks keep their places in the table they moved to.
  SteBlockTable(SteBlockTable&& other) noexcept { *this = std::move(other); }
  SteBlockTable& operator=(const SteBlockTable& other);
  SteBlockTable& operator=(SteBlockTable&& other) noexcept {
    pages_ = std::exchange(other.pages_, {});
    shifts_ = std::exchange(other.shifts_, {});
    firsts_ = std::exchange(other.firsts_, {});
    heads_ = std::exchange(other.heads_, {});
    charHeads_ = std::exchange(other.charHeads_, {});
    size_ = std::exchange(other.size_, 0);
    lastPage_ = 0;
    other.lastPage_ = 0;
    return *this;
  }
  ~SteBlockTable() = default;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  SteTextBlock& operator[](size_t index) {
    const auto [page, place] = locate(index);
    return *pages_[page]->blocks[place];
  }
  const SteTextBlock& operator[](size_t index) const { return const_cast<SteBlockTable&>(*this)[index]; }
  SteTextBlock& front() { return (*this)[0]; }
  const SteTextBlock& front() const { return (*this)[0]; }
  SteTextBlock& back() { return (*this)[size_ - 1]; }
  const SteTextBlock& back() const { return (*this)[size_ - 1]; }
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size_}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  // The block goes in with the offsets it has.
  iterator insert(const_iterator at, SteTextBlock block);
  iterator erase(const_iterator at) { return erase(at, at + 1); }
  iterator erase(const_iterator first, const_iterator last);
  void push_back(SteTextBlock block) { insert(end(), std::move(block)); }
  template <class... Args>
  SteTextBlock& emplace_back(Args&&... args) {
    insert(end(), SteTextBlock(std::forward<Args>(args)...));
    return back();
  }
  void pop_back() { erase(end() - 1); }
  void clear();
  void resize(size_t count);
  void assign(size_t count, const SteTextBlock& block);

  // Adds the bytes and characters to the offsets of every block after the one at `index`.
  void shiftAfter(size_t index, int64_t bytes, int64_t chars);
  // Sets the flags given on the blocks from `from` up to `to`.
  void addFlags(size_t from, size_t to, uint16_t flags);
  // The index of a block of this table, or the number of blocks for one that is not in it.
  size_t indexOf(const SteTextBlock& block) const;
  // The index of the last block that starts at or before the byte offset (or the character index): in a table of
  // blocks that follow one another, the block that holds it, and the last block for one at or past the end. The
  // table is not empty.
  size_t lastStartingAt(int64_t value, bool chars) const;
  // Whether the block at `index` starts at or before the byte offset (or the character index) and ends after it,
  // read without the block.
  bool holds(size_t index, int64_t value, bool chars) const;
  // The flags and the offsets of the block at `index`, read and written without the block, which a walk over a
  // range of blocks need not bring into the cache.
  uint16_t& flagsAt(size_t index) {
    const auto [page, place] = locate(index);
    return pages_[page]->flags[place];
  }
  int64_t startAt(size_t index) const {
    const auto [page, place] = locate(index);
    return pages_[page]->starts[place] + shifts_[page].bytes;
  }
  int64_t endAt(size_t index) const {
    const auto [page, place] = locate(index);
    return pages_[page]->starts[place] + shifts_[page].bytes + pages_[page]->lengths[place];
  }

 private:
  // The page that holds the block at `index`, and the block's place in it; an index at the end gives the last page
  // and the place after its last block.
  std::pair<size_t, size_t> locate(size_t index) const;
  // After pages came or went: the index of each page's first block, and each page's shift.
  void renumberFrom(size_t page);
  void repoint();
  void splitPage(size_t page);
  // The places of the page's blocks from `from` on, after blocks came or went before them.
  void renumberPlaces(Page& page, size_t from);
  // Reads the page's first starts again when its first block's start was set from outside the table.
  void settleHead(size_t page) const;

  std::vector<std::unique_ptr<Page>> pages_;
  // For each page, side by side: its shift, the index of its first block and that block's own starts.
  std::vector<SteBlockShift> shifts_;
  std::vector<size_t> firsts_;
  std::vector<int64_t> heads_;
  std::vector<int64_t> charHeads_;
  size_t size_ = 0;
  mutable size_t lastPage_ = 0;  // where the last lookup ended, tried first by the next
};

}  // namespace ruvi
