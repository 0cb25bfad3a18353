/*
 * Creates, clones, configures and disposes styled-text documents. A new document starts with
 * default tables, one text block, and runs and link lists that each end in a closing entry;
 * lookups elsewhere count on that shape. Both ways of disposal go through one routine, which tells
 * hooks and table entries while the document is still whole and frees memory last. The setters
 * store a value, then mark text or device as changed, so that later layout and drawing take
 * notice. Whether the device belongs to the document or to the globals is kept in one attribute
 * bit, which creation, replacement and disposal must keep in step.
 */
#include "styledtext/document/document.h"

#include <algorithm>

#include "styledtext/editing/delete_text.h"
#include "styledtext/engine/globals.h"
#include "styledtext/layout/invalidation.h"
#include "styledtext/memory/error_frame.h"
#include "styledtext/positions/position_cache.h"
#include "styledtext/redisplay/redisplay.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/selection/selection.h"
#include "styledtext/subrefs/sub_ref.h"

namespace ruvi {

namespace {

// The reason a table entry is told it leaves its table with its document.
constexpr int kReasonDisposed = 11;
// The reason a record is told it entered a new document's table.
constexpr int kReasonNewDocument = 14;

void tellLifecycle(SteGlobals& globals, void* target, int verb) {
  if (globals.lifecycleHook) globals.lifecycleHook(target, verb);
}

// The steps that every disposal shares; `full` is the disposal of a document its host made.
void dispose(SteDocument* document, bool full) {
  // Null is accepted, and nobody is told of it.
  if (!document) return;
  SteGlobals& globals = *document->globals;
  tellLifecycle(globals, document, kLifecycleDocumentGoes);
  if (full) ste_LeaveAllSubRefs(*document, true);
  // The styles of the runs, then the table entries, learn that the document goes.
  const bool tablesMade = !document->styleTable.empty() && !document->paragraphTable.empty() &&
                          !document->styleRuns.empty() && !document->paragraphRuns.empty();
  // A document whose creation failed partway may lack tables or runs, so the broadcast over its
  // text waits until all four lists and a block exist.
  if (!document->textBlocks.empty() && tablesMade) {
    ste_BroadcastStyles(*document, nullptr, kReasonDisposed, 0, document->textLength, 1, 0, 0, 0);
  }
  // A full disposal goes by the host's quiet option alone; the lesser one ignores that option and
  // asks only whether the tables were made.
  if (full ? !(document->optionFlags & kOptionQuietTables) : tablesMade) {
    ste_NotifyTables(*document, globals, kReasonDisposed);
  }
  // Ownership is released first, so that the pointer member does not dispose the linked document a
  // second time when this one is deleted. The linked document goes fully even when this disposal
  // is the lesser one.
  if (document->linkedDocument) dispose(document->linkedDocument.release(), true);
  document->copiedRanges.clear();
  if (full) ste_DisposeSubRefsOfBlocks(document->textBlocks);
  // A default device is a copy of the globals' own and stays alive for other documents. The keep
  // option counts only in a full disposal.
  if (!(document->attributes & kDocDefaultDevice) && !(full && (document->optionFlags & kOptionKeepDeviceStack))) {
    ste_DisposeDevice(globals, document->device);
  }
  // Reads the owner id from the document, so it has to come before the delete.
  ste_DisposeOwnerRefs(*globals.memGlobals, document->ownerId);
  delete document;
}

// Offsets outside the text count as visible, so a caret at 0, which asks about -1, needs no check
// of its own.
bool hiddenAt(SteDocument& document, int64_t offset) {
  return offset >= 0 && offset < document.textLength &&
         ste_StyleAtOffset(document, offset).attributes[kAttrHidden] != 0;
}

// Selection points that now lie in hidden text move past it; ranges that became empty go.
void leaveHiddenText(SteDocument& document) {
  auto& points = document.selectionPoints;
  const bool caretOnly = document.selectionPairCount == 0;
  const size_t used = caretOnly ? std::min<size_t>(1, points.size()) : 2 * document.selectionPairCount;
  for (size_t i = 0; i < used && i < points.size(); ++i) {
    SteSelectionPoint& point = points[i];
    // A caret is judged by the character before it, a range's point by the character after it.
    const auto inHidden = [&] { return hiddenAt(document, caretOnly ? point.offset - 1 : point.offset); };
    while (point.offset < document.textLength && inHidden()) {
      const size_t run = ste_StyleRunAt(document, caretOnly ? point.offset - 1 : point.offset);
      // Jumps to the end of the hidden run, and for a caret one byte further. With hidden text
      // from 5 to 9, a range point at 7 goes to 9; a caret at 7 tests 6 and goes to 10, where it
      // tests 9. Each pass moves forward, so adjoining hidden runs are crossed in turn and the
      // text's end stops the loop.
      point.offset = std::min(document.styleRuns[run + 1].start(), document.textLength) + (caretOnly ? 1 : 0);
      point.offset = std::min(point.offset, document.textLength);
      point.state |= kPointNeedsRedraw;
    }
  }
  if (caretOnly && points.size() >= 2) points[1] = points[0];
  size_t index = 0;
  while (const int remove = ste_RemoveEmptyRange(document, index)) {
    if (remove == 2) {
      points.erase(points.begin() + static_cast<ptrdiff_t>(index), points.begin() + static_cast<ptrdiff_t>(index) + 2);
    } else {
      // Any other nonzero result collapses the selection to a caret, held as two equal points. It
      // is copied out first because assign overwrites the element it came from.
      const SteSelectionPoint caret = points[index];
      points.assign(2, caret);
      break;
    }
  }
}

}  // namespace

SteDocument::SteDocument() = default;
// Frees the members only. Hooks, device and owner references are dealt with in dispose, so a
// document should go through the disposal functions and not a plain delete.
SteDocument::~SteDocument() = default;

SteMemGlobals& ste_DocMemGlobals(SteDocument& document) { return *document.globals->memGlobals; }

SteShape ste_DuplicateOrEmptyShape(SteGlobals&, const SteShape* shape) {
  return shape ? *shape : ste_NewShape(nullptr);
}

SteDocPtr ste_NewDocument(SteGlobals& globals, int64_t device, const SteShape* visible, const SteShape* page,
                          const SteShape* exclusion, uint64_t attributes) {
  SteMemGlobals& memory = *globals.memGlobals;
  // Held as a plain pointer until it is complete: an owning SteDocPtr would run the full disposal
  // on failure, where the lesser one is wanted.
  auto* const document = new SteDocument;
  SteDocument& doc = *document;
  const int16_t code = ste_WithFrame(memory, [&] {
    // The document gets an owner id of its own, under which dispose later releases its references.
    // With the counter at 7 it becomes 8, and the step near the end moves the current id on to 9.
    memory.currentOwnerId = ++memory.idCounter;
    doc.ownerId = memory.currentOwnerId;
    doc.globals = &globals;
    // The caller cannot claim the default device; only the device argument decides this bit, since
    // dispose relies on it.
    doc.attributes = attributes & ~static_cast<uint64_t>(kDocDefaultDevice);
    if (doc.attributes & kDocBoth12) doc.attributes |= kDocAttr1 | kDocAttr2;
    doc.backColor = globals.defaultBackColor;
    doc.hooks = globals.docHooks;
    if (device == -1) {
      doc.device = globals.defaultDevice;
      doc.attributes |= kDocDefaultDevice;
    } else if (device != 0) {
      ste_InitDevice(globals, device, 0, doc.device);
    }
    doc.resolution = doc.device.resolution;
    doc.drawView = doc.view;

    doc.selectionPoints.resize(2);
    doc.savedSelection.resize(2);
    doc.visibleShape = ste_DuplicateOrEmptyShape(globals, visible);
    doc.pageShape = ste_DuplicateOrEmptyShape(globals, page);
    doc.exclusionShape = ste_DuplicateOrEmptyShape(globals, exclusion);
    doc.visibleBounds = doc.visibleShape.bounds().topLeft();
    doc.textBlocks.resize(1);
    doc.textBlocks[0].lines = ste_InitialLines();

    doc.fontTable.push_back(globals.defaultFont);
    doc.styleTable.push_back(globals.defaultStyle);
    if (doc.hooks.FontInitHook) doc.hooks.FontInitHook(doc, doc.fontTable[0]);
    SteStyleRecord& style = doc.styleTable[0];
    if (style.hooks && style.hooks->init) style.hooks->init(doc, style, doc.fontTable[0]);
    if (style.hooks && style.hooks->enteredTable) style.hooks->enteredTable(nullptr, doc, kReasonNewDocument, style);
    // Set after the hooks have run, so it replaces whatever count the copied default record
    // carried.
    style.useCount = 2;
    doc.paragraphTable.push_back(globals.defaultParagraph);
    SteParagraphRecord& paragraph = doc.paragraphTable[0];
    if (paragraph.paraHooks && paragraph.paraHooks->slot4) paragraph.paraHooks->slot4(doc);
    paragraph.useCount = 2;

    // The closing run gives even the last real run a successor, which leaveHiddenText reads to
    // find where a run ends.
    doc.styleRuns = {{0, 0}, {kSteClosingRunGap, 0}};
    doc.paragraphRuns = {{0, 0}, {kSteClosingRunGap, 0}};
    SteLinkRecord closing;
    closing.start = closing.end = kSteLinkEndBeyond;
    doc.linkSources = {closing};
    doc.linkTargets = {closing};

    ste_SyncLayoutOrigin(doc);
    memory.currentOwnerId = ++memory.idCounter;
    doc.pageInfo.setFlags(kPageDefault);
    doc.blockSizeLimit = globals.blockSizeLimit;
  });
  if (code != kSteOk) {
    ste_DisposeLinkedDocument(document);
    return nullptr;
  }
  tellLifecycle(globals, document, kLifecycleDocumentMade);
  return SteDocPtr(document);
}

SteDocPtr ste_NewDefaultDocument(SteGlobals& globals) {
  return ste_NewDocument(globals, -1, nullptr, nullptr, nullptr, 0);
}

// Makes an empty document with the same shapes, attributes, page information and state flags.
// Text, tables and selection are not carried over, and the hooks and device come from the globals.
SteDocPtr ste_CloneDocumentShell(SteDocument& document) {
  SteDocPtr shell = ste_NewDocument(*document.globals, -1, &document.visibleShape, &document.pageShape,
                                    &document.exclusionShape, document.attributes & ~kDocDefaultDevice);
  if (!shell) {
    ste_RaiseError(ste_DocMemGlobals(document), kSteOutOfMemory, nullptr);
    return nullptr;
  }
  // Copied directly and not through ste_SetPageInfo, so nothing is invalidated or redrawn.
  shell->pageInfo = document.pageInfo;
  shell->stateFlags = document.stateFlags;
  return shell;
}

void ste_DisposeDocument(SteDocument* document) { dispose(document, true); }
void ste_DisposeLinkedDocument(SteDocument* document) { dispose(document, false); }

SteGlobals& ste_GetGlobals(SteDocument& document) { return *document.globals; }
int64_t ste_GetTextLength(const SteDocument& document) { return document.textLength; }
uint64_t ste_GetDocAttributes(const SteDocument& document) { return document.attributes; }
void ste_SetRefCon(SteDocument& document, int64_t value) { document.refCon = value; }

int64_t ste_GetChangeCount(const SteDocument& document) { return document.changeCount; }
void ste_SetChangeCount(SteDocument& document, int64_t value) { document.changeCount = value; }

// Replaces the whole attribute word, so a caller passes every bit it wants kept, starting from
// ste_GetDocAttributes. Returns whether any bit changed.
bool ste_SetDocAttributes(SteDocument& document, uint64_t attributes) {
  // Expanded before the comparison, so that the implied bits count as changes too.
  if (attributes & kDocBoth12) attributes |= kDocAttr1 | kDocAttr2;
  const uint64_t old = document.attributes;
  document.attributes = attributes;
  if (attributes & kDocResetScroll) document.scroll.position = {};
  const uint64_t changed = old ^ attributes;
  if (changed & (kDocAttr1 | kDocHideHidden)) {
    ste_InvalidateRange(document, 0, document.textLength);
    ++document.changeCount;
  }
  if (changed & kDocHideHidden) {
    // Cached positions were worked out with the other visibility and must go before the selection
    // is moved.
    ste_DropDocumentPositions(document);
    // Only hiding can leave a point inside invisible text; showing it again moves nothing.
    if (attributes & kDocHideHidden) leaveHiddenText(document);
    if (document.selectionPairCount == 0) ste_DeriveInsertionStyle(document);
  }
  return changed != 0;
}

void ste_GetPageInfo(const SteDocument& document, StePageInfo& info) { info = document.pageInfo; }

void ste_SetPageInfo(SteDocument& document, const StePageInfo& info, bool invalidate, int16_t drawMode) {
  // A reference to the stored value, so the comparison has to be finished before the new
  // information is assigned.
  const StePageInfo& old = document.pageInfo;
  const bool differs = old.flags() != info.flags() || old.rect(kPagePaperAt) != info.rect(kPagePaperAt) ||
                       old.rect(kPageMarginsAt) != info.rect(kPageMarginsAt);
  if (differs) document.device.changeFlags |= kDevicePageInfo;
  if (invalidate) {
    ste_InvalidateRange(document, 0, document.textLength);
    if (differs) document.attributes |= kDocPageInfoChanged;
  }
  document.pageInfo = info;
  int64_t flags = info.flags();
  // The stored flags are completed from the given ones: repeating implies keeping the first line,
  // and without that flag the default one is added. ste_GetPageInfo may therefore return more
  // flags than were set.
  if (flags & kPageRepeats) flags |= kPageEmptyKeepsFirstLine;
  if (!(flags & kPageEmptyKeepsFirstLine)) flags |= kPageDefault;
  document.pageInfo.setFlags(flags);
  if (drawMode != kDrawNone) {
    ste_RedrawDocument(document, nullptr, -1, nullptr, nullptr, nullptr, ste_EditDrawMode(drawMode), true);
  }
}

void ste_GetDevice(const SteDocument& document, SteDevice& device) { device = document.device; }

// The document takes the device over: with the default bit cleared, a later replacement or
// disposal will dispose it.
void ste_SetDevice(SteDocument& document, const SteDevice& device) {
  if (!(document.attributes & kDocDefaultDevice)) ste_DisposeDevice(*document.globals, document.device);
  document.device = device;
  document.attributes &= ~static_cast<uint64_t>(kDocDefaultDevice);
  document.view.scale = document.savedScale;
  document.drawView = document.view;
  // Added after the copy, which would otherwise overwrite it with the given device's own flags.
  document.device.changeFlags |= kDeviceReplaced;
}

}  // namespace ruvi
