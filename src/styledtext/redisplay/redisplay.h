// Redisplay: the view lays out and renders the document, so after a change the engine brackets its own small
// drawing work (caret, highlight) with the drawing hook, tells the view which paragraphs changed and asks it to
// redraw. Draw mode 0 draws nothing; 1, 2 and 5 also hide the caret while the document is redrawn.
#pragma once

#include <cstdint>

#include "styledtext/blocks/text_block.h"

namespace ruvi {

struct SteDevice;
struct SteDocument;
struct SteRange;
struct SteShape;
struct StePoint;
struct SteStyleWalker;

inline constexpr int16_t kDrawNone = 0;
inline constexpr int16_t kDrawNormal = 1;
inline constexpr int16_t kDrawEdit = 5;

// Draw mode 1 of an edit redraws as 5.
constexpr int16_t ste_EditDrawMode(int16_t drawMode) { return drawMode == kDrawNormal ? kDrawEdit : drawMode; }

enum SteHighlightReason : int16_t {
  kHighlightSelection = 4,
  kHighlightDeactivate = 5,
  kHighlightActivate = 6,
  kHighlightRefresh = 8,
};

inline constexpr uint64_t kDocClearedAfterRedraw = 0x100000;
inline constexpr uint64_t kDocCaretNeverDrawn = 0x200000;
inline constexpr uint64_t kStateRedrawAgain = 0x400000;

int64_t ste_RedrawDocument(SteDocument& document, const SteDevice* device, int64_t start, const SteSubRefPtr& subRef,
                           const SteShape* visible, const StePoint* adjustment, int16_t drawMode, bool showCaret);
int64_t ste_Redraw(SteDocument& document, const SteDevice* device, int64_t start, const SteSubRefPtr& subRef,
                   const SteShape* visible, const StePoint* adjustment, int16_t drawMode, bool showCaret, int kind);
void ste_DrawDocument(SteDocument& document, const SteRange* range, const SteDevice* device, const SteShape* visible,
                      const SteShape* page, const StePoint* adjustment, int16_t drawMode, int kind);
void ste_DrawAll(SteDocument& document, const SteDevice* device, const SteShape* visible, const SteShape* page,
                 const StePoint* adjustment, int16_t drawMode);
void ste_RequestRedraw(SteDocument& document, int16_t drawMode, int kind);
void ste_BeginDrawing(SteDocument& document, const SteDevice* device, const SteShape* visible, int clipKind);
void ste_EndDrawing(SteDocument& document);
// DrawCaretHook with the selection points, when no range is selected.
void ste_DrawCaret(SteDocument& document, int verb);
void ste_EraseCaret(SteDocument& document, bool bracket);
void ste_CaretVerb(SteDocument& document, int verb);
void ste_UpdateHighlight(SteDocument& document, bool collapse, int16_t reason);
void ste_ApplyMarkColor(SteDocument& document, SteStyleWalker& walker);

}  // namespace ruvi
