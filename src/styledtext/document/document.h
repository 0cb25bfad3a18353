// The styled-text document: its text in blocks, the style, paragraph-format and font tables with their runs,
// hyperlinks, named styles, floating objects, the selection, its shapes, drawing device and page information, and
// the table of document hooks through which the engine asks its host for platform work or tells it of events.
// Offsets are byte offsets into the UTF-8 text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "styledtext/blocks/block_list.h"
#include "styledtext/document/page_info.h"
#include "styledtext/geometry/shape.h"
#include "styledtext/links/link_record.h"
#include "styledtext/memory/mem_ref.h"
#include "styledtext/records/font_record.h"
#include "styledtext/records/named_style.h"
#include "styledtext/records/paragraph_record.h"
#include "styledtext/records/style_record.h"
#include "styledtext/runs/run_list.h"
#include "styledtext/scrolling/scroll_state.h"
#include "styledtext/selection/selection_point.h"

namespace ruvi {

struct SteGlobals;
struct SteDocument;
struct SteStyleWalker;
struct SteFloatingObject;
struct SteSharedImage;
struct SteUndoRecord;
struct SteInsertStream;
class SteTextView;

void ste_DisposeDocument(SteDocument* document);
struct SteDocumentDisposer {
  void operator()(SteDocument* document) const { ste_DisposeDocument(document); }
};
// A document is owned through this; letting it go disposes it fully.
using SteDocPtr = std::unique_ptr<SteDocument, SteDocumentDisposer>;

inline constexpr int64_t kSteFormatVersion = 0x40003;
inline constexpr int64_t kSteTextEncoding = 261;
inline constexpr uint32_t kSteResolution72 = 0x00480048;

enum SteDocAttribute : uint64_t {
  kDocAttr1 = 0x1,
  kDocAttr2 = 0x2,
  kDocReadOnly = 0x8,
  kDocResetScroll = 0x10,
  kDocHideHidden = 0x40,
  kDocShowInvisibles = 0x80,
  kDocFormattingChanged = 0x400,
  kDocSmartQuotes = 0x800,
  kDocHostMark = 0x1000,
  kDocInactive1 = 0x10000,
  kDocInactive2 = 0x20000,
  kDocCaretDrawn = 0x40000,
  kDocOffsetByView = 0x80000,
  kDocNoFrames = 0x200000,
  kDocDefaultDevice = 0x800000,
  kDocEndsWithBreak = 0x1000000,
  kDocPageInfoChanged = 0x2000000,
  kDocTabByInterval = 0x10000000,
  kDocBoth12 = 0x40000000,
  kDocLayoutChanged = 0x80000000,
  kDocInactive = kDocInactive1 | kDocInactive2,
};

enum SteDocState : uint64_t {
  kStateKeepStyles = 0x200,
  kStateKeepParagraphs = 0x400,
  kStateKeepFonts = 0x800,
  kStateBulkChange = 0x1000,
  kStateNames16 = 0x4000,  // in a native file: names are held in 16-bit units
  kStateTracking = 0x40000,
  kStateCopying = 0x200000,
  kStateLinkTargetTags = 0x1000000,
  kStateFloatingExclusion = 0x10000000,
  kStateKeepFreeSlots = 0x20000000,
  kStateText16 = 0x80000000,  // in a native file: block text is held in 16-bit units
};

enum SteDocOption : uint64_t {
  kOptionQuietTables = 0x1,
  kOptionKeepDeviceStack = 0x2,
};

// Verbs of ProgressHook.
// kProgressMeasure: blocks measured to find where a scroll lands (block number and count).
enum SteProgress : int {
  kProgressCopy = 1,
  kProgressPaste = 2,
  kProgressExport = 3,
  kProgressImport = 4,
  kProgressMeasure = 5
};

// The drawing device of a document or of the globals.
struct SteDevice {
  int64_t port = 0;
  SteColor backColor;
  int64_t originH = 0;
  int64_t originV = 0;
  int64_t changeFlags = 0;
  int64_t savedPort = 0;
  // A stack of saved drawing states; on this platform only its existence matters.
  std::shared_ptr<std::vector<SteColor>> stateStack;
  uint32_t resolution = 0;
};

enum SteDeviceChange : int64_t { kDevicePageInfo = 0x1, kDeviceReplaced = 0x8 };

struct SteView {
  int64_t originH = 0;
  int64_t originV = 0;
  int64_t scale = 0x10000;  // 16.16
};

// An anchor of a floating object in the text: the exclusion rectangle (1-based) it belongs to.
struct SteFloatAnchor {
  int64_t offset = 0;
  int16_t rectNumber = 0;
};

// The document hooks, one slot each; a document gets a copy of its globals' table. Slots without a caller are
// left out.
struct SteDocHooks {
  int64_t (*LineBreakHook)(SteDocument& document, SteStyleWalker& walker, int64_t lineStart, int64_t& candidateEnd,
                           bool force) = nullptr;
  void (*LoadBlockHook)(SteDocument& document, SteTextBlock& block) = nullptr;
  int64_t (*BlockSplitHook)(SteDocument& document, const SteTextBlock& block) = nullptr;
  void (*DrawCaretHook)(SteDocument& document, SteSelectionPoint* point, int verb) = nullptr;
  void (*IdleHook)(SteDocument& document, int verb) = nullptr;
  void (*PointToLineHook)(SteDocument& document, StePoint point, bool edge, SteSelectionPoint& result) = nullptr;
  void (*FontInitHook)(SteDocument& document, SteFontRecord& font) = nullptr;
  uint64_t (*DrawDecorationsHook)(SteDocument& document, SteStyleWalker& walker, const char* text, int64_t offset,
                                  int64_t length) = nullptr;
  void (*AutoScrollHook)(SteDocument& document, int h, int v, StePoint& point, int16_t drawMode) = nullptr;
  void (*ScrollHook)(SteDocument& document, int64_t dh, int64_t dv, int16_t drawMode) = nullptr;
  void (*ScrollBracketHook)(SteDocument& document, const SteShape* area, int64_t value, bool before) = nullptr;
  void (*PageFramesHook)(SteDocument& document, int verb) = nullptr;
  void (*OffscreenDrawHook)(SteDocument& document, const SteRect& bounds, StePoint origin) = nullptr;
  void (*ProgressHook)(SteDocument& document, int operation, int64_t done, int64_t total) = nullptr;
  void (*UndoHook)(SteDocument& document, SteUndoRecord* record, const void* other, int phase) = nullptr;
  int (*AtParagraphStartHook)(SteDocument& document, SteRange* range) = nullptr;
  void (*PageDrawHook)(SteDocument& document, const SteRect& rect, int verb) = nullptr;
  void (*KeyTranslateHook)(SteDocument& document, int64_t caret, uint64_t classBits, char* buffer,
                           int16_t& length) = nullptr;
  void (*TextChangedHook)(SteDocument& document, int64_t offset, int64_t length) = nullptr;
  void (*TrackDoneHook)(SteDocument& document, int phase, uint16_t modifiers, int64_t result,
                        const SteSelectionPoint& first, const SteSelectionPoint& last) = nullptr;
  void (*DrawingHook)(SteDocument& document, int phase, int64_t port) = nullptr;
  void (*PageRectHook)(SteDocument& document, int verb, SteRect& rect) = nullptr;
  uint64_t (*CharClassHook)(SteDocument& document, const char* text, int64_t width, const SteStyleRecord& style,
                            const SteFontRecord& font, uint64_t classBits, int64_t position, uint64_t mask) = nullptr;
  int16_t (*TypingFilterHook)(SteDocument& document, const char* bytes, int16_t length) = nullptr;
  void (*OffscreenDoneHook)(SteDocument& document) = nullptr;
  // After a redraw laid the text out again from a paragraph: that paragraph's character offset.
  void (*UpdateDoneHook)(SteDocument& document, int64_t offset) = nullptr;
};

struct SteDocument {
  SteDocument();
  ~SteDocument();
  SteDocument(const SteDocument&) = delete;
  SteDocument& operator=(const SteDocument&) = delete;

  SteGlobals* globals = nullptr;
  int64_t formatVersion = kSteFormatVersion;
  int64_t readVersion = kSteFormatVersion;
  int64_t textEncoding = kSteTextEncoding;
  uint64_t attributes = 0;
  uint64_t stateFlags = 0;
  uint64_t optionFlags = 0;
  int64_t textLength = 0;
  int64_t tabOrigin = 0;
  int64_t tabShift = 0;
  SteScrollState scroll;
  int64_t caretExtent[2] = {1, 1};
  uint32_t caretBlinkAt = 0;      // the engine clock's milliseconds at the caret's last blink
  std::vector<SteRect> lineList;  // a header, then segments {from h, from v, to h, to v}; empty: kept by none
  SteView view;
  SteColor backColor;
  int64_t resolution = 0;
  uint16_t insertionStyle = 0;
  uint16_t selectionPairCount = 0;
  int16_t typingDrawMode = 0;
  SteDevice device;
  SteView drawView;
  std::vector<SteSelectionPoint> selectionPoints;
  std::vector<SteSelectionPoint> savedSelection;
  int64_t selectionAnchor = 0;
  SteRange anchorUnit;   // the unit a drag started in
  SteRange currentUnit;  // the unit under the pointer
  int64_t cachedCaret[2] = {0, 0};
  SteShape visibleShape;
  SteShape exclusionShape;
  SteShape pageShape;
  StePoint visibleBounds;
  SteBlockTable textBlocks;
  std::vector<SteStyleRecord> styleTable;
  std::vector<SteParagraphRecord> paragraphTable;
  std::vector<SteFontRecord> fontTable;
  std::vector<SteLinkRecord> linkSources;
  std::vector<SteLinkRecord> linkTargets;
  SteRunList styleRuns;
  SteRunList paragraphRuns;
  std::vector<SteNamedStyle> namedStyles;
  std::vector<SteFloatAnchor> floatingObjects;
  std::vector<std::shared_ptr<SteSharedImage>> sharedImages;
  // While a native document is read: the object number each style entry named, to attach objects by.
  std::vector<int64_t> styleEmbedNumbers;
  SteDocHooks hooks;
  SteDocPtr linkedDocument;  // shares named styles; disposed with this one
  int64_t changeCount = 0;
  int64_t ownerId = 0;
  std::string typingBuffer;
  int64_t bytesSinceBalance = 0;
  // The blocks that edits changed since the blocks were last balanced, while there were `editedBlocksOf` of them.
  std::vector<size_t> editedBlocks;
  size_t editedBlocksOf = 0;
  size_t lastBlockFound = 0;  // where block lookups try first
  std::vector<SteRange> copiedRanges;
  std::vector<std::shared_ptr<SteFloatingObject>> exclusionRefs;
  std::array<std::string, 7> pageRefs;  // the bytes of the page's references, as the native format keeps them
  StePageInfo pageInfo;
  SteSubRefPtr currentSubRef;
  std::vector<SteSubRefPtr> subRefTable;
  std::string wordBuffer;
  void* streamSource = nullptr;
  int64_t (*streamRead)(void* source, int64_t position, int64_t length, std::string& into) = nullptr;
  int64_t refCon = 0;  // the host's own value
  // The host's maps for the bytes 0x80 to 0xFF: from its system character set to the older one, and the bytes
  // that the older set keeps (0 where a byte has no counterpart).
  std::array<uint8_t, 128> hostCharMap{};
  std::array<uint8_t, 128> hostCharKeep{};
  void* hostData1 = nullptr;
  void* hostData2 = nullptr;
  SteTextView* textView = nullptr;  // the view that lays the text out, when a text member shows it
  int64_t blockSizeLimit = kDefaultBlockLimit;
  int64_t savedScale = 0x10000;
  int64_t pendingChanges = 0;  // paragraph changes counted while no view follows the blocks

  // Values that only the native format reads and writes.
  int64_t docValue20 = 0;
  int64_t linkValue = 0;
  uint64_t skipFlags = 0;
  int64_t docWords[4] = {};
  int16_t defaultNamedStyle = 0;
  // Kept as a file gave them, so that what was read is written back the same.
  int64_t docValue118 = 0, docValue120 = 0, docValue128 = 0, docValue130 = 0, docValue160 = 0;
  int64_t docValue1C0 = 0, docValue1C8 = 0, docValue7D8 = 0, docValue7E8 = 0, docValue810 = 0, docValue818 = 0;
  std::array<int64_t, 2> docPair1{}, docPair2{}, docPair5{}, pageOrigin{}, formatWords{};
  SteRect docRect;
  std::vector<std::array<int64_t, 2>> pairList;
  // Elements a key-13 handler writes, one record each (its count the element's index); empty ones are left out.
  std::vector<std::string> customList;
  std::vector<int64_t> valueList;

  // Kept by the blocks, the sub-references and the view areas.
  SteDocument* parentDocument = nullptr;  // the document this one is nested in
  int64_t uniqueIdCounter = 0;            // counted in the root document
  int64_t originMode = 0;                 // -1 for the documents of a text member
  StePoint layoutOrigin;                  // the page area's top left
  int64_t layoutRight = 0;                // and its right edge
  int64_t nestingCount = 0;
  SteSubRefPtr rememberedSubRef;
  std::shared_ptr<SteInsertStream> insertStream;
  std::string title;                             // the document's title, as a hypertext import found it
  void (*ownerCallback)(void* owner) = nullptr;  // kept for the owner; the engine never calls it  // the newest
                                                 // streamed insertion, which links to the older ones
};

// device: -1 copies the globals' default device, 0 leaves it cleared, anything else is a port. A null shape
// gives an empty one. Null when memory runs out.
SteDocPtr ste_NewDocument(SteGlobals& globals, int64_t device, const SteShape* visible, const SteShape* page,
                          const SteShape* exclusion, uint64_t attributes);
SteDocPtr ste_NewDefaultDocument(SteGlobals& globals);
SteDocPtr ste_CloneDocumentShell(SteDocument& document);
// The disposal of linked and companion documents, which tells fewer parties.
void ste_DisposeLinkedDocument(SteDocument* document);

SteGlobals& ste_GetGlobals(SteDocument& document);
int64_t ste_GetTextLength(const SteDocument& document);
uint64_t ste_GetDocAttributes(const SteDocument& document);
int64_t ste_GetChangeCount(const SteDocument& document);
void ste_SetRefCon(SteDocument& document, int64_t value);
void ste_SetChangeCount(SteDocument& document, int64_t value);
bool ste_SetDocAttributes(SteDocument& document, uint64_t attributes);
void ste_GetPageInfo(const SteDocument& document, StePageInfo& info);
void ste_SetPageInfo(SteDocument& document, const StePageInfo& info, bool invalidate, int16_t drawMode);
void ste_GetDevice(const SteDocument& document, SteDevice& device);
void ste_SetDevice(SteDocument& document, const SteDevice& device);
SteShape ste_DuplicateOrEmptyShape(SteGlobals& globals, const SteShape* shape);

// The memory globals of the document's text object.
SteMemGlobals& ste_DocMemGlobals(SteDocument& document);

}  // namespace ruvi
