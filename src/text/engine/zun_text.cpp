/*
 * Wraps one styled text engine document as a text object for callers that mostly count in
 * characters, while the engine counts in bytes. Calls convert and clamp positions, run the engine
 * operation, then scroll or notify the client as the draw mode allows. Engine callbacks come back
 * through a map from document to owning object, which is kept in step whenever a document is
 * attached or destroyed. Layout and drawing go through a view that is made on demand from the
 * current document and dropped when that document changes. Selections in nested tables are kept
 * beside the document's own and swapped in through counted enter and leave calls, which must
 * balance.
 */
#include "text/engine/zun_text.h"

#include <algorithm>
#include <unordered_map>

#include "graphics/port/port.h"
#include "interfaces/host/player.h"
#include "platform/drawing/draw_context.h"
#include "platform/text/encoding.h"
#include "styledtext/activation/activation.h"
#include "styledtext/blocks/block_table.h"
#include "styledtext/clipboard/range_copy.h"
#include "styledtext/editing/caret_moves.h"
#include "styledtext/editing/delete_text.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/engine/globals.h"
#include "styledtext/hooks/document_hooks.h"
#include "styledtext/layout/invalidation.h"
#include "styledtext/links/links.h"
#include "styledtext/redisplay/redisplay.h"
#include "styledtext/runs/text_bounds.h"
#include "styledtext/scrolling/scrolling.h"
#include "styledtext/selection/selection.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/undo/undo_record.h"
#include "styledtext/view/layout_bridge.h"
#include "text/engine/text_manager.h"
#include "text/engine/text_object_ids.h"
#include "text/engine/text_undo.h"

namespace ruvi {
namespace {

constexpr uint64_t kAttrDocumentBit12 = 0x1000;
constexpr uint32_t kHighlightColor = 0xB4D5FE;
// SetBlockSize takes sizes from 128 to 4096, both included, and ignores others without an error:
// 64 leaves the limit as it was, 128 sets it.
constexpr int64_t kBlockSizeMin = 128;
constexpr int64_t kBlockSizeMax = 4096;
// TypeChar passes this in place of the normal draw mode while kerning is on.
constexpr int16_t kDrawKerned = 5;

// The engine's link procedures name the document; this finds the text object that owns it.
std::unordered_map<const SteDocument*, CZunText*>& owners() {
  // The map is built at the first use and holds bare pointers that own nothing. An entry must
  // therefore be erased before its document or its text object goes, as AttachDocument and the
  // destructor do, or a later engine callback would reach a dead object.
  static std::unordered_map<const SteDocument*, CZunText*> map;
  return map;
}

// The engine scrolled the document: its text object tells its client.
void notifyScrolled(SteDocument& document, int64_t dh, int64_t dv, int16_t) {
  if (dh == 0 && dv == 0) return;
  if (const auto found = owners().find(&document); found != owners().end()) found->second->NotifyScroll();
}

// A long engine operation (a copy, an import, a read) gives the player a time slice now and then, so that sound
// keeps playing.
void idleDuringWork(SteDocument& document, int, int64_t, int64_t) {
  // A document without an entry in the map, such as the scratch document of GetWordBoundsInHandle,
  // gets no time slices and is no error.
  if (const auto found = owners().find(&document); found != owners().end()) found->second->GiveTimeSlice();
}

constexpr int64_t kNoRefCon = -1;
constexpr size_t kHighHalf = 0x80;

// The byte of the older character set that a byte of the system set becomes, by the published mappings; a few
// bytes map as stored documents expect rather than as published.
uint8_t olderByteOf(uint8_t system) {
  // The exceptions are looked up first, so they win over the conversion: 0x96 gives 0xD1 whatever
  // the code pages say. Other bytes go from the system code page to UTF-8 and from there to Mac
  // Roman.
  constexpr std::pair<uint8_t, uint8_t> kStoredAs[] = {
      {0x96, 0xD1}, {0x97, 0xD0}, {0xA4, 0xDB}, {0xAD, 0x1F}, {0xFF, 0}};
  for (const auto& [from, to] : kStoredAs)
    if (system == from) return to;
  const char byte = static_cast<char>(system);
  const auto text = txt_ToUtf8(std::string_view(&byte, 1), txt_GetSystemCodePage(), Unconvertible::Fail);
  const auto older = text ? txt_FromUtf8(*text, kCodePageMacRoman, Unconvertible::Fail) : std::nullopt;
  // 0 stands for no counterpart: either conversion failed, or the result is not exactly one byte.
  return older && older->size() == 1 ? static_cast<uint8_t>((*older)[0]) : 0;
}

// Both tables cover only the upper half of the byte range, so index i stands for byte 0x80 + i.
struct HostCharTables {
  std::array<uint8_t, kHighHalf> map{};
  std::array<uint8_t, kHighHalf> keep{};
};

const HostCharTables& hostCharTables() {
  // Built once, at the first call, with the system code page of that moment; later documents get
  // the same tables.
  static const HostCharTables tables = [] {
    HostCharTables t;
    const auto dropped = [](unsigned b) {
      return b == 0xA0 || (b >= 0xBD && b <= 0xC0) || (b >= 0xE2 && b <= 0xE4) || (b >= 0xE6 && b <= 0xF0) || b >= 0xF3;
    };
    for (unsigned i = 0; i < kHighHalf; ++i) {
      const auto byte = static_cast<uint8_t>(kHighHalf + i);
      t.map[i] = olderByteOf(byte);
      // An entry of keep is the byte itself, or 0 for a dropped one. For i = 0x20 the byte is
      // 0xA0, which is dropped, so keep[0x20] is 0, while keep[0x21] is 0xA1.
      t.keep[i] = dropped(byte) ? 0 : byte;
    }
    return t;
  }();
  return tables;
}

// Follows the weak parent links upwards until a level has no living parent. A null level gives
// null back. Each level on the way must have at least one record, since the first one is read
// unchecked.
SteSubRefPtr outermostOf(SteSubRefPtr level) {
  while (level) {
    SteSubRefPtr parent = level->records.front().parent.lock();
    if (!parent) break;
    level = std::move(parent);
  }
  return level;
}

// Makes a point whose unit has no width: the offset and the unit's start, end and hit place are
// all the same. A null level means the document's own text.
SteSelectionPoint pointAt(int64_t offset, const SteSubRefPtr& level) {
  SteSelectionPoint point;
  point.offset = point.unitStart = point.unitEnd = point.hitOffset = offset;
  point.subRef = level;
  return point;
}

}  // namespace

void tmb_HyperlinkCallback(SteDocument& document, SteLinkRecord& link, int16_t verb, int64_t, const std::string& text) {
  // A link's removal is not an event for the client, so it stops here, before the map is searched.
  if (verb == kSteLinkRemoved) return;
  const auto found = owners().find(&document);
  if (found == owners().end()) return;
  // The caret of a click on the right half of a link's last character stands after the link.
  const int64_t caret = document.selectionPoints.empty() ? link.start : document.selectionPoints.front().offset;
  // A caret outside the link would report a place that does not belong to it, so the link's start
  // is given instead.
  const int64_t position = link.contains(caret) ? caret : link.start;
  found->second->HyperlinkEvent(verb, position, {link.start, link.end}, text);
}

void tmb_OnEngineChange(SteDocument& document, int64_t a, int64_t b) {
  if (const auto found = owners().find(&document); found != owners().end()) found->second->OnEngineChange(a, b);
}

// The engine's points hold byte offsets and the client counts characters, so both ends are
// converted here, against the document as it stands at the time of the event.
void tmb_OnEngineEvent(SteDocument& document, int phase, uint16_t, int64_t, const SteSelectionPoint& first,
                       const SteSelectionPoint& last) {
  if (const auto found = owners().find(&document); found != owners().end())
    found->second->OnEngineEvent(phase, tmb_ByteToChar(document, first.offset), tmb_ByteToChar(document, last.offset));
}

void tmb_EngineUpdateDone(SteDocument& document, int64_t offset) {
  if (const auto found = owners().find(&document); found != owners().end()) found->second->EngineUpdateDone(offset);
}

CZunText::CZunText(IZunCallback& callback) : ModuleObject(callback) {}

// Changes reach the client one call late: each call reports the pair stored by the call before and
// then stores its own. After (3, 4) and then (5, 6), the second call reports (3, 4) and keeps (5,
// 6). A stored pair of (0, 0) means nothing is waiting, so a call with (0, 0) flushes the last
// pair without leaving a new one.
void CZunText::OnEngineChange(int64_t a, int64_t b) {
  if (client_ && enginePair_ != std::pair<int64_t, int64_t>{0, 0})
    client_->EngineChanged(enginePair_.first, enginePair_.second);
  enginePair_ = {a, b};
}

void CZunText::OnEngineEvent(int32_t kind, int64_t a, int64_t b) {
  if (client_) client_->TextEvent(kind, a, b);
  // Kinds below the text end event also forget what Idle last reported. As -1 matches no real
  // position, the next Idle reports the text end and the selection again, even if both have the
  // same values as before.
  if (kind >= TextNotificationClient::kEventTextEnd) return;
  lastTextEnd_ = -1;
  lastSelectionStart_ = lastSelectionEnd_ = -1;
}

void CZunText::EngineUpdateDone(int64_t offset) {
  // Only an update whose offset maps to byte 0 finishes a deferred draw; updates at other offsets
  // leave the waiting render record alone.
  if (document_ && tmb_CharToByte(*document_, offset) == 0 && antiAliasMode_ == kTextDeferredDrawMode)
    FinishDeferredDraw();
}

// The parts are bases of the object whose state they work on.
CZunText& CZunTextParagraphs::self() { return static_cast<CZunText&>(*this); }
CZunText& CZunTextStylesheet::self() { return static_cast<CZunText&>(*this); }
CZunText& CZunTextHypertext::self() { return static_cast<CZunText&>(*this); }
CZunText& CZunTextLineNumbers::self() { return static_cast<CZunText&>(*this); }
CZunText& CZunTextMacConversion::self() { return static_cast<CZunText&>(*this); }

// The view goes before the document because it was built on a reference to it. The map entry is
// erased while document_ still holds the pointer that is its key.
CZunText::~CZunText() {
  tmb_ForgetTextObject(*this);
  DropView();
  if (document_) owners().erase(document_.get());
}

ZunResult CZunText::Initialize(int32_t version, const TextInitRecord& init) {
  // Another version or missing globals is not an error: the call succeeds and leaves the object
  // without a document, which is why the methods below check document_ first.
  if (version != 1 || !init.engineGlobals) return kOk;
  manager_ = init.manager;
  globals_ = static_cast<SteGlobals*>(init.engineGlobals);
  // Bit 30 is kept out of the flags for new documents and remembered in attributeBit30_.
  // SetAttributeBit30 adds it to creationFlags_ when it is switched on.
  creationFlags_ = init.attributes & ~kTextAttrBit30;
  attributeBit30_ = (init.attributes & kTextAttrBit30) != 0;
  return ResetDocument();
}

// Makes a document with this object's creation flags but does not attach it, so no hooks are set
// and the map does not know it. Returns null if the engine makes none. Needs globals_, which
// callers check first.
SteDocPtr CZunText::NewDocument() const {
  SteDocPtr document = ste_NewDocument(*globals_, -1, nullptr, nullptr, nullptr, creationFlags_);
  if (!document) return document;
  ste_SetRefCon(*document, kNoRefCon);
  document->attributes |= kAttrDocumentBit12;
  document->hostCharMap = hostCharTables().map;
  document->hostCharKeep = hostCharTables().keep;
  return document;
}

// Takes ownership of the document and releases the old one. The view must go first, since it
// refers to the old document, and the old map entry must go while its key is still at hand. Link
// callbacks are not set here but in ResetDocument, so a document from Cut or Copy gets just the
// scroll and progress hooks. A null document leaves the object empty.
void CZunText::AttachDocument(SteDocPtr document) {
  DropView();
  if (document_) owners().erase(document_.get());
  document_ = std::move(document);
  if (!document_) return;
  owners()[document_.get()] = this;
  document_->hooks.ScrollHook = &notifyScrolled;
  document_->hooks.ProgressHook = &idleDuringWork;
}

void CZunText::GiveTimeSlice() {
  // The interface is looked up once and kept. A host that does not offer it is asked again at each
  // slice, and the slice is skipped.
  if (!idle_) idle_ = query<IZunVtIdle>(callback());
  if (idle_) idle_->Idle();
}

// Setting the bitmap's sizes to 0 along with clearing it matters: Draw allocates only when the
// size differs, so stale sizes would leave it writing into an empty buffer.
void CZunText::DropView() {
  view_.reset();
  bitmap_.clear();
  bitmapWidth_ = bitmapHeight_ = 0;
}

// Returns the view, making it if needed, and passes it the current settings on each call. That is
// why setters such as SetViewFlag need only store their value. The hold flag is passed only when
// the view is made, because SetHoldFlag also tells a living view. document_ must not be null.
CDocumentView& CZunText::EnsureView() {
  if (!view_) {
    view_ = std::make_unique<CDocumentView>(*document_);
    view_->SetRedrawHandler({});
    view_->SetHeld(holdFlag_);
  }
  const SteRect page = document_->pageShape.bounds();
  double width = static_cast<double>(std::abs(page.right - page.left));
  // Unwrapped lines run as long as they are, view flag or not. The furthest horizontal scroll is measured from this
  // very layout and is 0 while every line fits the box: as the layout's width it would leave no room for any line.
  if (document_->attributes & kTextAttrNoWordWrap) width = -1;
  view_->SetLayoutWidth(width);
  view_->SetPlainView(viewFlag_);
  view_->SetLinksVisible(LinkStylesVisible());
  view_->SetKerning(kerningOn_, kerningThreshold_);
  view_->SetRendering(antiAliasMode_, antiAliasThreshold_, hintingMode_);
  return *view_;
}

// Looks only at the first link and its three styles. The link list ends with a record that is not
// a link, so fewer than two entries means there are no links, and the answer is then true.
bool CZunText::LinkStylesVisible() const {
  // Links look like their styles while one of the first link's three styles underlines or colours.
  if (!document_ || document_->linkSources.size() < 2) return true;
  const SteLinkRecord& link = document_->linkSources.front();
  for (const uint16_t number : {link.normalStyle, link.activeStyle, link.visitedStyle}) {
    // A style number past the end of the table is skipped rather than read, so a link whose three
    // numbers are all out of range counts as not visible.
    if (number >= document_->styleTable.size()) continue;
    const SteStyleRecord& style = document_->styleTable[number];
    if (style.attributes[kAttrUnderline] != 0 || style.textColor.red != 0 || style.textColor.green != 0 ||
        style.textColor.blue != 0)
      return true;
  }
  return false;
}

// Converts a character range into a byte range inside the text. The result points to the member
// rangeScratch_, so the next call overwrites it and callers must use or copy it before then. A
// null range stays null. An end that cannot be converted, or lies too far, becomes the text's end:
// with 50 bytes of text, byte 60 becomes 50. The ends are not put in order.
const SteRange* CZunText::toBytes(const TextRange* range) {
  if (!range || !document_) return nullptr;
  rangeScratch_ = {tmb_CharToByte(*document_, range->start), tmb_CharToByte(*document_, range->end)};
  if (rangeScratch_.start < 0) rangeScratch_.start = document_->textLength;
  if (rangeScratch_.end < 0) rangeScratch_.end = document_->textLength;
  rangeScratch_.start = std::min(rangeScratch_.start, document_->textLength);
  rangeScratch_.end = std::min(rangeScratch_.end, document_->textLength);
  return &rangeScratch_;
}

int64_t CZunText::insertionByte(int64_t position) {
  // -1 is the selection; other negatives are the start, and a place past the end is the end.
  if (position == -1) return -1;
  // The test for -1 has to come before this clamp, which would turn it into 0. With 40 characters
  // of text, -5 becomes 0 and 99 becomes 40 before the conversion to bytes.
  return tmb_CharToByte(*document_, std::clamp<int64_t>(position, 0, TextEnd()));
}

// Counts characters, taken from the end of the last text block, whereas textLength counts bytes.
// Without a document or blocks it is 0.
int64_t CZunText::TextEnd() const {
  return document_ && !document_->textBlocks.empty() ? document_->textBlocks.back().charEnd() : 0;
}

// Brings the selection, which the engine takes as offset -1, back into view after an edit. Nothing
// happens while drawing is off, nor in a growing box with wrapped lines, where no text lies
// outside the box.
void CZunText::scrollAfterEdit() {
  if (drawMode_ == kTextDrawNone) return;
  if (fixedBox_) {
    ste_ScrollToOffset(*document_, -1, 0, 0, enabledDrawMode_, false);
  } else if (document_->attributes & kTextAttrNoWordWrap) {
    // A box that grows with its text shows every line, but not the end of a line longer than it is wide: the text
    // goes sideways to keep the caret in view.
    const uint64_t before = document_->stateFlags;
    // Vertical scrolling is held off for this one call, because such a box already shows all its
    // lines.
    document_->stateFlags |= kStateNoAutoScrollV;
    ste_ScrollToOffset(*document_, -1, 0, 0, enabledDrawMode_, false);
    // Only this one bit is put back to what it was. Writing the whole of the saved flags back
    // would undo any other flag the scroll had changed.
    document_->stateFlags = (document_->stateFlags & ~kStateNoAutoScrollV) | (before & kStateNoAutoScrollV);
  }
}

// A fixed box that is being drawn follows the selection; in the other cases the scroll position is
// only brought back within its limits.
void CZunText::clampOrScroll() {
  if (drawMode_ != kTextDrawNone && fixedBox_)
    scrollAfterEdit();
  else
    ste_ClampScroll(*document_, drawMode_, false);
}

// Reports a selection only when it differs from the last one seen, so Idle can call it over and
// over. The new ends are stored before the client is called, so a call back into this method from
// the client does not report the same ends again.
void CZunText::NotifySelection() {
  int64_t start = 0, end = 0;
  if (failed(GetSelection(start, end))) return;
  if (start == lastSelectionStart_ && end == lastSelectionEnd_) return;
  lastSelectionStart_ = start;
  lastSelectionEnd_ = end;
  if (client_) client_->TextEvent(TextNotificationClient::kEventSelection, start, end);
}

void CZunText::NotifyScroll() {
  if (!client_ || !document_) return;
  int64_t h = 0, v = 0, maxH = 0, maxV = 0;
  ste_GetScrollRange(*document_, &h, &v, &maxH, &maxV);
  // The limits come from the engine's scroll range, the position straight from the document.
  client_->ScrollChanged(document_->scroll.position.h, document_->scroll.position.v, maxH, maxV);
}

void CZunText::HyperlinkEvent(int32_t kind, int64_t bytePosition, const SteRange& linkRange,
                              std::string_view linkText) {
  if (kind == kSteLinkRemoved || !hyperlinkCallback_ || !document_) return;
  std::string under;
  // The engine hands out text in pieces that may end before the link does or run past it. For a
  // link from 10 to 30, a first piece of 12 bytes moves on to 22, and at most 8 more are taken
  // from the next. An empty piece ends the loop, which could not advance any further.
  for (int64_t at = linkRange.start; at < linkRange.end;) {
    const std::string_view piece = ste_GetTextPointer(*document_, at);
    if (piece.empty()) break;
    const auto take = std::min<int64_t>(static_cast<int64_t>(piece.size()), linkRange.end - at);
    under.append(piece.substr(0, static_cast<size_t>(take)));
    at += take;
  }
  // The local reference keeps the callback object alive during the call, even if the handler sets
  // another callback on this text.
  const Ref<IZunTextHyperlinkCallback> callback = hyperlinkCallback_;
  callback->HyperlinkEvent(kind, tmb_ByteToChar(*document_, bytePosition), linkText, under);
  ste_InvalidateRange(*document_, linkRange.start, linkRange.end);
}

ZunResult CZunText::SetGraphicsContext(IZunMmGC* context) {
  context_ = context;
  return kOk;
}

ZunResult CZunText::SetNotificationClient(TextNotificationClient* client) {
  client_ = client;
  return kOk;
}

ZunResult CZunText::GetRects(SteRect& viewRect, SteRect& pageRect) {
  if (!document_) return kErrBadParam;
  ste_GetViewRects(*document_, &pageRect, &viewRect);
  return kOk;
}

ZunResult CZunText::SetRects(const SteRect* viewRect, const SteRect* pageRect) {
  if (!document_) return kErrBadParam;
  SteRect page, view;
  ste_GetViewRects(*document_, &page, &view);
  const bool samePage =
      !pageRect || (pageRect->top == page.top && pageRect->left == page.left && pageRect->right == page.right);
  // The page's bottom edge is left out of the comparison, so a call that changes nothing else
  // returns here and sets nothing.
  if (samePage && (!viewRect || *viewRect == view)) return kOk;
  ste_SetViewRects(*document_, pageRect, viewRect);
  // Here page still holds the rectangle from before the call. Only a change of width moves the
  // line breaks, and only in wrapped text, so only then must the next Draw clamp the scroll
  // position first.
  if (pageRect && pageRect->width() != page.width() && !(document_->attributes & kTextAttrNoWordWrap)) {
    layoutPending_ = true;
  }
  if (drawMode_ != kTextDrawNone) NotifyScroll();
  return kOk;
}

ZunResult CZunText::GetDrawEnabled(bool& flag) {
  flag = drawMode_ != kTextDrawNone;
  return kOk;
}

// Switching on restores the mode in enabledDrawMode_, but only from the off state, so a mode that
// is already drawing is not replaced.
ZunResult CZunText::SetDrawEnabled(bool flag) {
  if (!flag)
    drawMode_ = kTextDrawNone;
  else if (drawMode_ == kTextDrawNone)
    drawMode_ = enabledDrawMode_;
  return kOk;
}

ZunResult CZunText::GetFixedBox(bool& flag) {
  flag = fixedBox_;
  return kOk;
}

ZunResult CZunText::SetFixedBox(bool flag) {
  fixedBox_ = flag;
  return kOk;
}

// Draws the text into the object's own bitmap, adds the caret, and then either calls the draw hook
// or copies the bitmap to the graphics context. The range is not used: the whole view is drawn. An
// empty view rectangle draws nothing and still succeeds.
ZunResult CZunText::Draw(const TextRange*, int32_t flag) {
  if (!document_) return kErrBadParam;
  // ClampScroll also clears layoutPending_. It has to run before the rectangles and the scroll
  // position are read below, or the text would be drawn at a position the new layout no longer
  // has.
  if (layoutPending_) ClampScroll();
  SteRect page, viewRect;
  ste_GetViewRects(*document_, &page, &viewRect);
  if (viewRect.width() <= 0 || viewRect.height() <= 0) return kOk;
  CDocumentView& view = EnsureView();
  const int width = static_cast<int>(std::min<int64_t>(viewRect.width(), kSteCoordinateLimit));
  const int height = static_cast<int>(std::min<int64_t>(viewRect.height(), kSteCoordinateLimit));
  if (width != bitmapWidth_ || height != bitmapHeight_) {
    bitmap_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    bitmapWidth_ = width;
    bitmapHeight_ = height;
  }
  // Bit 1 makes the drawing transparent, bit 2 alone keeps what the last call chose, and neither
  // makes it opaque. So flag 1 followed by flag 2 draws transparently both times, and a following
  // 0 paints the background again.
  if (flag & 1) transparent_ = true;
  if (!(flag & 2) && !(flag & 1)) transparent_ = false;
  TextRgb back{255, 255, 255};
  GetBackColor(back);
  // Both this object and the engine must count the text as active; otherwise low and high stay 0
  // and neither selection nor caret is drawn.
  const bool active = active_ && ste_IsActive(*document_);
  // The selection's characters, and the caret's place while it has no range, in the text that holds it.
  int64_t low = 0, high = 0;
  SteRect caret;
  const auto measure = [&] {
    int64_t start = 0, end = 0;
    ste_GetSelection(*document_, &start, &end);
    low = active ? tmb_ByteToChar(*document_, std::min(start, end)) : 0;
    high = active ? tmb_ByteToChar(*document_, std::max(start, end)) : 0;
    if (!active || low != high) return;
    // A caret at the end of a wrapped line has the offset of the next line's first character. Its
    // place is therefore the right edge of the character before it, not the left edge of the one
    // at the offset.
    if (ste_CaretAtLineEnd(*document_)) {
      view.charRect(low - 1, true, 0, caret);
      caret.left = caret.right;
    } else {
      view.charRect(low, true, 0, caret);
    }
  };
  // A selection in a table nested in a cell is drawn over the document's own text, where the cell shows it.
  std::vector<SteRect> nestedHighlight;
  // While the nested text is entered, offsets count in that text, so its boxes must be worked out
  // before leaving.
  if (active && enterSelectionLevel()) {
    measure();
    if (low != high) nestedHighlight = view.SelectionBoxes(low, high);
    leaveSelectionLevel();
    // Numbers from the nested text mean nothing in the document: a nested selection from 2 to 6
    // would highlight the document's own characters 2 to 6. A nested caret is kept, since its
    // rectangle has already been measured.
    if (low != high) low = high = 0;
  } else {
    measure();
  }
  const TextBitmap target{reinterpret_cast<uint8_t*>(bitmap_.data()), width, height, width * 4, 1.0};
  // The bitmap's top left in the page's coordinates.
  const StePoint origin{viewRect.top - page.top + document_->scroll.position.v,
                        viewRect.left - page.left + document_->scroll.position.h};
  const bool caretShown = active && low == high && nestedHighlight.empty();
  view.Draw(target, origin, uint32_t{back[0]} << 16 | uint32_t{back[1]} << 8 | back[2], !transparent_,
            caretShown ? 0 : low, caretShown ? 0 : high, kHighlightColor, nestedHighlight);
  // The caret blinks: it is drawn only in the phases in which the engine counts it shown.
  if (caretShown && (document_->attributes & kDocCaretDrawn)) {
    // The caret is one pixel wide and is kept inside the bitmap: in a view 100 pixels wide, a
    // caret at 100 is drawn in column 99. Its rows are cut off at the top and bottom edges instead
    // of being moved.
    const int64_t x0 = std::clamp<int64_t>(caret.left - page.left - origin.h, 0, width - 1);
    for (int64_t y = std::max<int64_t>(caret.top - page.top - origin.v, 0);
         y < std::min<int64_t>(caret.bottom - page.top - origin.v, height); ++y) {
      bitmap_[static_cast<size_t>(y * width + x0)] = 0xFF000000;
    }
  }
  // Deferred, the text is laid out but the target is left to the draw hook.
  if (antiAliasMode_ == kTextDeferredDrawMode) {
    // The render record is handed over even though nothing was copied to the context, and the
    // context is not touched.
    FinishDeferredDraw();
    return kOk;
  }
  if (!context_) return kOk;
  const DrawTarget surface = context_->GetSurface();
  // A context given directly wins over the one of the port; with neither, the bitmap is kept and
  // the call still succeeds.
  DrawContext* into = surface.context ? surface.context : surface.port ? &surface.port->context() : nullptr;
  if (!into) return kOk;
  const Surface image{reinterpret_cast<uint8_t*>(bitmap_.data()), width * 4, width, height, 32, true, nullptr};
  const GfxRect whole{0, 0, width, height};
  const GfxRect to{static_cast<int32_t>(viewRect.left), static_cast<int32_t>(viewRect.top),
                   static_cast<int32_t>(viewRect.left) + width, static_cast<int32_t>(viewRect.top) + height};
  into->drawImage(image, whole, to);
  return kOk;
}

// The record is taken out and cleared before the hook runs, so that a draw started from inside the
// hook does not hand over the same record again. Without a hook the record stays where it is.
void CZunText::FinishDeferredDraw() {
  if (!drawHook_) return;
  const auto [first, second] = renderRecord_;
  renderRecord_ = {};
  drawHook_(antiAliasMode_, first, second, drawHookData_);
}

ZunResult CZunText::GetAntiAlias(int64_t& mode, int64_t& threshold) {
  mode = antiAliasMode_;
  threshold = antiAliasThreshold_;
  return kOk;
}

// Stores the values and tells a living view, but does not redraw, unlike SetKerning and
// SetHinting; the change shows at the next Draw.
ZunResult CZunText::SetAntiAlias(int64_t mode, int64_t threshold) {
  if (mode != antiAliasMode_ || threshold != antiAliasThreshold_) {
    antiAliasMode_ = mode;
    antiAliasThreshold_ = threshold;
    if (view_) view_->stylesChanged();
  }
  return kOk;
}

ZunResult CZunText::GetKerning(bool& on, int64_t& threshold) {
  on = kerningOn_;
  threshold = kerningThreshold_;
  return kOk;
}

ZunResult CZunText::SetKerning(bool on, int64_t threshold) {
  if (on == kerningOn_ && threshold == kerningThreshold_) return kOk;
  // Stored before the document check, so kerning set on an object without a document is applied by
  // EnsureView later on.
  kerningOn_ = on;
  kerningThreshold_ = threshold;
  if (!document_) return kOk;
  ste_InvalidateRange(*document_, 0, document_->textLength);
  if (view_) view_->stylesChanged();
  if (drawMode_ != kTextDrawNone) Draw(nullptr, 0);
  return kOk;
}

ZunResult CZunText::SetHinting(int64_t mode) {
  if (mode == hintingMode_) return kOk;
  hintingMode_ = mode;
  if (view_) view_->stylesChanged();
  if (document_ && drawMode_ != kTextDrawNone) Draw(nullptr, 0);
  return kOk;
}

ZunResult CZunText::GetNoWordWrap(bool& flag) {
  flag = document_ && (document_->attributes & kTextAttrNoWordWrap) != 0;
  return kOk;
}

ZunResult CZunText::SetNoWordWrap(bool flag) {
  if (!document_) return kErrBadParam;
  // The view is dropped only when the setting really changes. The flag goes into creationFlags_ as
  // well as the document, so a document made by ResetDocument wraps the same way.
  if (flag != ((creationFlags_ & kTextAttrNoWordWrap) != 0)) DropView();
  if (flag) {
    document_->attributes |= kTextAttrNoWordWrap;
    creationFlags_ |= kTextAttrNoWordWrap;
  } else {
    document_->attributes &= ~kTextAttrNoWordWrap;
    creationFlags_ &= ~kTextAttrNoWordWrap;
  }
  return kOk;
}

// Lets the engine do its periodic work and then looks for changes by comparing with the last
// values reported. The text end and the scroll state are sent before the selection, so the client
// knows the new length when the selection arrives.
ZunResult CZunText::Idle() {
  if (!document_) return kOk;
  ste_Idle(*document_);
  const int64_t end = TextEnd();
  if (end != lastTextEnd_) {
    lastTextEnd_ = end;
    if (client_) client_->TextEvent(TextNotificationClient::kEventTextEnd, 0, end);
    NotifyScroll();
  }
  NotifySelection();
  return kOk;
}

ZunResult CZunText::Activate(int16_t drawMode) {
  if (!document_) return kErrBadParam;
  EnsureView();
  // This must be read before active_ is set, since it decides whether the caret is to be shown
  // afresh.
  const bool wasActive = active_ && ste_IsActive(*document_);
  active_ = true;
  ste_SetActivation(*document_, 1, 1, drawMode);
  // Editing begins with the caret in view; activating again, as each drawing of the member does, leaves it blinking.
  if (!wasActive) ste_CaretVerb(*document_, kCaretShow);
  return kOk;
}

ZunResult CZunText::Deactivate(int16_t drawMode) {
  if (!document_) return kErrBadParam;
  active_ = false;
  ste_SetActivation(*document_, 2, 2, drawMode);
  return kOk;
}

// Works out where a key takes the caret, then sets or extends the selection and scrolls. Home and
// End use line bounds, the page keys scroll first and then look up what lies at the caret's old
// place in the view. Unknown keys change nothing. Positions are characters throughout, except
// selectionAnchor, which is a byte offset.
ZunResult CZunText::NavigateKey(int32_t key, int32_t modifiers) {
  if (!document_) return kErrBadParam;
  int64_t s = 0, e = 0;
  GetSelection(s, e);
  const int64_t textEnd = TextEnd();
  const bool extend = (modifiers & kTextModExtendSelection) != 0;
  // Extending, Home and End move the end of the selection that its anchor does not hold, as shift with an arrow does:
  // after shift+End, shift+Home selects from the line's start to where the selection began.
  const int64_t anchor = s == e || tmb_ByteToChar(*document_, document_->selectionAnchor) != e ? s : e;
  // A caret at the right end of a line that wrapped stands on that line, though its offset starts the next.
  const bool atLineEnd = ste_CaretAtLineEnd(*document_);
  const int64_t onLine = atLineEnd ? s - 1 : s;
  bool endsAtLineEnd = false;
  const int64_t moving = s == e ? s : anchor == s ? e : s;
  // Tells whether the text ends in a break by looking at the byte before its end; an empty text
  // has none.
  const auto lastIsBreak = [&] {
    const int64_t byte = tmb_CharToByte(*document_, textEnd) - 1;
    const std::string_view piece = byte >= 0 ? ste_GetTextPointer(*document_, byte) : std::string_view();
    return !piece.empty() && (piece.front() == '\r' || piece.front() == '\n');
  };
  int64_t target = 0;
  switch (key) {
    case kTextKeyHome:
    case kTextKeyEnd: {
      if (modifiers & kTextModDocumentEnds) {
        target = key == kTextKeyHome ? 0 : textEnd;
        break;
      }
      int64_t start = 0, end = 0;
      if (key == kTextKeyHome) {
        // The end of the text lies on its last line, or on the empty line after a final break.
        const int64_t from = extend && !atLineEnd ? moving : onLine;
        // A caret at the very end is looked up one character earlier, because the end itself is no
        // character of the line: in a text of 3 characters without a final break, Home at 3 asks
        // for the line of 2.
        GetLineBounds(from == textEnd && from > 0 && !lastIsBreak() ? from - 1 : from, start, end);
        target = start;
      } else {
        // A selection ends at the end of the line that holds its end.
        GetLineBounds(extend && !atLineEnd ? moving : s != e ? e : onLine, start, end);
        target = end;
        // A line that another follows ends before what ended it: its break or the blank at which it wrapped. One
        // that wrapped inside a word ends after its last character, where the caret stands at the line's right end;
        // extending takes in the whole line. The last line ends before a final break; the empty line after that
        // break has nothing to end before.
        const auto endsWith = [&](bool blanksToo) {
          const int64_t byte = tmb_CharToByte(*document_, target) - 1;
          const std::string_view piece = byte >= 0 ? ste_GetTextPointer(*document_, byte) : std::string_view();
          if (piece.empty()) return false;
          const char c = piece.front();
          return c == '\r' || c == '\n' || (blanksToo && (c == ' ' || c == '\t'));
        };
        // Take a line from 0 to 6 with more text after it. If its last character is a blank or a
        // break, End goes to 5; if it wrapped inside a word, End goes to 6 and the caret is marked
        // as standing at that line's right end. On the last line only a break is stepped over, so
        // blanks at the end of the text stay before the caret.
        if (target < textEnd ? target > start && endsWith(true) : target > start && endsWith(false)) {
          --target;
        } else {
          endsAtLineEnd = target < textEnd && target > start;
        }
      }
      break;
    }
    case kTextKeyPageUp:
    case kTextKeyPageDown: {
      // Extending, a page goes on from the end that moves, so that each page key takes the selection a page further
      // and the other page key brings it back.
      const int64_t from = extend ? moving : s;
      if (extend)
        showOffset(from);
      else
        ScrollToSelection();
      SteRect rect;
      // The rectangle is measured before the scroll and the hit test is made after it. The same
      // spot in the view then holds text one page away, and the caret keeps its height and column.
      CharPosToLoc(from, 0, 1, rect);
      int64_t before = 0, after = 0;
      ste_GetScrollRange(*document_, nullptr, &before, nullptr, nullptr);
      ste_ScrollByUnits(*document_, 0, key == kTextKeyPageUp ? 2 : -2, drawMode_);
      ste_GetScrollRange(*document_, nullptr, &after, nullptr, nullptr);
      LocToCharPos({(rect.top + rect.bottom) / 2, rect.left}, 0, target);
      // At the edge of the document the page scrolled short: a target line that the view cuts off gives way to
      // its neighbour inside the view.
      SteRect page, view;
      ste_GetViewRects(*document_, &page, &view);
      const int64_t moved = std::abs(after - before);
      // Only a scroll shorter than the view's height needs the correction, as a full page leaves
      // the lines where they were in the view. Without any movement, the target found at the old
      // place stands.
      if (moved != 0 && moved < view.bottom - view.top) {
        SteRect line;
        CharPosToLoc(target, 0, 1, line);
        if (key == kTextKeyPageUp && view.bottom < line.bottom)
          LocToCharPos({line.top - 1, rect.left}, 0, target);
        else if (key == kTextKeyPageDown && line.top < view.top)
          LocToCharPos({line.bottom + 1, rect.left}, 0, target);
      }
      break;
    }
    default: return kOk;
  }
  if (!extend) {
    SetSelection(target, target);
    // This has to follow SetSelection, because the offset alone cannot say whether the caret ends
    // one line or starts the next.
    if (endsAtLineEnd) ste_MarkCaretAtLineEnd(*document_);
  } else {
    SetSelection(std::min(anchor, target), std::max(anchor, target));
    // SetSelection was given the ends in order, which loses the side that is held. With the anchor
    // at 9 and a target of 4 it selects 4 to 9, and storing 9 here makes the next key with shift
    // move the end at 4.
    document_->selectionAnchor = tmb_CharToByte(*document_, anchor);
  }
  // The view follows the end that moved.
  if (extend)
    showOffset(target);
  else
    ScrollToSelection();
  return kOk;
}

// Inserts the bytes packed into the number, lowest first: 0x4241 gives 0x41 and then 0x42. The
// loop body runs before the test, so 0 inserts a single zero byte; at most 8 bytes are taken.
ZunResult CZunText::TypeChar(uint64_t packed, int32_t modifiers) {
  if (!document_) return kErrBadParam;
  char bytes[8];
  size_t count = 0;
  do {
    bytes[count++] = static_cast<char>(packed & 0xFF);
    packed >>= 8;
  } while (packed != 0 && count < sizeof bytes);
  // Modifier 4 becomes engine flag 0x200 and modifier 1 is passed as it is; other modifiers are
  // dropped.
  const auto flags = static_cast<uint16_t>(((modifiers & 4) ? 0x200 : 0) | (modifiers & 1));
  int16_t mode = enabledDrawMode_;
  if (mode == kTextDrawNormal && kerningOn_) mode = kDrawKerned;
  ste_InsertText(*document_, bytes, static_cast<int64_t>(count), -1, kInsertTyped, flags, mode);
  scrollAfterEdit();
  NotifySelection();
  return kOk;
}

ZunResult CZunText::DragSelect(const StePoint& point, int32_t modifiers, int32_t verb, bool extend) {
  if (!document_) return kErrBadParam;
  EnsureView();
  // A press goes into the nested text under it, and the drag and release that follow stay in it; a shift-press
  // extends the selection in the text that holds it.
  bool entered = false;
  if (verb == kPointerPress && !(modifiers & 1) && nestedDepth_ == 0) {
    // A fresh press forgets the former nested selection before looking under the pointer, so a
    // press outside any table returns the selection to the document's own text.
    nested_.reset();
    entered = enterLevelsAt(ste_PointToDocument(*document_, point, nullptr));
  } else {
    entered = enterSelectionLevel();
  }
  const uint16_t handlers = (modifiers & kTextModNoHandlers) ? kClickNoHandlers : 0;
  // Bit 1 of the flags carries shift and bit 2 the caller's wish to extend. The engine works in
  // the text entered above, and NotifySelection runs after leaving, so the client gets positions
  // of the document.
  ste_TrackPointer(*document_, point, static_cast<int16_t>(verb),
                   static_cast<uint16_t>((modifiers & 1) | (extend ? 2 : 0) | handlers), nullptr, true);
  if (entered) leaveSelectionLevel();
  NotifySelection();
  return kOk;
}

// Tells whether the kept nested selection still holds, and forgets it if not. Outside nested text
// it holds only while the document's own selection is exactly the one position that anchors the
// outermost table, such as 7 to 8 for an anchor at 7. Any other selection set in the document thus
// ends the nested one.
bool CZunText::nestedSelected() {
  if (!nested_ || !document_) return false;
  if (nestedDepth_ > 0) return true;
  const SteSubRefPtr outer = outermostOf(nested_->level);
  const int64_t anchor = ste_SubRefAnchorOffset(*document_, outer);
  int64_t start = 0, end = 0;
  ste_GetSelection(*document_, &start, &end);
  if (!document_->currentSubRef && document_->selectionPairCount == 1 && start == anchor && end == anchor + 1 &&
      ste_SubRefAt(*document_, anchor) == outer)
    return true;
  nested_.reset();
  return false;
}

// Enters the levels from the outermost down to the one given, in the engine and in the view
// together, since the box of an inner level is looked for in the view of the level around it.
// Fails if nested text is already entered.
bool CZunText::enterLevels(const SteSubRefPtr& level) {
  if (!level || document_->currentSubRef) return false;
  SteSubRefPath chain;
  for (SteSubRefPtr at = level; at; at = at->records.front().parent.lock()) chain.insert(chain.begin(), at);
  CDocumentView& view = EnsureView();
  // Taken before the first level is entered, while offsets still count in the document's own text.
  nestedAnchor_ = tmb_ByteToChar(*document_, ste_SubRefAnchorOffset(*document_, chain.front()));
  for (const SteSubRefPtr& subRef : chain) {
    const auto box = view.NestedBoxOf(subRef);
    if (!box) {
      // Levels opened so far are undone on both sides, so that the engine and the view stay at the
      // same depth after a failure.
      ste_LeaveAllSubRefs(*document_, true);
      view.CloseLevels();
      return false;
    }
    ste_EnterSubRef(*document_, subRef);
    view.OpenLevel(*box);
  }
  return true;
}

bool CZunText::enterLevelsAt(const StePoint& point) {
  if (document_->currentSubRef) return false;
  CDocumentView& view = EnsureView();
  SteSubRefPtr level;
  // Goes one level deeper on each pass until nothing nested lies under the point, so a table
  // inside a table is reached in two passes. Only the first pass sets nestedAnchor_, as later
  // offsets count in nested text.
  while (const auto box = view.NestedAt(point)) {
    if (!level) nestedAnchor_ = tmb_ByteToChar(*document_, ste_SubRefAnchorOffset(*document_, box->subRef));
    ste_EnterSubRef(*document_, box->subRef);
    view.OpenLevel(*box);
    level = box->subRef;
  }
  if (!level) return false;
  // The nested selection starts as an empty one at 0, and the pointer tracking that follows moves
  // it. The depth starts at 1, so the caller must leave once. The change count is noted to tell at
  // that point whether the text was edited.
  nested_ = NestedSelection{.level = level, .points = {pointAt(0, level), pointAt(0, level)}};
  nestedDepth_ = 1;
  nestedChanges_ = document_->changeCount;
  document_->selectionPoints = nested_->points;
  document_->selectionPairCount = 0;
  document_->selectionAnchor = 0;
  document_->cachedCaret[0] = document_->cachedCaret[1] = 0;
  return true;
}

// Swaps the nested selection into the document so that engine calls work on the nested text. Calls
// nest: a Draw inside a NestedScope raises the depth from 1 to 2 and brings it back to 1 without
// leaving. A call that returns true needs one leaveSelectionLevel; one that returns false needs
// none.
bool CZunText::enterSelectionLevel() {
  if (!document_) return false;
  if (nestedDepth_ > 0) {
    ++nestedDepth_;
    return true;
  }
  if (!nestedSelected()) return false;
  if (!enterLevels(nested_->level)) {
    nested_.reset();
    return false;
  }
  nestedDepth_ = 1;
  nestedChanges_ = document_->changeCount;
  document_->selectionPoints = nested_->points;
  document_->selectionPairCount = nested_->pairCount;
  document_->selectionAnchor = nested_->anchor;
  // The cached caret is cleared because offsets now count in another text.
  document_->cachedCaret[0] = document_->cachedCaret[1] = 0;
  return true;
}

// Only the call that brings the depth back to 0 leaves the nested text; a call at depth 0 does
// nothing.
void CZunText::leaveSelectionLevel() {
  if (nestedDepth_ == 0 || --nestedDepth_ > 0) return;
  SteDocument& document = *document_;
  // The selection is saved before the levels are left, because the same fields of the document are
  // then filled with the document's own selection.
  nested_->points = document.selectionPoints;
  nested_->pairCount = document.selectionPairCount;
  nested_->anchor = document.selectionAnchor;
  ste_LeaveAllSubRefs(document, true);
  CDocumentView& view = EnsureView();
  view.CloseLevels();
  const SteSubRefPtr outer = outermostOf(nested_->level);
  const int64_t anchor = ste_SubRefAnchorOffset(document, outer);
  // The document's selection becomes the one position that holds the table. nestedSelected
  // recognises the nested selection by exactly this, so the two must change together.
  document.selectionPoints = {pointAt(anchor, nullptr), pointAt(anchor + 1, nullptr)};
  document.selectionPairCount = 1;
  document.selectionAnchor = anchor;
  document.cachedCaret[0] = document.cachedCaret[1] = 0;
  // The row that holds the nested table is laid out again with what changed in it.
  if (document.changeCount != nestedChanges_) {
    size_t index = 0;
    ste_FindBlock(document, anchor, &index, false);
    view.paragraphChanged(static_cast<int64_t>(index), kParagraphChanged);
  }
}

namespace {

// Searches the nested texts of these blocks and, through itself, the texts nested in those; links
// in the blocks' own text do not count. Entries that are null or have no records are passed over.
bool linksIn(const SteBlockTable& blocks) {
  return std::ranges::any_of(blocks, [](const SteTextBlock& block) {
    return std::ranges::any_of(block.subRefs, [](const SteSubRefPtr& subRef) {
      if (!subRef || subRef->records.empty()) return false;
      const SteSubRef& content = subRef->active();
      // A list of links ends with a record that is none.
      return content.linkSources.size() > 1 || linksIn(content.blocks);
    });
  });
}

}  // namespace

// Answers only from the document's own level: while nested text is entered it returns false.
bool CZunText::HasNestedLinks() const {
  return document_ && !document_->currentSubRef && linksIn(document_->textBlocks);
}

// Gives the character position, in the document's own text, of the outermost table that is
// entered, as noted on entry. There is no value while no nested text is entered.
std::optional<int64_t> CZunText::EnteredAnchor() const {
  if (!document_ || !document_->currentSubRef) return std::nullopt;
  return nestedAnchor_;
}

// Enters the nested selection for the lifetime of the scope. A null text, one of another class, or
// one without a nested selection makes the scope do nothing. It keeps a plain pointer, so the text
// must outlive it.
CZunText::NestedScope::NestedScope(IZunText* text) : text_(dynamic_cast<CZunText*>(text)) {
  entered_ = text_ && text_->enterSelectionLevel();
}

CZunText::NestedScope::~NestedScope() {
  if (entered_) text_->leaveSelectionLevel();
}

// The positions count in the text that is entered at the time: inside a NestedScope they belong to
// the nested text, otherwise to the document.
ZunResult CZunText::GetSelection(int64_t& start, int64_t& end) {
  if (!document_) return kErrBadParam;
  ste_GetSelection(*document_, &start, &end);
  start = tmb_ByteToChar(*document_, start);
  end = tmb_ByteToChar(*document_, end);
  return kOk;
}

// A picture's two placeholder characters are one character to the selection and to edits, as to a click or an arrow:
// an end given between them goes out to the picture's edge, and an empty range there stands before it, so that typing
// or an edit there leaves the picture whole or takes it whole. The order the ends were given in is kept.
SteRange CZunText::wholeUnits(SteRange bytes) const {
  // The references let the two ends be widened in place, whichever way round they were given. For
  // a picture on bytes 10 to 12, the range 11 to 20 becomes 10 to 20, 5 to 11 becomes 5 to 12, and
  // an empty range at 11 becomes one at 10.
  int64_t& low = bytes.start <= bytes.end ? bytes.start : bytes.end;
  int64_t& high = bytes.start <= bytes.end ? bytes.end : bytes.start;
  const bool empty = low == high;
  if (const int64_t unit = ste_UnitAt(*document_, low).first; unit < low) low = unit;
  if (empty) {
    high = low;
  } else if (const auto [unit, unitEnd] = ste_UnitAt(*document_, high); unit < high) {
    high = unitEnd;
  }
  return bytes;
}

ZunResult CZunText::SetSelection(int64_t start, int64_t end) {
  if (!document_) return kErrBadParam;
  const TextRange range{start, end};
  // The result of toBytes can be used unchecked here, since neither the document nor the range is
  // null.
  const SteRange bytes = wholeUnits(*toBytes(&range));
  ste_SetSelection(*document_, bytes.start, bytes.end, 0, drawMode_);
  return kOk;
}

ZunResult CZunText::GetWholeCharacters(TextRange& range) {
  if (!document_) return kErrBadParam;
  const SteRange given = *toBytes(&range);
  // A range that holds no part of such a character is left as it is, also where it lies past the end.
  if (const SteRange bytes = wholeUnits(given); bytes.start != given.start || bytes.end != given.end)
    range = {tmb_ByteToChar(*document_, bytes.start), tmb_ByteToChar(*document_, bytes.end)};
  return kOk;
}

ZunResult CZunText::GetSelectionBytes(int64_t& start, int64_t& end) {
  if (!document_) return kErrBadParam;
  ste_GetSelection(*document_, &start, &end);
  return kOk;
}

ZunResult CZunText::SetSelectionBytes(int64_t start, int64_t end) {
  // Byte offsets are clamped to the text but not widened to whole pictures, unlike in
  // SetSelection.
  if (!document_) return kErrBadParam;
  ste_SetSelection(*document_, std::clamp<int64_t>(start, 0, document_->textLength),
                   std::clamp<int64_t>(end, 0, document_->textLength), 0, drawMode_ != kTextDrawNone ? 1 : 0);
  return kOk;
}

ZunResult CZunText::Cut(const TextRange* range, Ref<IZunText>& text) {
  text = nullptr;
  if (!document_ || !manager_) return kErrBadParam;
  SteDocPtr cut = ste_CutRange(*document_, toBytes(range), drawMode_);
  // Nothing cut is a success with a null text, so callers must check the text as well as the
  // result.
  if (!cut) return kOk;
  if (const ZunResult result = manager_->CreateText(kTextAttrCopiedText, text); failed(result)) return result;
  // The new text object is created with a document of its own, which the cut one replaces here.
  // The cast relies on the manager creating objects of this class.
  static_cast<CZunText*>(text.get())->AttachDocument(std::move(cut));
  scrollAfterEdit();
  return kOk;
}

ZunResult CZunText::Copy(const TextRange* range, Ref<IZunText>& text) {
  text = nullptr;
  if (!document_ || !manager_) return kErrBadParam;
  SteDocPtr copy = ste_CopyRange(*document_, toBytes(range));
  if (!copy) return kOk;
  if (const ZunResult result = manager_->CreateText(kTextAttrCopiedText, text); failed(result)) return result;
  static_cast<CZunText*>(text.get())->AttachDocument(std::move(copy));
  return kOk;
}

ZunResult CZunText::Paste(IZunText* source, int64_t position) {
  auto* other = dynamic_cast<CZunText*>(source);
  // A missing source, or one of another class, succeeds and pastes nothing.
  if (!document_ || !other || !other->document_) return kOk;
  bool textOnly = false;
  // It is the source's view flag, not this object's, that decides whether only plain text is
  // pasted.
  other->GetViewFlag(textOnly);
  const int64_t at = insertionByte(position);
  ste_PasteDocument(*document_, *other->document_, at, textOnly, drawMode_, false);
  scrollAfterEdit();
  return kOk;
}

ZunResult CZunText::DeleteRange(const TextRange* range) {
  if (!document_) return kErrBadParam;
  ste_DeleteRange(*document_, toBytes(range), drawMode_);
  // Without drawing, the scroll position may now lie past the shortened text, so the next Draw has
  // to clamp it first.
  if (drawMode_ == kTextDrawNone) layoutPending_ = true;
  return kOk;
}

ZunResult CZunText::DeleteRangeBytes(const TextRange* range) {
  if (!document_) return kErrBadParam;
  SteRange bytes;
  if (range) {
    bytes = {std::clamp<int64_t>(range->start, 0, document_->textLength),
             std::clamp<int64_t>(range->end, 0, document_->textLength)};
  }
  // A null range is handed on as null and not as the empty range in bytes, which would mean
  // something else to the engine.
  ste_DeleteRange(*document_, range ? &bytes : nullptr, drawMode_);
  if (drawMode_ == kTextDrawNone) layoutPending_ = true;
  return kOk;
}

ZunResult CZunText::LocToCharPos(const StePoint& point, int32_t flags, int64_t& position) {
  position = 0;
  if (!document_ || document_->textLength == 0) return kOk;
  position = EnsureView().hitTest(point, flags != 0);
  return kOk;
}

ZunResult CZunText::CharPosToLoc(int64_t position, int32_t flags, int32_t, SteRect& rect) {
  rect = {};
  if (!document_) return kErrBadParam;
  CDocumentView& view = EnsureView();
  const int64_t end = TextEnd();
  // Positions outside the text give the place of its end: with 40 characters, both -1 and 50 give
  // the place of 40. Here -1 does not mean the selection.
  if (position > end || position == kSteEndIndex || position < 0) position = end;
  view.charRect(position, flags != 0, 0, rect);
  return kOk;
}

ZunResult CZunText::GetTextExtent(int64_t& width, int64_t& height) {
  width = height = 0;
  if (!document_) return kOk;
  EnsureView().GetSize(width, height);
  return kOk;
}

ZunResult CZunText::GetBoxBottom(int64_t& bottom) {
  bottom = document_ ? EnsureView().boxBottom() : 0;
  return kOk;
}

ZunResult CZunText::GetByteLength(int64_t& length) {
  length = document_ ? document_->textLength : 0;
  return kOk;
}

ZunResult CZunText::GetCharLength(int64_t& length) {
  length = TextEnd();
  return kOk;
}

ZunResult CZunText::InsertText(std::string_view bytes, int64_t position, int32_t mode) {
  if (!document_) return kErrBadParam;
  const int64_t at = insertionByte(position);
  const int16_t changed = ste_InsertText(*document_, bytes.data(), static_cast<int64_t>(bytes.size()), at,
                                         static_cast<int16_t>(mode), 0, drawMode_);
  // Text put in at the selection, as an input method gives it, is typing: in a box that grows with unwrapped lines
  // the text goes sideways to keep the caret in view, as after a key.
  const bool typed = at == -1 && (document_->attributes & kTextAttrNoWordWrap);
  // A negative result from the engine means there is no insertion to follow, so the view stays
  // where it is.
  if (changed >= 0 && (fixedBox_ || typed) && drawMode_ != kTextDrawNone) scrollAfterEdit();
  return kOk;
}

ZunResult CZunText::InsertTextBytes(std::string_view bytes, int64_t position, int32_t mode) {
  if (!document_) return kErrBadParam;
  // -1 is the selection; other negatives are the start.
  const int64_t at = position == -1 ? -1 : std::clamp<int64_t>(position, 0, document_->textLength);
  ste_InsertText(*document_, bytes.data(), static_cast<int64_t>(bytes.size()), at, static_cast<int16_t>(mode), 0,
                 drawMode_);
  if (fixedBox_ && drawMode_ != kTextDrawNone) scrollAfterEdit();
  return kOk;
}

// Replaces the whole text by deleting and inserting instead of making a new document, so the
// document and its hooks stay.
ZunResult CZunText::SetText(std::string_view bytes) {
  if (!document_) return kErrBadParam;
  if (bytes.empty()) DropView();
  {
    // The hold is lifted just for the deletion; the inner block ends the scope of this object
    // before the new text goes in.
    const HoldReleased released(*this);
    // This range is in bytes, which is why the byte variant of the deletion is called.
    const TextRange all{0, document_->textLength};
    DeleteRangeBytes(&all);
  }
  // Dropped again so that the insertion does not work on a layout of the text just deleted.
  DropView();
  if (!bytes.empty()) InsertTextBytes(bytes, -1, kInsertRaw);
  return kOk;
}

// Copies a byte range into a newly allocated handle. An empty or reversed range, or a host without
// handles, succeeds with a null handle.
ZunResult CZunText::CopyText(int64_t start, int64_t end, Ref<MemHandle>& handle) {
  handle = nullptr;
  if (!document_) return kErrBadParam;
  start = std::clamp<int64_t>(start, 0, document_->textLength);
  end = std::clamp<int64_t>(end, 0, document_->textLength);
  if (end <= start) return kOk;
  const Ref<IZunHandle> handles = query<IZunHandle>(callback());
  if (!handles) return kOk;
  // One byte more than the range, for the closing zero.
  handle = handles->Alloc(static_cast<size_t>(end - start + 1));
  if (!handle) return kErrOutOfMemory;
  uint8_t* bytes = handles->Lock(handle.get());
  size_t copied = 0;
  for (int64_t at = start; at < end;) {
    const std::string_view piece = ste_GetTextPointer(*document_, at);
    if (piece.empty()) break;
    const auto take = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(piece.size()), end - at));
    std::copy_n(piece.data(), take, bytes + copied);
    copied += take;
    at += static_cast<int64_t>(take);
  }
  // The zero goes after the bytes really copied, which are fewer than the range asked for if the
  // engine ran out of text early.
  bytes[copied] = 0;
  return kOk;
}

ZunResult CZunText::CopyCharRange(int64_t start, int64_t end, Ref<MemHandle>& handle) {
  handle = nullptr;
  if (!document_) return kErrBadParam;
  const TextRange range{start, end};
  const SteRange* bytes = toBytes(&range);
  return CopyText(bytes->start, bytes->end, handle);
}

ZunResult CZunText::GetBackColor(TextRgb& rgb) {
  rgb = {255, 255, 255};
  if (!document_) return kOk;
  const SteColor color = ste_GetBackColor(*document_);
  // The engine's colour channels have 16 bits and the caller's 8, so the high byte is kept: 0xFFFF
  // becomes 255 and 0x80FF becomes 128.
  rgb = {static_cast<uint8_t>(color.red >> 8), static_cast<uint8_t>(color.green >> 8),
         static_cast<uint8_t>(color.blue >> 8)};
  return kOk;
}

ZunResult CZunText::SetBackColor(const TextRgb& rgb) {
  if (!document_) return kErrBadParam;
  const SteColor color = SteColor::fromBytes(rgb[0], rgb[1], rgb[2]);
  if (color == ste_GetBackColor(*document_)) return kOk;
  ste_SetBackColor(*document_, color);
  return kOk;
}

void CZunText::showOffset(int64_t offset) {
  EnsureView();
  ste_ScrollToOffset(*document_, tmb_CharToByte(*document_, offset), 0, 0, drawMode_, false);
}

ZunResult CZunText::ScrollToSelection() {
  if (!document_) return kErrBadParam;
  EnsureView();
  ste_ScrollToOffset(*document_, -1, 0, 0, drawMode_, false);
  return kOk;
}

ZunResult CZunText::GetScrollValues(int64_t& h, int64_t& v, int64_t& maxH, int64_t& maxV) {
  h = v = maxH = maxV = 0;
  if (!document_) return kErrBadParam;
  EnsureView();
  ste_GetScrollRange(*document_, &h, &v, &maxH, &maxV);
  return kOk;
}

ZunResult CZunText::ScrollTo(int64_t h, int64_t v, bool) {
  if (!document_) return kErrBadParam;
  EnsureView();
  ste_ScrollToPosition(*document_, h, v, drawMode_);
  return kOk;
}

ZunResult CZunText::ScrollBy(int16_t hUnits, int16_t vUnits) {
  if (!document_) return kErrBadParam;
  EnsureView();
  ste_ScrollByUnits(*document_, hUnits, vUnits, drawMode_);
  return kOk;
}

ZunResult CZunText::ClampScroll() {
  if (!document_) return kErrBadParam;
  EnsureView();
  ste_ClampScroll(*document_, drawMode_, false);
  // The wait ends here, so that Draw does not clamp again until another change of width or an
  // undrawn deletion.
  layoutPending_ = false;
  return kOk;
}

ZunResult CZunText::NewUndo(int16_t verb, IZunUnknown* source, Ref<IZunTextUndo>& undo) {
  undo = nullptr;
  if (!document_) return kErrBadParam;
  SteUndoArgument argument;
  if (verb == kUndoTyping || verb == kUndoBackspace || verb == kUndoForwardDelete) {
    // The record moves out of the previous undo object into the new one. The previous object is
    // left empty, and PerformUndo refuses it from then on.
    if (auto* previous = dynamic_cast<CZunTextUndo*>(source)) argument.typing = previous->TakeRecord();
  } else if (verb == kUndoPaste) {
    if (auto* text = dynamic_cast<CZunText*>(source)) argument.pasted = text->document();
  } else if (verb == kUndoInsertLength) {
    // The engine takes the byte length of what is about to be inserted at the selection: that of the text
    // object given as the source.
    if (auto* text = dynamic_cast<CZunText*>(source); text && text->document())
      argument.length = text->document()->textLength;
  }
  SteUndoPtr record = ste_PrepareUndo(*document_, verb, std::move(argument));
  // The engine may have nothing to record; that is a success with a null undo.
  if (!record) return kOk;
  undo = makeRef<CZunTextUndo>(callback(), std::move(record));
  return kOk;
}

// Performs the record on the text it was made in and wraps the engine's opposite record as the
// redo. An undo object of another class, or one whose record was taken, is refused. The redo is
// null if the engine gives no opposite record.
ZunResult CZunText::PerformUndo(IZunTextUndo* undo, int16_t, Ref<IZunTextUndo>& redo) {
  redo = nullptr;
  auto* record = dynamic_cast<CZunTextUndo*>(undo);
  if (!document_ || !record || !record->record()) return kErrBadParam;
  // A record of an edit in nested text is undone in that text, which the selection is then in.
  const SteSubRefPtr level = record->record()->undoSubRef;
  bool entered = false;
  if (level) {
    // While some other nested text is entered, switching levels would break the count of the
    // caller that entered it.
    if (nestedDepth_ > 0 && nested_->level != level) return kErrBadParam;
    if (!nestedSelected() || nested_->level != level) {
      nested_ = NestedSelection{.level = level, .points = {pointAt(0, level), pointAt(0, level)}};
      const SteSubRefPtr outer = outermostOf(level);
      const int64_t anchor = ste_SubRefAnchorOffset(*document_, outer);
      // The table may have left the document since the record was made. The anchor is used only if
      // that very table still stands there; otherwise the call is refused before the document's
      // selection is touched.
      if (ste_SubRefAt(*document_, anchor) != outer) {
        nested_.reset();
        return kErrBadParam;
      }
      // Selecting the table's one position makes nestedSelected accept the level, so
      // enterSelectionLevel below can go into it.
      document_->selectionPoints = {pointAt(anchor, nullptr), pointAt(anchor + 1, nullptr)};
      document_->selectionPairCount = 1;
    }
    entered = enterSelectionLevel();
    if (!entered) return kErrBadParam;
  }
  int64_t start = 0, end = 0;
  ste_GetSelection(*document_, &start, &end);
  // The old highlight is marked for redrawing first, since afterwards these offsets may fall on
  // other text.
  if (start != end) ste_InvalidateRange(*document_, std::min(start, end), std::max(start, end));
  SteUndoPtr opposite = ste_PerformUndo(*document_, *record->mutableRecord(), true, drawMode_, viewFlag_);
  // Left before scrolling and notifying, so that those work with the document's own text.
  if (entered) leaveSelectionLevel();
  // Lines that are not wrapped may leave the caret past the box's edge, where the typing that is undone or put back
  // was: the text goes sideways to keep it in view, as after typing.
  if (document_->attributes & kTextAttrNoWordWrap) scrollAfterEdit();
  if (drawMode_ != kTextDrawNone && client_) {
    ste_ClampScroll(*document_, drawMode_, false);
    NotifyScroll();
  }
  if (opposite) redo = makeRef<CZunTextUndo>(callback(), std::move(opposite));
  return kOk;
}

ZunResult CZunText::GetWordBounds(int64_t offset, int64_t& start, int64_t& end) {
  if (!document_) return kErrBadParam;
  const int64_t byte = tmb_CharToByte(*document_, std::clamp<int64_t>(offset, 0, TextEnd()));
  // The engine works in bytes, so the position is converted on the way in and both bounds on the
  // way out.
  ste_FindWord(*document_, byte, start, end, false, false);
  start = tmb_ByteToChar(*document_, start);
  end = tmb_ByteToChar(*document_, end);
  return kOk;
}

ZunResult CZunText::GetWordBoundsBytes(int64_t byteOffset, int64_t& start, int64_t& end) {
  if (!document_) return kErrBadParam;
  ste_FindWord(*document_, std::clamp<int64_t>(byteOffset, 0, document_->textLength), start, end, false, false);
  return kOk;
}

ZunResult CZunText::GetLineBounds(int64_t offset, int64_t& start, int64_t& end) {
  start = end = 0;
  if (!document_) return kErrBadParam;
  CDocumentView& view = EnsureView();
  view.lineBounds(view.lineOf(std::clamp<int64_t>(offset, 0, TextEnd()), true), start, end);
  return kOk;
}

ZunResult CZunText::GetParagraphBounds(int64_t offset, int64_t& start, int64_t& end) {
  if (!document_) return kErrBadParam;
  const int64_t byte = tmb_CharToByte(*document_, std::clamp<int64_t>(offset, 0, TextEnd()));
  ste_GetParagraphBounds(*document_, byte, &start, &end);
  return kOk;
}

// Starts afresh with an empty document. The new one is made before the old is released, so a
// failure leaves the old document in place. Settings kept in this object, such as kerning, carry
// over, because EnsureView gives them to the new view.
ZunResult CZunText::ResetDocument() {
  if (!globals_) return kErrBadParam;
  SteDocPtr document = NewDocument();
  if (!document) return kErrOutOfMemory;
  ste_SetLinkCallbacks(*document, &tmb_HyperlinkCallback, nullptr);
  AttachDocument(std::move(document));
  return kOk;
}

ZunResult CZunText::GetCharBlock(int64_t offset, std::string_view& bytes) {
  bytes = {};
  if (!document_) return kErrBadParam;
  // The result points into the engine's own storage and may end before the text does. It must be
  // used before the text changes, and a reader of more text asks again from where the piece ended.
  bytes = ste_GetTextPointer(*document_, tmb_CharToByte(*document_, std::clamp<int64_t>(offset, 0, TextEnd())));
  return kOk;
}

ZunResult CZunText::GetTextBlock(int64_t byteOffset, std::string_view& bytes) {
  bytes = {};
  if (!document_) return kErrBadParam;
  bytes = ste_GetTextPointer(*document_, std::clamp<int64_t>(byteOffset, 0, document_->textLength));
  return kOk;
}

ZunResult CZunText::DrawInRect(GfxPort* port, int64_t& offset, SteRect& rect) {
  if (!document_) return kErrBadParam;
  // The lines from the one that holds the offset fill the rectangle; the first line that does not fit is where
  // the next rectangle begins, and 0 says that the text ended in this one.
  CDocumentView& view = EnsureView();
  const int64_t lines = view.lineCount();
  const int64_t first = view.lineOf(std::clamp<int64_t>(offset, 0, TextEnd()), true);
  SteRect top;
  view.lineRect(first, true, top);
  offset = 0;
  int64_t used = 0;
  // With a height of 30 and lines that end 12, 24 and 36 below the top, two lines fit: used
  // becomes 24 and offset the start of the third line.
  for (int64_t line = first; line <= lines; ++line) {
    SteRect r;
    view.lineRect(line, true, r);
    if (r.bottom - top.top > rect.height()) {
      int64_t start = 0, end = 0;
      view.lineBounds(line, start, end);
      offset = start;
      break;
    }
    used = r.bottom - top.top;
  }
  // The rectangle as given is kept for drawing, because the caller's copy may be shortened on the
  // next line.
  const SteRect into = rect;
  // Only the rectangle in which the text ends is shortened to the lines it holds; one followed by
  // more text keeps its full height.
  if (offset == 0) rect.bottom = std::min(rect.bottom, rect.top + used);
  // Without a port the call only measures, and offset and rect are already set by then.
  if (!port || !port->pixmap()) return kOk;

  // Only the lines that fit are drawn: the bitmap ends at the bottom of the last of them.
  const int width = static_cast<int>(std::clamp<int64_t>(into.width(), 0, kSteCoordinateLimit));
  const int height = static_cast<int>(std::clamp<int64_t>(std::min(used, into.height()), 0, kSteCoordinateLimit));
  if (width == 0 || height == 0) return kOk;
  SteRect page, viewRect;
  ste_GetViewRects(*document_, &page, &viewRect);
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  const TextBitmap target{reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 4, 1.0};
  TextRgb back{255, 255, 255};
  GetBackColor(back);
  // The drawing starts at the top of the first line whatever the scroll position, and the empty
  // range 0 to 0 leaves out the selection.
  view.Draw(target, StePoint{top.top - page.top, 0}, uint32_t{back[0]} << 16 | uint32_t{back[1]} << 8 | back[2],
            !transparent_, 0, 0, kHighlightColor);
  const Surface image{reinterpret_cast<uint8_t*>(pixels.data()), width * 4, width, height, 32, true, nullptr};
  const GfxRect to{static_cast<int32_t>(into.left), static_cast<int32_t>(into.top),
                   static_cast<int32_t>(into.left) + width, static_cast<int32_t>(into.top) + height};
  port->context().drawImage(image, GfxRect{0, 0, width, height}, to);
  return kOk;
}

ZunResult CZunText::GetAttributeBit30(bool& flag) {
  flag = document_ && (document_->attributes & kTextAttrBit30) != 0;
  return kOk;
}

ZunResult CZunText::SetAttributeBit30(bool flag) {
  if (!document_) return kErrBadParam;
  if (flag) {
    document_->attributes |= kTextAttrBit30;
    creationFlags_ |= kTextAttrBit30;
  } else {
    document_->attributes &= ~(kTextAttrBit30 | 0x2);
  }
  return kOk;
}

ZunResult CZunText::GetRenderSettings(TextRenderSettings* settings) {
  if (!settings) return kErrBadParam;
  *settings = renderSettings_;
  return kOk;
}

ZunResult CZunText::SetRenderSettings(const TextRenderSettings* settings) {
  if (!settings) return kErrBadParam;
  renderSettings_ = *settings;
  return kOk;
}

ZunResult CZunText::SetDrawHook(const std::array<uint8_t, 16>* value, TextDrawHook hook, void* data) {
  drawHook_ = hook;
  drawHookData_ = data;
  // A null value is stored as sixteen zero bytes.
  drawHookValue_ = value ? *value : std::array<uint8_t, 16>{};
  return kOk;
}

ZunResult CZunText::SetViewFlag(bool flag) {
  viewFlag_ = flag;
  return kOk;
}

ZunResult CZunText::GetViewFlag(bool& flag) {
  flag = viewFlag_;
  return kOk;
}

ZunResult CZunText::CharToByteOffset(int64_t offset, int64_t* byteOffset) {
  if (byteOffset && document_) *byteOffset = tmb_CharToByte(*document_, offset);
  return kOk;
}

ZunResult CZunText::ByteToCharOffset(int64_t byteOffset, int64_t* offset) {
  if (offset && document_) *offset = tmb_ByteToChar(*document_, byteOffset);
  return kOk;
}

ZunResult CZunText::SetHoldFlag(bool flag) {
  holdFlag_ = flag;
  // A living view has to be told here, as EnsureView passes the flag only when it makes a view.
  if (view_) view_->SetHeld(flag);
  return kOk;
}

ZunResult CZunText::GetHoldFlag(bool& flag) {
  flag = holdFlag_;
  return kOk;
}

ZunResult CZunText::SetBlockSize(int64_t bytes) {
  if (document_ && bytes >= kBlockSizeMin && bytes <= kBlockSizeMax) document_->blockSizeLimit = bytes;
  return kOk;
}

// Finds the word in a text that is not this object's, by putting it into a scratch document that
// goes away on return. The object's own document, selection and view are not touched. The offset
// and the bounds are bytes of the given text.
ZunResult CZunText::GetWordBoundsInHandle(int64_t byteOffset, int64_t& start, int64_t& end, std::string_view text) {
  start = end = 0;
  if (!globals_) return kErrBadParam;
  const SteDocPtr scratch = NewDocument();
  if (!scratch) return kErrOutOfMemory;
  ste_InsertText(*scratch, text.data(), static_cast<int64_t>(text.size()), 0, kInsertRaw, 0, 0);
  ste_FindWord(*scratch, std::clamp<int64_t>(byteOffset, 0, scratch->textLength), start, end, false, false);
  return kOk;
}

}  // namespace ruvi
