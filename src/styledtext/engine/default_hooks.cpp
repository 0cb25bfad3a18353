/*
 * Overwrites the three hook tables held inside the globals, giving the style and document tables
 * the engine's functions. The tables are changed in place, so a pointer to one of them, such as
 * the default style's, stays valid and sees the new entries.
 */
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
  // Starts from an empty table, so a hook not assigned below returns to its member default, and a
  // second call drops hooks set since the first.
  style = SteStyleHooks{};
  style.measure = ste_DefaultMeasure;
  style.charClass = ste_DefaultCharClass;
  style.draw = ste_DefaultDraw;
  style.init = ste_DefaultStyleInit;
  style.effectiveStyle = ste_DefaultEffectiveStyle;
  style.insertionFixup = ste_DefaultInsertionFixup;
  style.toUnits = ste_DefaultToUnits;
  style.fromUnits = ste_DefaultFromUnits;

  // No paragraph hook gets an engine function here; the table keeps only its member defaults.
  globals.paragraphHooks = SteParagraphHooks{};

  SteDocHooks& document = globals.docHooks;
  document = SteDocHooks{};
  document.DrawCaretHook = ste_DrawCaret;
  document.IdleHook = ste_IdleRedraw;
  document.FontInitHook = ste_NormalizeFontRecord;
  document.DrawDecorationsHook = ste_DrawDecorations;
  document.PageFramesHook = ste_DrawPageFrames;
  document.AtParagraphStartHook = ste_ParagraphBounds;
  document.PageDrawHook = ste_DrawPage;
  document.LoadBlockHook = ste_LoadBlockText;
  document.BlockSplitHook = ste_FindSplitPoint;
  document.LineBreakHook = ste_FindLineBreak;
  document.PointToLineHook = ste_DefaultPointToLine;
  document.AutoScrollHook = ste_DefaultAutoScroll;
}

}  // namespace ruvi
