// The style walker: a cursor over a document's text that keeps the style, font, paragraph format, hyperlink
// state and tag of its offset current while code steps through the text. It holds the document's tables for its
// whole life: nothing may resize them while a walker is open.
#pragma once

#include <cstddef>
#include <cstdint>

#include "styledtext/records/style_record.h"
#include "styledtext/runs/run.h"

namespace ruvi {

struct SteDocument;
struct SteFontRecord;
struct SteParagraphRecord;

struct SteStyleWalker {
  int64_t walkOffset = 0;
  const SteStyleRecord* curStyle = nullptr;
  const SteParagraphRecord* curParagraph = nullptr;
  const SteFontRecord* curFont = nullptr;
  // Indices into the run arrays and link lists.
  size_t curStyleRun = 0;
  size_t curParagraphRun = 0;
  size_t curLinkSource = 0;
  size_t curLinkTarget = 0;
  SteStyleRecord effectiveStyle;
  SteRange highlightRange;
  SteDocument* walkDocument = nullptr;
  uint64_t highlightColor = 0;
  int64_t curFontIndex = -3;
  int64_t walkTextLength = 0;
  uint64_t walkStateFlags = 0;
  int64_t walkTag = 0;
  bool withParagraphs = false;
  bool highlighted = false;

  int64_t nextStyleRunStart() const;
  int64_t curStyleRunStart() const;
};

void ste_OpenWalker(SteDocument& document, int64_t offset, SteStyleWalker& walker, bool withParagraphs);
void ste_CloseWalker(SteDocument& document, bool withParagraphs);
// 1 when the style, paragraph, hyperlink state or tag may have changed.
int ste_MoveWalker(SteStyleWalker& walker, int64_t delta);
void ste_SetWalkerOffset(SteStyleWalker& walker, int64_t offset);
// Moves to the start of the next style run; 0 when that lies beyond the text.
int ste_WalkerNextRun(SteStyleWalker& walker);
void ste_RefreshWalker(SteStyleWalker& walker);

}  // namespace ruvi
