#include "graphics/fields/field_drawing.h"

#include "graphics/fields/field_geometry.h"
#include "graphics/fields/field_lines.h"
#include "graphics/fonts/font_record.h"
#include "graphics/port/port_drawing.h"
#include "graphics/upcalls.h"

namespace ruvi {
namespace {

GfxRect boxOf(const FieldText& text, GfxPoint origin, int32_t height) {
  return GfxRect{0, 0, text.layout.width, height}.offset(origin);
}

// In an indexed port the text takes exactly one of the table's colours.
ColorRecord colorIn(const GfxPort& port, ColorRecord color) {
  if (!port.pixmap() || !port.pixmap()->isIndexed() || !port.colorTable()) return color;
  return ColorRecord::fromIndex(clr_NearestIndex(*port.colorTable(), blt_ColorToPixel32(color, nullptr)));
}

void drawLine(GfxPort& port, const FieldText& text, const FieldLine& line, GfxPoint pen, bool shadow) {
  forEachPiece(text, line.start, line.start + line.visible, [&](std::string_view chars, const TextStyle& style) {
    const ColorRecord color = shadow ? kBlackColor : colorIn(port, style.color);
    const int32_t width = font_MeasureText(*style.font, chars).width.value_or(0);
    font_DrawText(port, pen, *style.font, chars, color);
    if (style.face & kFaceUnderline) font_DrawUnderline(port, pen, *style.font, width, color);
    pen.x = wrappingAdd(pen.x, width);
    return true;
  });
}

}  // namespace

bool fld_Draw(GfxPort& port, FieldText& text, GfxPoint origin, int32_t height, bool shadow) {
  if (text.chars.empty()) return true;
  if (!fld_Layout(text)) return false;
  const FieldLayout& layout = text.layout;
  if (!layout.transparent && !gfx_FillRectWithColor(port, boxOf(text, origin, height), layout.background)) return false;

  // A line is drawn unless its baseline lies as far above the clip as its top lies above the baseline, so the lines
  // that start more than twice the tallest line or baseline above the clip are passed over unread.
  const FieldLineList& lines = text.lines;
  const int64_t clipTop = int64_t{port.clip().top} - origin.y + text.scrollTop;
  const size_t first = lines.lineAtHeight(clipTop - 2 * int64_t{lines.tallest()} - 1);
  int64_t top = lines.topOf(first) - text.scrollTop;
  // The first line is drawn wherever it lies; the others while they start within the box.
  for (size_t index = first; index < lines.size() && (index == 0 || top <= height); ++index) {
    const FieldLine line = lines[index];
    const GfxPoint pen =
        origin + GfxPoint{wrappingSub(line.x, text.scrollLeft), static_cast<int32_t>(top + line.baseline)};
    const bool isAboveClip = origin.y + top + 2 * int64_t{line.baseline} < port.clip().top;
    if (!isAboveClip) drawLine(port, text, line, pen, shadow);
    top += line.height;
  }
  return true;
}

bool fld_DrawEdited(GfxPort& port, GfxPoint placed, FieldText& text, GfxPoint origin, int32_t height,
                    MovieScriptEnv& env, EditedLook look) {
  const TextStyle& style = fld_GetStyleAt(text, 0);
  // An empty text has no lines to lay out, and the editor is given it all the same, so that a field that a script
  // empties while it is typed in shows empty.
  if (!style.font || (!fld_Layout(text) && !text.chars.empty())) return false;
  const auto shown = [&look](ColorRecord color) { return look.recolor ? look.recolor(color) : color; };
  EditableText field{.box = boxOf(text, origin, height),
                     .font = style.font,
                     .text = text.chars,
                     .color = shown(style.color),
                     .background = text.layout.background,
                     .opacity = look.opacity,
                     .paintsBackground = look.background,
                     .mix = look.mix,
                     .inked = std::move(look.inked),
                     .lineHeight = text.layout.fixedLineHeight > 0 ? text.layout.fixedLineHeight
                                                                   : font_MeasureText(*style.font, "").height,
                     .scrollTop = text.scrollTop,
                     .scrollLeft = text.scrollLeft};
  // The editor shows the lines where the field breaks and places them, and each run in its font, colour and
  // underline, since presses and keys go by the field's layout.
  int32_t top = 0;
  for (const FieldLine& line : text.lines) {
    field.lines.push_back({static_cast<size_t>(line.start), static_cast<size_t>(line.start + line.visible), line.x, top,
                           line.height, line.baseline});
    top += line.height;
  }
  const int32_t length = text.length();
  if (length > 0 && text.chars.view().back() == '\r' && (text.lines.empty() || text.lines.back().start < length)) {
    // The empty line after a final return, which holds the caret there.
    const GfxRect caret = fld_CaretRect(text, length).value_or(GfxRect{});
    const int32_t baseline = text.lines.empty() ? 0 : text.lines.back().baseline;
    field.lines.push_back({static_cast<size_t>(length), static_cast<size_t>(length),
                           wrappingAdd(caret.left, text.scrollLeft), top, caret.height(), baseline});
  }
  for (const StyleRun& run : text.runs) {
    const TextStyle& each = fld_GetStyleAt(text, run.start);
    if (each.font) {
      field.runs.push_back({static_cast<size_t>(run.start), each.font->font,
                            blt_ColorToPixel32(shown(each.color), nullptr), (each.face & kFaceUnderline) != 0});
    }
  }
  if (!fld_ShowEditor(env, field)) return true;
  if (TextView* view = font_GetEditor()) view->drawInPlace(port.context().surface(), placed - origin, port.clip());
  return true;
}

}  // namespace ruvi
