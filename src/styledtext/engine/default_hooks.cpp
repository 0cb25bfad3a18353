#include "styledtext/engine/default_hooks.h"

#include "styledtext/engine/globals.h"
#include "styledtext/hooks/document_hooks.h"
#include "styledtext/hooks/text_hooks.h"

namespace ruvi {

void ste_InstallDefaultHooks(SteGlobals& globals) {
  SteStyleHooks& style = globals.styleHooks;
  style = SteStyleHooks{};
  style.measure = ste_DefaultMeasure;
  style.charClass = ste_DefaultCharClass;
  style.draw = ste_DefaultDraw;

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
}

}  // namespace ruvi
