/*
 * Turns a size, face bits and a name into a platform font, measures and draws runs with it, and
 * holds the one text view that lies over an edited field. Measuring and drawing keep nothing
 * between calls, while the editor is shared state in a single optional. The first draw of an
 * editable field creates it, later draws push the look and any changed text into it, and closing
 * empties it.
 */
#include "graphics/fonts/font_record.h"

#include <cmath>

#include "graphics/fonts/text_style.h"
#include "graphics/port/port_drawing.h"
#include "platform/base/log.h"
#include "platform/input/text_view.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr std::string_view kFallbackFamilies[] = {"Times", "Arial"};
// Keeps the sum of a line's pieces from overflowing.
constexpr double kWidestRun = 1 << 28;

struct OpenEditor {
  // The window and the finish callback are taken only here, so a field that needs its own must
  // have the editor closed first.
  OpenEditor(const EditableText& field, const TextView::Look& look)
      : view(field.window, look, field.text, field.onFinished), fieldText(field.text) {}

  TextView view;
  // Compared on later draws, so that the view's text is replaced only when the field's has
  // changed.
  std::string fieldText;  // as the field holds it
};

// Never destroyed at exit, when its window may be gone.
auto& editor = *new std::optional<OpenEditor>;

}  // namespace

std::optional<PlatformFont> font_NewFallback(int32_t size, FontTraits traits) {
  for (const std::string_view family : kFallbackFamilies) {
    if (const auto font = PlatformFont::named(family, size, traits)) return font;
  }
  return PlatformFont::any(size, traits);
}

std::optional<FontRecord> font_New(int32_t size, uint32_t face, std::string_view name) {
  const FontTraits traits{(face & kFaceBold) != 0, (face & kFaceItalic) != 0};
  // Only a name that is given is looked up; a failed lookup and an empty name both leave this
  // empty for the fallback below.
  auto font = name.empty() ? std::nullopt : PlatformFont::named(name, size, traits);
  if (!font) font = font_NewFallback(size, traits);
  return font ? std::optional(FontRecord{*font}) : std::nullopt;
}

TextMeasure font_MeasureText(const FontRecord& font, std::string_view text) {
  const FontMetrics metrics = font.font.metrics();
  const std::optional<double> width = font.font.width(text);
  // Whole rows that hold the glyphs: what reaches into a row takes it. The leading is what the font adds below.
  const auto ascent = static_cast<int32_t>(std::ceil(metrics.ascent));
  const auto descent = static_cast<int32_t>(std::ceil(metrics.descent));
  // Cut to whole pixels, not rounded up: an ascent of 11.2, a descent of 2.6 and a leading of 0.9
  // give 12, 3 and 0, so a height of 15.
  const auto leading = static_cast<int32_t>(metrics.leading);
  // The width is capped before the cast, as a double outside the range of int32_t has no defined
  // conversion, and its fraction is dropped.
  return {.width = width ? std::optional(static_cast<int32_t>(std::min(*width, kWidestRun))) : std::nullopt,
          .height = ascent + descent + leading,
          .ascent = ascent,
          .descent = descent,
          .leading = leading};
}

void font_DrawText(GfxPort& port, GfxPoint pen, const FontRecord& font, std::string_view text, ColorRecord color) {
  if (!port.context().surface().isDrawable()) return logLine("Invalid GC passed into Field");
  // Malformed text is dropped without a log line, before the port's colour is touched.
  if (!txt_IsValidUtf8(text)) return;
  const PortStateScope state(port);
  gfx_SetContextColor(port, color);
  font.font.draw(port.context(), pen, text);
}

void font_DrawUnderline(GfxPort& port, GfxPoint pen, const FontRecord& font, int32_t width, ColorRecord color) {
  const FontMetrics metrics = font.font.metrics();
  // The line starts at least one row below the pen and is at least one row thick. With the pen at
  // y 100, an offset of 0.3 and a thickness of 0.4 both round to 0 and are raised to 1, which
  // fills from 101 to 102.
  const int32_t top = pen.y + std::max(1, static_cast<int32_t>(std::lround(metrics.underlineOffset)));
  const int32_t rows = std::max(1, static_cast<int32_t>(std::lround(metrics.underlineThickness)));
  gfx_FillRectWithColor(port, {pen.x, top, wrappingAdd(pen.x, width), top + rows}, color);
}

bool font_DrawEditableText(const EditableText& field) {
  // The field's font must not be null here. The colours need no table because they are RGB.
  const TextView::Look look{.frame = field.box,
                            .font = field.font->font,
                            .color = blt_ColorToPixel32(field.color, nullptr),
                            .background = blt_ColorToPixel32(field.background, nullptr),
                            .lineHeight = field.lineHeight,
                            .lines = field.lines,
                            .scrollTop = field.scrollTop,
                            .scrollLeft = field.scrollLeft,
                            .runs = field.runs,
                            .opacity = field.opacity,
                            .paintsBackground = field.paintsBackground,
                            .mix = field.mix,
                            .inked = field.inked};
  // A new editor has its look and text from the constructor already, so neither is set again.
  if (!editor) {
    editor.emplace(field, look);
    editor->view.setShowsOnly(true);
    return false;
  }
  editor->view.setLook(look);
  if (editor->fieldText != field.text) editor->view.setText(editor->fieldText = field.text);
  return true;
}

// The pointer holds only until font_CloseEditor destroys the view.
TextView* font_GetEditor() { return editor ? &editor->view : nullptr; }

void font_CloseEditor() { editor.reset(); }

}  // namespace ruvi
