#include "styledtext/blocks/block_table.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text/text.h"
#include "styledtext/document/document.h"
#include "styledtext/engine/globals.h"
#include "styledtext/positions/position_cache.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {
namespace {

constexpr char kParagraphChar = 13;

int64_t charCount(std::string_view text) { return static_cast<int64_t>(txt_CountChars(text)); }

void loadBlock(SteDocument& document, SteTextBlock& block) {
  if (document.hooks.LoadBlockHook)
    document.hooks.LoadBlockHook(document, block);
  else
    ste_LoadBlockText(document, block);
}

// The first paragraph end in [from, from + length) of the block's text, and past the continuation bytes after
// it; 0 when there is none. The end of a table row is a paragraph end like any other.
int64_t paragraphEndIn(const SteTextBlock& block, int64_t from, int64_t length) {
  const std::string& text = block.text;
  const int64_t end = std::min<int64_t>(from + length, static_cast<int64_t>(text.size()));
  for (int64_t i = std::max<int64_t>(from, 0); i < end; ++i) {
    if (text[i] != kParagraphChar) continue;
    int64_t split = i + 1;
    while (split < static_cast<int64_t>(text.size()) && txt_IsContinuation(text[split])) ++split;
    return split;
  }
  return 0;
}

// The paragraph end nearest the block's middle that leaves text on both sides of it, and past the continuation bytes
// after it; 0 when there is none. A block cut inside a paragraph has the layout of the block before it read on into
// this one as far as the line the two meet on, and an edit near the cut lays both out again, so a paragraph end
// anywhere is a better cut than a blank.
int64_t nearestParagraphEnd(const SteTextBlock& block) {
  const std::string& text = block.text;
  const auto n = static_cast<int64_t>(text.size());
  int64_t best = 0;
  for (int64_t i = 0; i + 1 < n; ++i) {
    if (text[i] != kParagraphChar) continue;
    int64_t split = i + 1;
    while (split < n && txt_IsContinuation(text[split])) ++split;
    if (split < n && (best == 0 || std::abs(2 * split - n) < std::abs(2 * best - n))) best = split;
  }
  return best;
}

// The first blank or control character, after which a line (and so a block) may break; 0 when there is none, -1
// when it lies in a table row, which a block never cuts.
int64_t breakIn(SteDocument& document, const SteTextBlock& block, int64_t from, int64_t length) {
  const std::string& text = block.text;
  const int64_t end = std::min<int64_t>(from + length, static_cast<int64_t>(text.size()));
  for (int64_t i = std::max<int64_t>(from, 0); i < end; ++i) {
    if (static_cast<uint8_t>(text[i]) > ' ') continue;
    return ste_ParagraphFormatAtOffset(document, block.start() + i).isTable() ? -1 : i + 1;
  }
  return 0;
}

void notifyParagraph(SteDocument& document, int64_t index, SteParagraphNotice kind) {
  tmb_NotifyParagraphChange(document, index, kind);
}

// Both lookups: the block that holds the value in [start, end), or in [charStart, charEnd) by characters; a value
// at or past the end gives the last block.
SteTextBlock& findBlock(SteDocument& document, int64_t value, bool chars, size_t* index, bool load) {
  auto& blocks = document.textBlocks;
  size_t found = blocks.size();
  // Lookups come near one another: the block found last, and the one after it, are tried first.
  for (const size_t hint : {document.lastBlockFound, document.lastBlockFound + 1}) {
    if (blocks.holds(hint, value, chars)) {
      found = hint;
      break;
    }
  }
  if (found == blocks.size()) found = blocks.lastStartingAt(value, chars);
  document.lastBlockFound = found;
  if (index) *index = found;
  SteTextBlock& block = blocks[found];
  if (load) loadBlock(document, block);
  return block;
}

}  // namespace

SteTextBlock& ste_FindBlock(SteDocument& document, int64_t offset, size_t* index, bool load) {
  return findBlock(document, offset, false, index, load);
}

SteTextBlock& ste_FindBlockByChar(SteDocument& document, int64_t charIndex, size_t* index, bool load) {
  return findBlock(document, charIndex, true, index, load);
}

void ste_InitBlock(SteDocument&, int64_t start, int64_t charStart, std::string* text, SteTextBlock& block,
                   bool leaveEmpty) {
  block = SteTextBlock{};
  block.setStart(start);
  block.setEnd(start);
  block.setCharStart(charStart);
  block.setCharEnd(charStart);
  block.translated = 1;
  if (text) {
    block.text = std::move(*text);
    block.setEnd(block.end() + static_cast<int64_t>(block.text.size()));
    block.setCharEnd(block.charEnd() + charCount(block.text));
  } else if (leaveEmpty) {
    block.loadState = 0;
  }
  block.lines = ste_InitialLines();
  block.flags() = kBlockNew;
}

void ste_ShiftBlocksAfter(SteDocument& document, size_t index, int64_t bytes, int64_t chars) {
  document.textBlocks.shiftAfter(index, bytes, chars);
}

namespace {

// More noted blocks than this are balanced by a walk over all of them.
constexpr size_t kMostNotedBlocks = 64;

// One walk over the blocks. Once a block was merged, removed or split, every block visited after it is marked as
// moved; the marks of blocks that a partial walk skips are made by `markMovedUpTo`, in the same order.
class BalanceWalk {
 public:
  explicit BalanceWalk(SteDocument& document)
      : document_(document), limit_(std::max<int64_t>(document.blockSizeLimit, 16)) {}

  bool changed() const { return changed_; }

  bool needsWork(size_t i) const {
    const auto& blocks = document_.textBlocks;
    const bool last = i + 1 == blocks.size();
    const bool empty = blocks[i].start() == blocks[i].end();
    if (empty && last && i > 0) return true;
    if ((empty || (blocks[i].flags() & kBlockMergeNext)) && !last) return true;
    return blocks[i].length() > limit_;
  }

  void markMovedUpTo(size_t end) {
    auto& blocks = document_.textBlocks;
    end = std::min(end, blocks.size());
    if (!changed_) markFrom_ = std::max(markFrom_, end);
    if (markFrom_ >= end) return;
    blocks.addFlags(markFrom_, end, kBlockMoved);
    ste_ClearCurrentLaidOut(document_);
    markFrom_ = end;
  }

  // Answers the next block to visit, or the number of blocks when the walk is over.
  size_t step(size_t i);
  // The starts of blocks that a split left too long, which the next walk cuts again.
  const std::vector<int64_t>& tooLong() const { return tooLong_; }

 private:
  SteDocument& document_;
  int64_t limit_;
  bool changed_ = false;
  size_t markFrom_ = 0;  // blocks before it that follow a change are marked
  std::vector<int64_t> tooLong_;
};

size_t BalanceWalk::step(size_t i) {
  auto& blocks = document_.textBlocks;
  SteDocument& document = document_;
  markMovedUpTo(i + 1);
  const bool last = i + 1 == blocks.size();
  const bool empty = blocks[i].start() == blocks[i].end();
  // An empty last block goes too, unless it is the only one.
  if (empty && last && i > 0) {
    ste_MarkSelectionForUpdate(document);
    ste_DropBlockPositions(document, blocks[i]);
    blocks.pop_back();
    notifyParagraph(document, static_cast<int64_t>(i), kParagraphRemoved);
    changed_ = true;
    markFrom_ = blocks.size();
    return blocks.size();
  }
  if ((empty || (blocks[i].flags() & kBlockMergeNext)) && !last) {
    ste_MarkSelectionForUpdate(document);
    SteTextBlock& next = blocks[i + 1];
    if (!empty) {
      loadBlock(document, blocks[i]);
      loadBlock(document, next);
      next.setStart(blocks[i].start());
      next.setCharStart(blocks[i].charStart());
      next.bounds = ste_UnionRect(blocks[i].bounds, next.bounds);
      next.text.insert(0, blocks[i].text);
      // The successor's sub-references stay with its anchors: the list of the block is first filled up to
      // its own anchors with empty places.
      std::vector<SteSubRefPtr>& merged = blocks[i].subRefs;
      if (!next.subRefs.empty())
        merged.resize(std::max(merged.size(), static_cast<size_t>(std::count(blocks[i].text.begin(),
                                                                             blocks[i].text.end(), kSubRefAnchor))));
      next.subRefs.insert(next.subRefs.begin(), merged.begin(), merged.end());
      next.flags() = kBlockNew;
      ste_DropBlockPositions(document, next);
    } else {
      const int64_t height = next.bounds.height();
      next.bounds.top = blocks[i].bounds.top;
      next.bounds.left = blocks[i].bounds.left;
      next.bounds.bottom = next.bounds.top + height;
    }
    ste_DropBlockPositions(document, blocks[i]);
    blocks.erase(blocks.begin() + static_cast<ptrdiff_t>(i));
    notifyParagraph(document, static_cast<int64_t>(i), kParagraphRemoved);
    blocks[i].flags() = kBlockNew;
    changed_ = true;
    markFrom_ = i;
    return i;  // the block now at this index is visited next
  }
  if (blocks[i].length() > limit_) {
    loadBlock(document, blocks[i]);
    const int64_t split = document.hooks.BlockSplitHook ? document.hooks.BlockSplitHook(document, blocks[i])
                                                        : ste_FindSplitPoint(document, blocks[i]);
    if (split > 0 && split < blocks[i].length()) {
      SteTextBlock& block = blocks[i];
      std::string moved = block.text.substr(static_cast<size_t>(split));
      block.text.resize(static_cast<size_t>(split));
      block.setEnd(block.start() + split);
      block.setCharEnd(block.charStart() + charCount(block.text));
      block.flags() = kBlockNew;
      if (block.length() > limit_) tooLong_.push_back(block.start());
      // The list follows the anchors in order, and may stop short of the last ones: the block keeps the
      // sub-references of the anchors it keeps.
      const auto kept = static_cast<size_t>(std::count(block.text.begin(), block.text.end(), kSubRefAnchor));
      std::vector<SteSubRefPtr> movedRefs;
      const size_t keep = std::min(kept, block.subRefs.size());
      movedRefs.assign(block.subRefs.begin() + static_cast<ptrdiff_t>(keep), block.subRefs.end());
      block.subRefs.resize(keep);
      ste_DropBlockPositions(document, block);

      SteTextBlock added;
      ste_InitBlock(document, block.end(), block.charEnd(), &moved, added, false);
      added.bounds = {block.bounds.bottom, block.bounds.left, block.bounds.bottom, block.bounds.right};
      added.subRefs = std::move(movedRefs);
      added.translated = block.translated;
      blocks.insert(blocks.begin() + static_cast<ptrdiff_t>(i) + 1, std::move(added));
      if (i + 2 < blocks.size()) blocks[i + 2].setCharStart(blocks[i + 1].charEnd());
      notifyParagraph(document, static_cast<int64_t>(i) + 1, kParagraphInserted);
      changed_ = true;
    }
  }
  return i + 1;
}

bool finishBalance(SteDocument& document, BalanceWalk& walk) {
  walk.markMovedUpTo(document.textBlocks.size());
  document.bytesSinceBalance = 0;
  document.editedBlocks.clear();
  document.editedBlocksOf = 0;
  for (const int64_t start : walk.tooLong()) {
    size_t index = 0;
    ste_FindBlock(document, start, &index, false);
    ste_NoteEditedBlock(document, index);
  }
  return walk.changed();
}

}  // namespace

bool ste_BalanceBlocks(SteDocument& document) {
  BalanceWalk walk(document);
  for (size_t i = 0; i < document.textBlocks.size();) i = walk.step(i);
  return finishBalance(document, walk);
}

void ste_NoteEditedBlock(SteDocument& document, size_t index) {
  auto& noted = document.editedBlocks;
  if (noted.empty()) document.editedBlocksOf = document.textBlocks.size();
  if (noted.size() <= kMostNotedBlocks) noted.push_back(index);
}

bool ste_BalanceEditedBlocks(SteDocument& document) {
  std::vector<size_t> noted = document.editedBlocks;
  const size_t count = document.textBlocks.size();
  if (noted.size() > kMostNotedBlocks || (!noted.empty() && document.editedBlocksOf != count)) {
    return ste_BalanceBlocks(document);
  }
  std::ranges::sort(noted);
  BalanceWalk walk(document);
  ptrdiff_t added = 0;  // blocks that the walk added, less those it removed, before the next noted one
  size_t next = 0;
  for (const size_t index : noted) {
    size_t i = std::max(static_cast<size_t>(static_cast<ptrdiff_t>(index) + added), next);
    while (i < document.textBlocks.size() && walk.needsWork(i)) {
      const size_t before = document.textBlocks.size();
      i = walk.step(i);
      added += static_cast<ptrdiff_t>(document.textBlocks.size()) - static_cast<ptrdiff_t>(before);
    }
    next = i;
  }
  return finishBalance(document, walk);
}

int64_t ste_FindSplitPoint(SteDocument& document, const SteTextBlock& block) {
  if (document.hooks.LoadBlockHook) document.hooks.LoadBlockHook(document, const_cast<SteTextBlock&>(block));
  const int64_t n = block.length();
  const int64_t quarter = n / 4, eighth = n / 8;
  int64_t split = paragraphEndIn(block, quarter + eighth, 2 * quarter - eighth);
  if (split <= 0) split = paragraphEndIn(block, quarter, 2 * quarter);
  if (split <= 0) split = nearestParagraphEnd(block);
  if (split == 0) split = breakIn(document, block, quarter + eighth, 2 * quarter - eighth);
  if (split == 0) {
    for (int64_t at = n / 2; at < n; ++at) {
      if (ste_ParagraphFormatAtOffset(document, block.start() + at).isTable()) continue;
      split = static_cast<int64_t>(txt_PrevChar(block.text, static_cast<size_t>(at) + 1));
      if (split > 0 && !txt_IsContinuation(block.text[split])) break;
      split = 0;
    }
  } else if (split > 0) {
    // A split after a blank or a paragraph end never falls inside a character.
    while (split < n && txt_IsContinuation(block.text[split])) ++split;
  }
  return std::max<int64_t>(split, 0);
}

void ste_LoadBlockText(SteDocument& document, SteTextBlock& block) {
  if (block.resident() || !document.streamRead || !document.streamSource) return;
  const int64_t length = block.length() + ((block.loadState & kBlockUnits16) ? 1 : 0);
  std::string text;
  document.streamRead(document.streamSource, block.sourcePosition, length, text);
  text.resize(static_cast<size_t>(std::max<int64_t>(length, 0)), '\0');
  text.resize(static_cast<size_t>(block.length()));
  // Bytes of the source that are not UTF-8 become '?', one for one, so that every offset stays where it was.
  for (size_t at = 0, stop = 0; !txt_IsValidUtf8(std::string_view(text).substr(at), &stop); at += stop + 1)
    text[at + stop] = '?';
  block.text = std::move(text);
  block.loadState = (block.loadState & ~kBlockInSource) | kBlockResident;
  block.translated = 1;
  // The characters the record claimed give way to those the text holds; the blocks after it follow.
  const int64_t delta = block.charStart() + charCount(block.text) - block.charEnd();
  if (delta == 0) return;
  block.setCharEnd(block.charEnd() + delta);
  const size_t index = document.textBlocks.indexOf(block);
  if (index < document.textBlocks.size()) ste_ShiftBlocksAfter(document, index, 0, delta);
}

std::string_view ste_TextPointer(SteDocument& document, int64_t offset) {
  if (offset < 0 || offset >= document.textLength) return {};
  SteTextBlock& block = ste_FindBlock(document, offset, nullptr, true);
  const int64_t within = offset - block.start();
  if (within < 0 || within >= static_cast<int64_t>(block.text.size())) return {};
  return std::string_view(block.text).substr(static_cast<size_t>(within));
}

std::string_view ste_GetTextPointer(SteDocument& document, int64_t offset) {
  return ste_TextPointer(document, ste_NormalizeOffset(document, offset));
}

int64_t ste_NormalizeOffset(const SteDocument& document, int64_t offset) {
  if (offset == -1) return document.selectionPoints.empty() ? 0 : document.selectionPoints.front().offset;
  if (offset < 0) return 0;
  if (offset > document.textLength || offset == kSteTextEnd) return document.textLength;
  return offset;
}

void ste_SetBackColor(SteDocument& document, const SteColor& color) {
  document.backColor = color;
  ++document.changeCount;
}

SteColor ste_GetBackColor(const SteDocument& document) { return document.backColor; }

void ste_SetOriginMode(SteDocument& document, int64_t value) { document.originMode = value; }

int64_t ste_GetOwnerId(const SteDocument& document) { return document.ownerId; }

int64_t ste_NextUniqueId(SteDocument& document) {
  SteDocument* root = &document;
  while (root->parentDocument) root = root->parentDocument;
  return ++root->uniqueIdCounter;
}

void ste_MarkSelectionForUpdate(SteDocument& document) {
  const size_t points = document.selectionPairCount == 0 ? 1 : document.selectionPoints.size();
  for (size_t i = 0; i < points && i < document.selectionPoints.size(); ++i)
    document.selectionPoints[i].state |= kPointNeedsRedraw;
}

int64_t ste_NextParagraphStart(SteDocument& document, int64_t offset) {
  for (int64_t at = std::max<int64_t>(offset, 0); at < document.textLength;) {
    const std::string_view text = ste_TextPointer(document, at);
    if (text.empty()) break;
    const auto found = text.find(kParagraphChar);
    if (found != std::string_view::npos) return at + static_cast<int64_t>(found) + 1;
    at += static_cast<int64_t>(text.size());
  }
  return document.textLength;
}

std::string ste_DocumentText(SteDocument& document) {
  std::string text;
  for (SteTextBlock& block : document.textBlocks) {
    loadBlock(document, block);
    text += block.text;
  }
  return text;
}

}  // namespace ruvi
