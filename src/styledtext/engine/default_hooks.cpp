#include "styledtext/engine/default_hooks.h"

#include "styledtext/blocks/block_table.h"
#include "styledtext/engine/globals.h"
#include "styledtext/hooks/document_hooks.h"
#include "styledtext/hooks/text_hooks.h"
#include "styledtext/positions/position_cache.h"
#include "styledtext/selection/selection.h"
#include "styledtext/styles/style_hooks.h"

namespace ruvi {

void ste_InstallDefaultHooks(SteGlobals& globals) {
  SteStyleHooks& style = globals.styleHooks;
  style = SteStyleHooks{};
  style.measure = ste_DefaultMeasure;
  style.charClass = ste_DefaultCharClass;
  style.draw = ste_DefaultDraw;
  style.init = ste_DefaultStyleInit;
  style.effectiveStyle = ste_DefaultEffectiveStyle;
  style.insertionFixup = ste_DefaultInsertionFixup;
  style.toUnits = ste_DefaultToUnits;
  style.fromUnits = ste_DefaultFromUnits;

  globals.paragraphHooks = SteParagraphHooks{};

  SteDocHooks& document = globals.docHooks;
  document = SteDocHooks{};
  document.drawCaret = ste_DrawCaret;
  document.idle = ste_IdleRedraw;
  document.fontInit = ste_NormalizeFontRecord;
  document.drawDecorations = ste_DrawDecorations;
  document.pageFrames = ste_DrawPageFrames;
  document.atParagraphStart = ste_ParagraphBounds;
  document.pageDraw = ste_DrawPage;
  document.loadBlock = ste_LoadBlockText;
  document.blockSplit = ste_FindSplitPoint;
  document.lineBreak = ste_FindLineBreak;
  document.pointToLine = ste_DefaultPointToLine;
  document.autoScroll = ste_DefaultAutoScroll;
}

}  // namespace ruvi
