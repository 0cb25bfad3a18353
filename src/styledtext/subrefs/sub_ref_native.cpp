/*
 * Stores and restores the nested text that hangs from a block as a flat stream of numbers and byte
 * blocks. No item in it carries a name, so the put and get functions must visit the items in the
 * same order. Writing recurses from ste_WriteSubRefs through writeBlocks and back, one round for
 * each level. Reading recurses in ste_ReadSubRefs, which reconciles runs, links and offsets with
 * the text that really arrived. ste_FitSubRefsToDocument comes last, once the document's style and
 * paragraph tables are filled, because it compares indices with their sizes.
 */
#include "styledtext/subrefs/sub_ref_native.h"

#include <algorithm>

#include "platform/text/text.h"
#include "styledtext/document/document.h"
#include "styledtext/links/links.h"
#include "styledtext/memory/mem_ref.h"
#include "styledtext/native/native_codec.h"
#include "styledtext/subrefs/sub_ref.h"

namespace ruvi {
namespace {

// Versions at which the payload's layout changed. Only the reader compares against them; the
// writer puts out the newest of these layouts without asking.
constexpr int64_t kVersionWordsSeven = 0x20000;
constexpr int64_t kVersionLinks = 0x20004;
constexpr int64_t kVersionBlockCount = 0x30009;
constexpr int64_t kVersionNoExtraNumber = 0x40000;
constexpr int64_t kVersionCharIndices = 0x40003;
constexpr size_t kSubBytes = 8;

using W = SteNativeWriter;
using R = SteNativeReader;

// A count from the file is kept to what the payload can still hold.
int64_t checkedCount(int64_t count, const R& r) {
  // What remains is measured after the count itself was read. With 40 bytes left a count of 1000
  // becomes 40, and a negative one becomes 0.
  return std::clamp<int64_t>(count, 0, static_cast<int64_t>(r.remaining()));
}

void putRuns(W& w, const SteRunList& runs) {
  ste_PutLong(w, static_cast<int64_t>(runs.size()));
  for (const SteRun& run : runs) {
    ste_PutLong(w, run.start());
    ste_PutShort(w, run.runIndex);
  }
}
// Each start is clamped between the one before it and the closing position, so the list ascends.
// For a text of 10, stored starts of 0, 4, 3 and 50 become 0, 4, 4 and 12, and the second run at 4
// replaces the first. textLength must not be negative, or the clamp's bounds could cross.
SteRunList getRuns(R& r, int64_t textLength) {
  SteRunList runs;
  const int64_t count = checkedCount(r.number(), r);
  int64_t previous = 0;
  for (int64_t i = 0; i < count && !r.atEnd(); ++i) {
    SteRun run;
    run.setStart(std::clamp<int64_t>(r.number(), previous, textLength + kSteClosingRunGap));
    run.runIndex = static_cast<uint16_t>(r.number());
    previous = run.start();
    // Of runs that begin at one place, which no writer leaves, the later names the text there: each run holds text.
    if (!runs.empty() && runs.back().start() == run.start()) {
      runs.back() = run;
      continue;
    }
    runs.push_back(run);
  }
  // Runs start at 0 and close two beyond the text, whatever the file held.
  if (runs.empty() || runs.front().start() != 0) runs.insert(runs.begin(), SteRun{0, 0, 0});
  // A lone run at 0 cannot both open and close the list, so at least two are required; the added
  // closing run repeats the last run's index. ste_ReadSubRefs relies on the two when it trims the
  // runs between them.
  if (runs.size() < 2 || runs.back().start() != textLength + kSteClosingRunGap)
    runs.push_back(SteRun{textLength + kSteClosingRunGap, runs.back().runIndex, 0});
  return runs;
}

void writeBlocks(W& w, const SteBlockTable& blocks) {
  ste_PutLong(w, static_cast<int64_t>(blocks.size()));
  for (const SteTextBlock& block : blocks) {
    ste_PutBlockItems(w, block, 0);
    ste_PutBlock(w, block.text);
    ste_WriteSubRefs(w, block);
  }
}

}  // namespace

void ste_PutLineRecord(SteNativeWriter& w, const SteLineRecord& line) {
  ste_PutShort(w, line.offset);
  ste_PutShort(w, line.lineWord1);
  ste_PutShort(w, line.lineWord2);
  ste_PutShort(w, line.lineFlags);
  ste_PutLong(w, line.lineValue);
  ste_PutRect(w, line.lineBounds);
}

SteLineRecord ste_GetLineRecord(SteNativeReader& r) {
  SteLineRecord line;
  line.offset = static_cast<uint16_t>(r.number());
  line.lineWord1 = static_cast<int16_t>(r.number());
  line.lineWord2 = static_cast<int16_t>(r.number());
  line.lineFlags = static_cast<uint16_t>(r.number());
  line.lineValue = r.number();
  line.lineBounds = ste_GetRect(r);
  return line;
}

void ste_PutBlockItems(W& w, const SteTextBlock& b, uint16_t addedFlags) {
  ste_PutLong(w, b.start());
  ste_PutLong(w, b.end());
  ste_PutShort(w, b.flags() | addedFlags);
  ste_PutLong(w, b.layoutValue1);
  ste_PutShort(w, b.layoutWord1);
  ste_PutLong(w, b.layoutValue2);
  ste_PutShort(w, b.layoutWord2);
  ste_PutLong(w, b.layoutValue3);
  ste_PutRect(w, b.bounds);
  ste_PutLineRecord(w, b.endLine);
  ste_PutLong(w, b.charStart());
  ste_PutLong(w, b.charEnd());
}

// Items that the version lacks keep the values the block came with. For nested text
// ste_ReadSubRefs uses the stored start and end only for their difference, then assigns them and
// the character indices anew.
void ste_GetBlockItems(R& r, int64_t version, SteTextBlock& b) {
  b.setStart(r.number());
  b.setEnd(r.number());
  b.flags() = static_cast<uint16_t>(r.number());
  b.layoutValue1 = r.number();
  b.layoutWord1 = static_cast<int16_t>(r.number());
  b.layoutValue2 = r.number();
  b.layoutWord2 = static_cast<int16_t>(r.number());
  b.layoutValue3 = ste_GetByteLong(r, version);
  b.bounds = ste_GetRect(r);
  b.endLine = ste_GetLineRecord(r);
  if (version >= kVersionCharIndices) {
    b.setCharStart(r.number());
    b.setCharEnd(r.number());
  }
}

void ste_WriteSubRefs(W& w, const SteTextBlock& block) {
  ste_PutLong(w, static_cast<int64_t>(block.subRefs.size()));
  for (const SteSubRefPtr& subRef : block.subRefs) {
    const std::vector<SteSubRef> none;
    // A null entry is written as a sub-reference with no records rather than skipped, so that
    // those behind it keep their places in the list.
    const std::vector<SteSubRef>& records = subRef ? subRef->records : none;
    ste_PutLong(w, static_cast<int64_t>(records.size()));
    for (const SteSubRef& s : records) {
      ste_PutLong(w, s.textLength);
      ste_PutShort(w, s.insertionStyle);
      ste_PutLong(w, static_cast<int64_t>(s.subAttributes));
      ste_PutRect(w, s.subBounds);
      ste_PutLong(w, s.subValue1);
      ste_PutLong(w, s.minWidth);
      ste_PutLong(w, s.subValue2);
      ste_PutLong(w, s.subFlags);
      for (const int16_t word : s.subWords) ste_PutShort(w, word);
      ste_PutLong(w, s.subValue3);
      ste_PutLong(w, s.subValue4);
      ste_PutLong(w, s.subValue5);
      ste_PutShort(w, s.subWord9);
      ste_PutLong(w, s.subValue6);
      ste_PutBlock(w, std::string_view(reinterpret_cast<const char*>(s.subBytes.data()), s.subBytes.size()));
      ste_PutShort(w, s.subWord10);
      ste_PutShort(w, s.subWord11);
      ste_PutLong(w, s.subValue7);
      ste_PutLong(w, s.activeIndex);
      ste_PutShort(w, s.subWord7);
      ste_PutShort(w, s.subWord8);
      putRuns(w, s.styleRuns);
      putRuns(w, s.paragraphRuns);
      // The last link record is an end marker, which the count leaves out and the reader appends
      // anew. The max keeps an empty list from wrapping to a huge unsigned value: 0 and 1 records
      // both give 0, and 3 give 2.
      ste_PutLong(w, static_cast<int64_t>(std::max<size_t>(s.linkSources.size(), 1) - 1));
      ste_WriteLinks(w, s.linkSources);
      ste_PutLong(w, static_cast<int64_t>(std::max<size_t>(s.linkTargets.size(), 1) - 1));
      ste_WriteLinks(w, s.linkTargets);
      writeBlocks(w, s.blocks);
    }
  }
}

int64_t ste_ReadSubRefs(SteDocument& document, R& r, SteTextBlock& block, const SteSubRefPtr& parent, int64_t version,
                        int depth) {
  const int64_t count = checkedCount(r.number(), r);
  // Depths 0 to 15 are read, which bounds the recursion however deep a payload nests.
  if (depth >= kMaxSubRefDepth) return 0;
  SteMemGlobals& memory = ste_DocMemGlobals(document);
  const int64_t savedOwner = memory.currentOwnerId;
  int64_t read = 0;
  for (int64_t n = 0; n < count && !r.atEnd(); ++n) {
    SteSubRefPtr subRef = ste_NewSubRef(memory);
    const int64_t records = checkedCount(r.number(), r);
    for (int64_t k = 0; k < records && !r.atEnd(); ++k) {
      // Record 0 comes with the new sub-reference; a later one is cloned first so that index k
      // exists. The reference below is taken after that, since a growing vector can move its
      // records.
      if (k > 0) ste_CloneSubRefRecord(*subRef, static_cast<size_t>(k));
      SteSubRef& s = subRef->records[static_cast<size_t>(k)];
      s.textLength = std::max<int64_t>(r.number(), 0);
      if (version < kVersionNoExtraNumber) r.number();
      s.insertionStyle = static_cast<uint16_t>(r.number());
      s.subAttributes = static_cast<uint64_t>(r.number());
      s.subBounds = ste_GetRect(r);
      s.subValue1 = r.number();
      s.minWidth = r.number();
      s.subValue2 = r.number();
      // A stored laid-out bit no longer holds, as the nested blocks below start again with initial
      // lines.
      s.subFlags = (r.number() & ~kSubRefLaidOut) | kSubRefFromFile;
      for (int16_t& word : s.subWords) word = static_cast<int16_t>(r.number());
      s.subValue3 = r.number();
      s.subValue4 = r.number();
      s.subValue5 = r.number();
      s.subWord9 = static_cast<int16_t>(r.number());
      s.subValue6 = r.number();
      std::string bytes;
      r.block(bytes, kSubBytes);
      std::copy_n(bytes.begin(), std::min(bytes.size(), kSubBytes), s.subBytes.begin());
      s.subWord10 = static_cast<int16_t>(r.number());
      s.subWord11 = static_cast<int16_t>(r.number());
      s.subValue7 = r.number();
      s.activeIndex = std::clamp<int64_t>(r.number(), 0, records - 1);
      if (version >= kVersionWordsSeven) {
        s.subWord7 = static_cast<int16_t>(r.number());
        s.subWord8 = static_cast<int16_t>(r.number());
      }
      s.styleRuns = getRuns(r, s.textLength);
      s.paragraphRuns = getRuns(r, s.textLength);
      if (version < kVersionNoExtraNumber) r.number();  // a count of rectangles, not kept
      if (version < kVersionLinks) {
        s.linkSources.clear();
        s.linkTargets.clear();
      } else {
        for (auto* links : {&s.linkSources, &s.linkTargets})
          ste_ReadLinks(r, *links, checkedCount(r.number(), r), nullptr, version);
      }
      s.parent = parent;
      s.selfRef = subRef;
      // Its blocks tile its text: a block that would not is dropped, and the text length follows the blocks.
      const int64_t blocks = version < kVersionBlockCount ? 1 : checkedCount(r.number(), r);
      SteBlockTable read;
      int64_t at = 0, chars = 0;
      for (int64_t b = 0; b < blocks && !r.atEnd(); ++b) {
        SteTextBlock nested;
        ste_GetBlockItems(r, version, nested);
        std::string text;
        r.block(text,
                std::min(static_cast<size_t>(std::max<int64_t>(nested.end() - nested.start(), 0)), r.remaining()));
        // Bytes that are not UTF-8 become replacement characters; the character indices follow the text.
        if (!txt_IsValidUtf8(text)) text = txt_RepairUtf8(text);
        // Positions are counted up from 0 instead of taken from the file, so the blocks leave no
        // gap and do not overlap. They use the text's size after any repair, which can change it.
        // An é moves at by two bytes and chars by one.
        nested.setStart(at);
        nested.text = std::move(text);
        nested.setEnd(at + static_cast<int64_t>(nested.text.size()));
        nested.setCharStart(chars);
        chars += static_cast<int64_t>(txt_CountChars(nested.text));
        nested.setCharEnd(chars);
        nested.lines = ste_InitialLines();
        nested.flags() |= kBlockNew;
        ste_ReadSubRefs(document, r, nested, subRef, version, depth + 1);
        at = nested.end();
        read.push_back(std::move(nested));
      }
      // With no block read the record keeps those it came with, since back() on the next line
      // needs one.
      if (!read.empty()) s.blocks = std::move(read);
      s.textLength = s.blocks.back().end();
      // The text may be shorter than the length the runs were read for. If 10 became 6, runs at 0,
      // 4 and 8 with a closing one at 12 become 0 and 4 with a closing one at 8. The first run
      // stays even when the text is empty.
      for (auto* runs : {&s.styleRuns, &s.paragraphRuns}) {
        runs->back().setStart(s.textLength + kSteClosingRunGap);
        runs->erase(std::remove_if(runs->begin() + 1, runs->end() - 1,
                                   [&](const SteRun& run) { return run.start() >= s.textLength; }),
                    runs->end() - 1);
      }
      // Links are filtered before the marker is added, as the marker itself lies beyond the text
      // and would be removed.
      for (auto* links : {&s.linkSources, &s.linkTargets}) {
        std::erase_if(*links, [&](const SteLinkRecord& link) {
          return link.start < 0 || link.end < link.start || link.end > s.textLength;
        });
        SteLinkRecord end;
        end.start = end.end = s.textLength + kSteLinkEndBeyond;
        links->push_back(end);
      }
    }
    block.subRefs.push_back(std::move(subRef));
    ++read;
  }
  if (read > 0) block.flags() |= kBlockRebuildLines;
  memory.currentOwnerId = savedOwner;
  return read;
}

void ste_FitSubRefsToDocument(SteDocument& document) {
  const auto fit = [&](auto& self, SteBlockTable& blocks) -> void {
    for (SteTextBlock& block : blocks) {
      // With two anchors and three sub-references the third goes; where there are too few
      // sub-references, nothing is added.
      const auto anchors = static_cast<size_t>(std::count(block.text.begin(), block.text.end(), kSubRefAnchor));
      if (block.subRefs.size() > anchors) block.subRefs.resize(anchors);
      for (SteSubRefPtr& subRef : block.subRefs) {
        if (!subRef) continue;
        for (SteSubRef& record : subRef->records) {
          // Entry 0 is the fallback for an index past the end of its table. Each record is
          // corrected, not just the active one.
          for (SteRun& run : record.styleRuns)
            if (run.runIndex >= document.styleTable.size()) run.runIndex = 0;
          for (SteRun& run : record.paragraphRuns)
            if (run.runIndex >= document.paragraphTable.size()) run.runIndex = 0;
          if (record.insertionStyle >= document.styleTable.size()) record.insertionStyle = 0;
          self(self, record.blocks);
        }
      }
    }
  };
  fit(fit, document.textBlocks);
}

}  // namespace ruvi
