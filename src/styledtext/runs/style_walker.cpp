/*
 * Steps through a document's text while keeping the style, paragraph format, font, link tag and
 * highlight in force at the current offset. Opening finds the run and link indices by search;
 * moving adjusts them from where they stand. A refresh then derives the pointers and values from
 * those indices, so it has to come after they match the new offset. The walker points into the
 * document's tables and keeps the text length it saw on opening, so it must be opened again once
 * either changes.
 */
#include "styledtext/runs/style_walker.h"

#include <algorithm>

#include "styledtext/document/document.h"
#include "styledtext/engine/globals.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/selection/selection.h"

namespace ruvi {

namespace {

// The first record of a link list whose end lies after the offset (the closing record at worst).
size_t linkAt(const std::vector<SteLinkRecord>& links, int64_t offset) {
  // The last record is never tested, so the index stays in range. With ends 5, 9 and a closing
  // record, offset 5 gives 1, because an end is exclusive.
  size_t i = 0;
  while (i + 1 < links.size() && links[i].end <= offset) ++i;
  return i;
}

bool inLink(const std::vector<SteLinkRecord>& links, size_t index, int64_t offset) {
  // The closing record never counts as a link, whatever range it holds.
  return index + 1 < links.size() && links[index].contains(offset);
}

// Past the last run the start is INT64_MAX, so a walker in that run sees any ordinary offset as
// lying before the next run.
int64_t runStart(const SteRunList& runs, size_t index) { return index < runs.size() ? runs[index].start() : INT64_MAX; }

}  // namespace

int64_t SteStyleWalker::nextStyleRunStart() const { return runStart(walkDocument->styleRuns, curStyleRun + 1); }
int64_t SteStyleWalker::curStyleRunStart() const { return runStart(walkDocument->styleRuns, curStyleRun); }

void ste_OpenWalker(SteDocument& document, int64_t offset, SteStyleWalker& walker, bool withParagraphs) {
  walker = SteStyleWalker{};
  walker.walkDocument = &document;
  walker.withParagraphs = withParagraphs;
  walker.walkOffset = std::max<int64_t>(offset, 0);
  walker.walkTextLength = document.textLength;
  walker.walkStateFlags = document.stateFlags;
  walker.curStyleRun = ste_StyleRunAt(document, walker.walkOffset);
  if (withParagraphs) walker.curParagraphRun = ste_ParagraphRunAt(document, walker.walkOffset);
  walker.curLinkSource = linkAt(document.linkSources, walker.walkOffset);
  walker.curLinkTarget = linkAt(document.linkTargets, walker.walkOffset);
  ste_RefreshWalker(walker);
}

// The walker holds no locks of its own: the tables are plain vectors, and the rule that nothing resizes them
// while a walker is open is the caller's.
void ste_CloseWalker(SteDocument&, bool) {}

void ste_RefreshWalker(SteStyleWalker& walker) {
  SteDocument& document = *walker.walkDocument;
  const SteRun& run = document.styleRuns[walker.curStyleRun];
  walker.curStyle = &document.styleTable[run.runIndex < document.styleTable.size() ? run.runIndex : 0];
  if (walker.withParagraphs) {
    const uint16_t index = document.paragraphRuns[walker.curParagraphRun].runIndex;
    walker.curParagraph = &document.paragraphTable[index < document.paragraphTable.size() ? index : 0];
  }
  const int64_t fontIndex = std::max<int64_t>(walker.curStyle->fontIndex, 0);
  // The font is looked up again only when its index changes, which relies on the font table not
  // moving while the walker is open.
  if (fontIndex != walker.curFontIndex) {
    walker.curFontIndex = fontIndex;
    walker.curFont = &ste_FontOfStyle(document, *walker.curStyle);
  }
  // Later sources override earlier ones: the style's own tag, then a link target when the
  // document's flag asks for it, then a link source. An embedded object has tag 0 even inside a
  // link.
  walker.walkTag = walker.curStyle->isEmbedded() ? 0 : walker.curStyle->attributes[kAttrTag];
  if (!walker.curStyle->isEmbedded()) {
    if ((document.stateFlags & kStateLinkTargetTags) &&
        inLink(document.linkTargets, walker.curLinkTarget, walker.walkOffset)) {
      walker.walkTag = document.linkTargets[walker.curLinkTarget].currentStyle;
    }
    if (inLink(document.linkSources, walker.curLinkSource, walker.walkOffset)) {
      walker.walkTag = document.linkSources[walker.curLinkSource].currentStyle;
    }
  }
  // The piece up to the next style run is highlighted when the selection covers it (clipped to what it covers).
  walker.highlightRange = {walker.walkOffset, walker.nextStyleRunStart()};
  walker.highlighted = ste_SelectionHighlight(document, walker.highlightRange);
  if (walker.highlighted) {
    walker.highlightColor = ste_HighlightColor();
  } else {
    walker.highlightRange = {};
  }
}

int ste_MoveWalker(SteStyleWalker& walker, int64_t delta) {
  SteDocument& document = *walker.walkDocument;
  const int64_t previous = walker.walkOffset;
  const int64_t offset = std::max<int64_t>(previous + delta, 0);
  walker.walkOffset = offset;
  bool changed = false;
  const auto& styles = document.styleRuns;
  // Also taken when the offset stays in the current run; the loop then ends at once and nothing is
  // marked as changed.
  if (offset < runStart(styles, walker.curStyleRun + 1)) {
    while (walker.curStyleRun > 0 && offset < styles[walker.curStyleRun].start()) {
      --walker.curStyleRun;
      changed = true;
    }
  } else {
    // Stops short of the closing run: with starts 0, 4, 11, moving from 0 to 12 ends in run 1.
    while (walker.curStyleRun + 1 < styles.size() - 1 && offset >= styles[walker.curStyleRun + 1].start()) {
      ++walker.curStyleRun;
      changed = true;
    }
  }
  for (auto [links, index] : {std::pair{&document.linkSources, &walker.curLinkSource},
                              std::pair{&document.linkTargets, &walker.curLinkTarget}}) {
    // A change when the walker enters, leaves or passes a link; moving inside a link or between two is none.
    const size_t before = *index;
    // Must be read before the index moves, as it describes the previous offset.
    const bool wasInside = inLink(*links, before, previous);
    if (!(*links)[*index].contains(offset)) *index = linkAt(*links, offset);
    // With links [2, 5) and [8, 10), going from 4 to 5 changes the index, and going from 6 to 9
    // keeps index 1 but enters the link; both count. Going from 5 to 6 does not.
    if (*index != before || inLink(*links, *index, offset) != wasInside) changed = true;
  }
  if (walker.withParagraphs) {
    const auto& paragraphs = document.paragraphRuns;
    if (offset < runStart(paragraphs, walker.curParagraphRun + 1)) {
      bool back = false;
      while (walker.curParagraphRun > 0 && offset < paragraphs[walker.curParagraphRun].start()) {
        --walker.curParagraphRun;
        back = true;
      }
      if (back) {
        // Returning early loses nothing, since the style and link indices are already up to date
        // and the refresh covers them too.
        ste_RefreshWalker(walker);
        return 1;
      }
    } else {
      while (walker.curParagraphRun + 1 < paragraphs.size() - 1 &&
             offset >= paragraphs[walker.curParagraphRun + 1].start()) {
        ++walker.curParagraphRun;
        changed = true;
      }
    }
  }
  // Without a change the derived values, highlightRange included, stay as the last refresh left
  // them; only walkOffset has moved.
  if (!changed) return 0;
  ste_RefreshWalker(walker);
  return 1;
}

void ste_SetWalkerOffset(SteStyleWalker& walker, int64_t offset) {
  if (offset != walker.walkOffset) ste_MoveWalker(walker, offset - walker.walkOffset);
}

int ste_WalkerNextRun(SteStyleWalker& walker) {
  const int64_t next = walker.nextStyleRunStart();
  // Ends the walk at the closing run: for a text of 9 bytes it starts at 11. A run starting
  // exactly at the text length is still entered. Only style runs set the step, so one step can
  // pass several paragraph or link boundaries.
  if (next > walker.walkTextLength) return 0;
  ste_SetWalkerOffset(walker, next);
  return 1;
}

}  // namespace ruvi
