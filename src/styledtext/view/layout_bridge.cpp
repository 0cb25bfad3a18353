/*
 * Joins the engine, which places text by UTF-8 byte offset, to an attached view, which places it
 * by character index. Offsets on their way to the view go through tmb_ByteToChar and positions it
 * answers come back through tmb_CharToByte, while line numbers pass as they are. A document may
 * have no view, so each call to it is guarded and has a fallback answer. The functions after the
 * view calls work without it, on the text blocks, the scroll position and the style attributes.
 */
#include "styledtext/view/layout_bridge.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>

#include "platform/fonts/platform_font.h"
#include "platform/text/text.h"
#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/records/font_record.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/style_walker.h"

namespace ruvi {
namespace {

// These values mean the same in bytes and in characters, so both conversions hand them back before
// their range checks. Without this, -1 would be caught by the test for negative offsets and become
// 0.
bool passesUnchanged(int64_t value) {
  return value == 0 || value == -1 || value == kSteTextEnd || value == kSteEndIndexShort || value == kSteEndIndex;
}

constexpr uint64_t kCaseClassRequest = 0x100000;

}  // namespace

// Finds the block that holds the offset and counts characters only inside it. With a block
// starting at byte 100 and character 90 and holding "aéb", offset 103 has the three bytes of "aé"
// before it, two characters, and gives 92. An offset past the text gives -1.
int64_t tmb_ByteToChar(SteDocument& document, int64_t offset) {
  if (passesUnchanged(offset)) return offset;
  if (offset < 0) return 0;
  if (offset > document.textLength) return -1;
  SteTextBlock& block = ste_FindBlock(document, offset, nullptr, true);
  if (offset < block.start() || offset > block.end()) return -1;
  if (offset == block.start()) return block.charStart();
  if (offset == block.end()) return block.charEnd();
  // As many bytes as characters means each character is one byte, so a subtraction replaces the
  // count over the text.
  if (block.length() == block.charEnd() - block.charStart()) return offset - block.start() + block.charStart();
  const std::string_view before = std::string_view(block.text).substr(0, static_cast<size_t>(offset - block.start()));
  return block.charStart() + static_cast<int64_t>(txt_CountChars(before));
}

// The inverse of tmb_ByteToChar. There is no check against the document's length up front: an
// index past the end shows itself by lying outside the block that was found, and gives -1.
int64_t tmb_CharToByte(SteDocument& document, int64_t index) {
  if (passesUnchanged(index)) return index;
  if (index < 0) return 0;
  SteTextBlock& block = ste_FindBlockByChar(document, index, nullptr, true);
  if (index < block.charStart() || index > block.charEnd()) return -1;
  if (index == block.charEnd()) return block.end();
  if (block.length() == block.charEnd() - block.charStart()) return index - block.charStart() + block.start();
  return block.start() +
         static_cast<int64_t>(txt_CharsToBytes(block.text, static_cast<size_t>(index - block.charStart())));
}

void tmb_NotifyParagraphChange(SteDocument& document, int64_t blockIndex, SteParagraphNotice kind) {
  if (document.textView)
    document.textView->paragraphChanged(blockIndex, kind);
  else
    ++document.pendingChanges;
}

void tmb_NotifyTextRemoved(SteDocument& document, int64_t offset) {
  if (document.textView) document.textView->textRemoved(tmb_ByteToChar(document, offset));
}

// One counter serves all documents and may be used from several threads. The first id is 1, so 0
// is never handed out.
int64_t tmb_NextParagraphId() {
  static std::atomic<int64_t> counter{0};
  return ++counter;
}

bool tmb_FontAvailable(SteDocument& document, SteFontRecord& font, bool byAlternate) {
  if (document.textView) return document.textView->fontAvailable(font, byAlternate);
  const std::string_view name = ste_FontNameText(byAlternate ? font.alternateName : font.name);
  // The size of 12 serves only to ask for the font; the answer depends on whether the name finds
  // one.
  return !name.empty() && PlatformFont::named(name, 12).has_value();
}

void ste_ViewRedraw(SteDocument& document, int kind, bool flag) {
  if (!document.textView) return;
  // The view gets just 0, 1 or 2: a kind of 0 or 1 stays, and any other, such as 5, becomes 2.
  document.textView->requestRedraw(kind == 1 ? 1 : kind != 0 ? 2 : 0, flag);
}

// Without a view the answer is 0 and the rectangle is left as the caller had it.
int64_t ste_ViewCharRect(SteDocument& document, int64_t offset, SteRect& rect, bool flag, int64_t value) {
  if (!document.textView) return 0;
  return document.textView->charRect(tmb_ByteToChar(document, offset), flag, value, rect);
}

int64_t ste_ViewOffsetAtPoint(SteDocument& document, StePoint point) {
  if (!document.textView) return 0;
  const int64_t index = document.textView->hitTest(point, true);
  return index != 0 ? tmb_CharToByte(document, index) : 0;
}

int64_t ste_ViewLineOf(SteDocument& document, int64_t offset, bool flag) {
  if (!document.textView) return 1;
  return document.textView->lineOf(tmb_ByteToChar(document, offset), flag);
}

void ste_ViewLineRect(SteDocument& document, int64_t line, bool flag, SteRect& rect) {
  if (document.textView) document.textView->lineRect(line, flag, rect);
}

bool ste_ViewLineRoom(SteDocument& document, int64_t line, bool flag, SteRect& rect) {
  return document.textView && document.textView->lineRoom(line, flag, rect);
}

void ste_ViewLineBounds(SteDocument& document, int64_t line, int64_t& first, int64_t& end) {
  first = end = 0;
  if (!document.textView) return;
  document.textView->lineBounds(line, first, end);
  // The view filled both ends with character indexes; they are turned into byte offsets in place.
  first = tmb_CharToByte(document, first);
  end = tmb_CharToByte(document, end);
}

void ste_ViewCharBounds(SteDocument& document, int64_t offset, int64_t& start, int64_t& end) {
  // Without a view the caller gets an empty span at its own offset.
  start = end = offset;
  if (!document.textView) return;
  document.textView->charBounds(tmb_ByteToChar(document, offset), start, end);
  start = tmb_CharToByte(document, start);
  end = tmb_CharToByte(document, end);
}

bool ste_ViewDrawnRightToLeft(SteDocument& document, int64_t offset) {
  return document.textView && document.textView->drawnRightToLeft(tmb_ByteToChar(document, offset));
}

int64_t ste_ViewLineFrom(SteDocument& document, int64_t line, int64_t h, bool flag, int direction) {
  return document.textView ? document.textView->lineFrom(line, h, flag, direction) : 0;
}

int64_t ste_ViewLineCount(SteDocument& document) { return document.textView ? document.textView->lineCount() : 0; }

bool ste_ViewLinksVisible(SteDocument& document) { return document.textView && document.textView->linksVisible(); }

// Having a view is not enough: it must also want paragraph notices.
bool ste_ViewActive(SteDocument& document) { return document.textView && document.textView->wantsParagraphNotices(); }

bool ste_ViewRowCellEdges(SteDocument& document, int64_t offset, std::vector<double>& edges) {
  // Cleared before the tests, so that an early false never leaves the edges of a former call
  // behind.
  edges.clear();
  if (!document.textView || document.currentSubRef) return false;
  const int64_t index = tmb_ByteToChar(document, offset);
  // An offset that could not be converted is -1 and must not reach the view.
  return index >= 0 && document.textView->rowCellEdges(index, edges);
}

void ste_ViewRefresh(SteDocument& document) {
  if (document.textView) document.textView->stylesChanged();
}

// Moves an offset that falls inside a character back to that character's first byte, and leaves
// one on a boundary alone. In a block starting at 100 with "aéb", offset 102 has é before it, at 1
// and two bytes long; 1 + 2 is past 2, so the answer is 101. For 103 the é ends exactly there, and
// 103 stays.
int64_t ste_CharStart(SteDocument& document, int64_t offset) {
  if (offset <= 0) return 0;
  SteTextBlock& block = ste_FindBlock(document, offset, nullptr, true);
  const int64_t within = offset - block.start();
  if (within <= 0 || within > static_cast<int64_t>(block.text.size())) return offset;
  const auto before = static_cast<int64_t>(txt_PrevChar(block.text, static_cast<size_t>(within)));
  const int64_t length = static_cast<int64_t>(txt_CharLength(block.text[static_cast<size_t>(before)]));
  return before + length <= within ? offset : block.start() + before;
}

// Looks by halves for the block at the scroll position. With nine blocks and the position inside
// block 6, the first middle is 4, which ends above it, and the next is (4 + 9) / 2 = 6. The
// document must have at least one block, since the chosen one is read even when the position is 0.
void ste_SetTopBlock(SteDocument& document) {
  const int64_t v = document.scroll.position.v;
  auto& blocks = document.textBlocks;
  size_t chosen = 0;
  if (v != 0) {
    size_t lo = 0, hi = blocks.size();
    while (true) {
      const size_t mid = (lo + hi) / 2;
      chosen = std::min(mid, blocks.size() - 1);
      if (hi - lo <= 2) break;
      const SteTextBlock& block = blocks[chosen];
      if (block.flags() != 0 && block.bounds.top <= v && v <= block.bounds.bottom) break;
      // Bounds count only in a block whose flags are not zero; a block with zero flags sends the
      // search toward the earlier blocks.
      if (block.flags() != 0 && block.bounds.bottom < v)
        lo = mid;
      else
        hi = mid;
    }
  }
  if (blocks[chosen].flags() & kBlockRebuildLines) blocks[chosen].flags() &= ~kBlockMoved;
  document.scroll.topBlock = static_cast<int64_t>(chosen);
}

// Answers how far the class of the first position lasts: classes 1, 1, 2 give 2, with firstClass
// 1. Without a hook or a walked document the whole count is one run and firstClass is not written,
// so the caller must give it a value beforehand.
int64_t ste_CaseRunLength(SteStyleWalker& walker, const SteStyleRecord& style, const char* text, int64_t count,
                          uint64_t& firstClass) {
  if (count <= 0 || !style.hooks || !style.hooks->charClass || !walker.walkDocument) return count;
  SteDocument& document = *walker.walkDocument;
  const auto classAt = [&](int64_t i) {
    return style.hooks->charClass(document, walker, text, i, count, walker.walkOffset + i, kCaseClassRequest);
  };
  firstClass = classAt(0);
  for (int64_t i = 1; i < count; ++i)
    if (classAt(i) != firstClass) return i;
  return count;
}

// A null answer means that the text is to be used as it stands. Otherwise the answer points into
// the document's wordBuffer and lasts only until that buffer is next changed, so the caller must
// not keep it.
const char* ste_CaseBuffer(SteDocument& document, const SteStyleRecord& style, const char* text, int64_t length) {
  if ((style.classFlags & kClassNoCaseBuffer) ||
      (!style.attributes[kAttrAllCaps] && !style.attributes[kAttrLowerCase] && !style.attributes[kAttrSmallCaps]))
    return nullptr;
  // Capitals keep every byte count, so that offsets and positions stay those of the text: each letter becomes its
  // capital (or small letter) where that is written in as many bytes, as é, ü, ǆ, Greek and Cyrillic letters are, and
  // stays as it is where it is not, as ß, which the line's layout draws as its capitals over the letter's own bytes.
  // A letter also stays where no font draws its capital, as Georgian's, which would otherwise be drawn as boxes.
  const bool lower = style.attributes[kAttrLowerCase] != 0 && !style.attributes[kAttrAllCaps];
  // Looked up at the first letter outside ASCII that would change, so that other text costs no
  // font search.
  std::optional<PlatformFont> font;
  std::string& cased = document.wordBuffer;
  cased.assign(text, static_cast<size_t>(length));
  for (size_t at = 0; at < cased.size();) {
    const char c = cased[at];
    if (static_cast<uint8_t>(c) < 0x80) {
      if (lower && c >= 'A' && c <= 'Z') cased[at] = static_cast<char>(c - 'A' + 'a');
      if (!lower && c >= 'a' && c <= 'z') cased[at] = static_cast<char>(c - 'a' + 'A');
      ++at;
      continue;
    }
    // At least 1, so that the loop always advances, and at most what is left, so that a character
    // cut off at the end is not read past the buffer.
    const size_t size = std::min(std::max<size_t>(txt_CharLength(c), 1), cased.size() - at);
    if (const std::optional<char32_t> scalar = txt_DecodeScalar(std::string_view(cased).substr(at, size))) {
      const char32_t mapped = lower ? txt_ToLowerChar(*scalar) : txt_ToUpperChar(*scalar);
      std::string other;
      txt_AppendScalar(other, mapped);
      if (mapped != *scalar && other.size() == size) {
        if (!font) font = PlatformFont::named(ste_FontNameText(ste_FontOfStyle(document, style).name), 12);
        if (!font) font = PlatformFont::any(12);
        // With no font at all there is nothing to ask, and the mapped letter is taken.
        if (!font || font->draws(mapped)) cased.replace(at, size, other);
      }
    }
    at += size;
  }
  return cased.data();
}

}  // namespace ruvi
