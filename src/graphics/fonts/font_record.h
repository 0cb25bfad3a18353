// The fonts of field text: making them, measuring and drawing a run, and the editor that lies over an edited field.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "graphics/color/color_record.h"
#include "platform/fonts/platform_font.h"
#include "platform/input/text_view.h"

namespace ruvi {

class GfxPort;
class Window;

// Measures and draws with the bold and italic bits of the face that it was made for.
struct FontRecord {
  PlatformFont font;
};

// An empty or unknown name gives the fallback. Nothing on a system without fonts.
std::optional<FontRecord> font_New(int32_t size, uint32_t face, std::string_view name);
// Times, else Arial, else whatever the system has.
std::optional<PlatformFont> font_NewFallback(int32_t size, FontTraits traits);

// In whole pixels: the ascent and the descent rounded up, so that a line of their sum holds every glyph.
struct TextMeasure {
  std::optional<int32_t> width;  // nothing when a character has no glyph
  int32_t height = 0;            // the ascent, the descent and the leading
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t leading = 0;
};

TextMeasure font_MeasureText(const FontRecord& font, std::string_view text);
// `pen` lies on the baseline. An index colour is looked up in the port's table.
void font_DrawText(GfxPort& port, GfxPoint pen, const FontRecord& font, std::string_view text, ColorRecord color);
// The font's underline under `width` pixels from the pen, whole rows of the colour.
void font_DrawUnderline(GfxPort& port, GfxPoint pen, const FontRecord& font, int32_t width, ColorRecord color);

// There is one editor, which serves one field at a time.
struct EditableText {
  Window* window = nullptr;
  GfxRect box;
  const FontRecord* font = nullptr;
  std::string_view text;
  ColorRecord color;  // RGB, as is the next
  ColorRecord background;
  int32_t opacity = 255;                                // of the box and its text over what lies under them, 0 to 255
  bool paintsBackground = true;                         // under the text, or the stage shows there
  TextView::Look::Mix mix = TextView::Look::Mix::Over;  // with the stage under it
  TextView::Look::Inked inked;                          // for an ink that works on whole pixels, in place of mix
  int32_t lineHeight = 0;                               // as the field's lines are laid out
  std::vector<TextView::Look::Line> lines;  // as the field lays them out, so that the editor shows what is hit
  int32_t scrollTop = 0;
  int32_t scrollLeft = 0;
  std::vector<TextView::Look::Run> runs;
  std::function<void()> onFinished;  // told when the user ends the editing
};

// Opens the editor over the box, and answers whether it was open already. An open editor follows the box and the
// field's text, which the field's own key handlers change: the editor shows it and changes nothing.
bool font_DrawEditableText(const EditableText& field);
// Null while it is closed.
TextView* font_GetEditor();
void font_CloseEditor();

}  // namespace ruvi
