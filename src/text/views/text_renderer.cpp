#include "text/views/text_renderer.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/text/text.h"
#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/embedded/embed_record.h"
#include "styledtext/fonts/colors.h"
#include "styledtext/links/link_record.h"
#include "styledtext/records/font_record.h"
#include "styledtext/records/paragraph_record.h"
#include "styledtext/records/style_record.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/tables/tables.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {
namespace {

constexpr double kFixed = 65536.0;
constexpr double kDefaultPoints = 12;
constexpr double kScriptScale = 0.7;

bool isBreak(char byte) { return byte == '\r' || byte == '\n'; }

// The member's face bit 18 is the overline, which the engine keeps as its underline variant.
constexpr size_t kAttrOverline = kAttrUnderlineVariant;

// A word underline is drawn as a plain one.
LineUnderline underlineOf(const SteStyleRecord& style) {
  const auto& a = style.attributes;
  if (a[kAttrDoubleUnderline] != 0) return LineUnderline::Double;
  if (a[kAttrDottedUnderline] != 0) return LineUnderline::Dotted;
  if (a[kAttrUnderline] != 0 || a[kAttrWordUnderline] != 0) return LineUnderline::Single;
  return LineUnderline::None;
}

// A bitmap object's pixels as the line draws them, premultiplied, in the object's rectangle.
std::shared_ptr<const LinePicture> pictureOf(const SteEmbedRecord& record, const SteRect& shown) {
  const std::optional<SteBitmapPixels> bitmap = ste_BitmapPixels(record);
  if (!bitmap) return nullptr;
  auto picture = std::make_shared<LinePicture>();
  picture->width = bitmap->width;
  picture->height = bitmap->height;
  picture->left = static_cast<double>(shown.left);
  picture->top = static_cast<double>(shown.top);
  picture->shownWidth = static_cast<double>(shown.right - shown.left);
  picture->shownHeight = static_cast<double>(shown.bottom - shown.top);
  picture->pixels.resize(static_cast<size_t>(bitmap->width) * static_cast<size_t>(bitmap->height));
  for (int32_t y = 0; y < bitmap->height; ++y) {
    const auto* in =
        reinterpret_cast<const uint8_t*>(bitmap->rows.data()) + static_cast<ptrdiff_t>(y) * bitmap->rowBytes;
    uint32_t* out = picture->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(bitmap->width);
    for (int32_t x = 0; x < bitmap->width; ++x, in += 4) {
      const uint32_t alpha = in[3];
      const auto times = [alpha](uint8_t value) { return (value * alpha + 127) / 255; };
      out[x] = alpha << 24 | times(in[2]) << 16 | times(in[1]) << 8 | times(in[0]);
    }
  }
  return picture;
}

// Makes `run` the run of the style from `start`, reusing the room its family's name already has.
void fillRun(SteDocument& document, const SteStyleRecord& style, size_t start, const CTextRenderer::Options& options,
             LineStyleRun& run) {
  run.start = start;
  run.family.assign(ste_FontNameText(ste_FontOfStyle(document, style).name));
  // The size's magnitude counts, up to what the platform's fonts can be made at.
  const double points = std::trunc(std::abs(static_cast<double>(style.pointSize) / kFixed));
  run.size = points > 0 ? std::min(points, PlatformFont::kLargestSize) : kDefaultPoints;
  run.traits = {.bold = style.attributes[kAttrBold] != 0, .italic = style.attributes[kAttrItalic] != 0};
  run.color = static_cast<uint32_t>(style.textColor.red >> 8) << 16 |
              static_cast<uint32_t>(style.textColor.green >> 8) << 8 | (style.textColor.blue >> 8);
  run.background.reset();
  if (style.backColor.spare == kSteHighlightMark) {
    run.background = static_cast<uint32_t>(style.backColor.red >> 8) << 16 |
                     static_cast<uint32_t>(style.backColor.green >> 8) << 8 | (style.backColor.blue >> 8);
  }
  run.letterSpacing = static_cast<double>(style.charSpacing) / kFixed;
  run.rise = 0;
  // Text of a style that is not drawn (a rule's character, framed instead) keeps its room.
  run.inked = style.attributes[kAttrNotDrawn] == 0;
  run.underline = underlineOf(style);
  run.strikeout = style.attributes[kAttrStrikethrough] != 0;
  run.overline = style.attributes[kAttrOverline] != 0;
  run.smallCaps = style.attributes[kAttrSmallCaps] != 0 && style.attributes[kAttrAllCaps] == 0;
  // The case buffer gives the capitals (or small letters) that take as many bytes; the line draws the others.
  run.letterCase = (style.classFlags & kClassNoCaseBuffer) != 0 ? LineCase::AsWritten
                   : style.attributes[kAttrAllCaps] != 0        ? LineCase::Capitals
                   : style.attributes[kAttrLowerCase] != 0      ? LineCase::SmallLetters
                                                                : LineCase::AsWritten;
  // An object's placeholder bytes take the object's room; a bitmap draws its pixels there, a marker its mark, other
  // objects nothing.
  run.object.reset();
  if (const std::optional<SteEmbedExtent> extent = ste_EmbedExtent(document, style)) {
    constexpr LineMark kMarks[] = {LineMark::Disc, LineMark::Circle, LineMark::Square};
    run.object = LineObjectRoom{
        .width = extent->byteWidth,
        .ascent = static_cast<double>(extent->ascent),
        .descent = static_cast<double>(extent->descent),
        .mark = extent->marker > 0
                    ? kMarks[std::min<size_t>(static_cast<size_t>(extent->marker), std::size(kMarks)) - 1]
                    : LineMark::None,
        .markSize = static_cast<double>(extent->markSize),
        .picture = extent->bitmap ? pictureOf(*extent->bitmap, extent->bitmapRect) : nullptr,
    };
  }
  // Raised and lowered text is smaller: raised by half the ascent of the full size, lowered by a quarter of its
  // own. How far the style says to move it is not used.
  const bool subscript = style.attributes[kAttrSubscript] != 0;
  if (subscript || style.attributes[kAttrSuperscript] != 0) {
    const double full = std::trunc(run.size);
    const double small = std::trunc(full * kScriptScale);
    if (subscript) {
      run.rise = -std::trunc(small / 4);
    } else {
      std::optional<PlatformFont> font = PlatformFont::named(run.family, full, run.traits);
      if (!font) font = PlatformFont::any(full, run.traits);
      run.rise = font ? std::trunc(std::trunc(font->metrics().ascent) / 2) : 0;
    }
    run.size = small;
  }
  run.kerning = options.kerning && run.size >= options.kerningFrom;
}

LineParagraphStyle paragraphStyleOf(const SteParagraphRecord& format, double width) {
  LineParagraphStyle style;
  style.width = width;
  switch (format.alignment) {
    case kAlignCentre: style.alignment = LineAlignment::Center; break;
    case kAlignRight:
    case kAlignForcedRight: style.alignment = LineAlignment::Right; break;
    case kAlignJustify: style.alignment = LineAlignment::Justify; break;
    default: break;
  }
  // Indents keep inside the box: none is negative, and indents that would leave a line no room are dropped.
  double left = std::max(static_cast<double>(format.leftIndent), 0.0);
  double right = std::max(static_cast<double>(format.rightIndent), 0.0);
  double first = std::max(left + static_cast<double>(format.firstIndent), 0.0);
  if (width > 0 && std::max(left, first) + right >= width) left = right = first = 0;
  style.leftIndent = left;
  style.rightIndent = right;
  style.firstIndent = first - left;
  // A fixed line spacing is the height of every line, in points; a proportional one, kept in 16.16 fixed point,
  // multiplies the height that the line's fonts give it (1.0 is single spacing). The fixed one wins; a negative one
  // is the least height of a line, which a line of taller text passes.
  if (format.lineSpacing1 > 0)
    style.fixedLineHeight = static_cast<double>(format.lineSpacing1);
  else if (format.lineSpacing1 < 0)
    style.leastLineHeight = -static_cast<double>(format.lineSpacing1);
  else if (format.lineSpacing2 > 0)
    style.lineSpacingFactor = static_cast<double>(format.lineSpacing2) / 65536.0;
  for (int i = 0; i < std::clamp<int>(format.tabCount, 0, kMaxTabs); ++i) {
    const SteTabRecord& tab = format.tabs[static_cast<size_t>(i)];
    const LineTabKind kind = tab.tabKind == 2   ? LineTabKind::Center
                             : tab.tabKind == 3 ? LineTabKind::Right
                             : tab.tabKind == 4 ? LineTabKind::Decimal
                                                : LineTabKind::Left;
    // A table's tab records are its cells, whose leader word holds their borders.
    const char leader = format.isTable()                     ? '\0'
                        : tab.tabLeader == kLeaderDots       ? '.'
                        : tab.tabLeader == kLeaderDashes     ? '-'
                        : tab.tabLeader == kLeaderLine       ? '_'
                        : tab.tabLeader == kLeaderDoubleLine ? '='
                        : tab.tabLeader == kLeaderMiddleDots ? '\xB7'
                                                             : '\0';
    style.tabs.push_back({static_cast<double>(tab.tabPosition), kind, leader});
  }
  // A left indent is also a tab stop, so that a tab after a hanging first line's bullet reaches the indent.
  if (format.leftIndent > 0 && style.tabs.size() < static_cast<size_t>(kMaxTabs)) {
    style.tabs.push_back({static_cast<double>(format.leftIndent), LineTabKind::Left});
  }
  // A paragraph keeps its stops in the order they were set; a tab goes to the nearest one after it wherever it is.
  std::stable_sort(style.tabs.begin(), style.tabs.end(),
                   [](const LineTabStop& a, const LineTabStop& b) { return a.position < b.position; });
  // Past its last stop a tab goes to the next multiple of the paragraph's interval. The layout repeats the distance
  // between its last two stops, so the two multiples after the last stop carry the interval on.
  const double interval = static_cast<double>(format.tabInterval > 0 ? format.tabInterval : 1);
  const double last = style.tabs.empty() ? 0 : style.tabs.back().position;
  const double next = (std::floor(last / interval) + 1) * interval;
  for (const double position : {next, next + interval}) style.tabs.push_back({position, LineTabKind::Left});
  return style;
}

// Whole pixels about what is laid out at fractional positions. The bottom edge of the laid-out text is the pixel
// below it, since the last line's descent reaches into that pixel: measured to the nearer one, the text's box would
// cut its last row of letters.
SteRect toRect(double top, double left, double bottom, double right, double textBottom) {
  constexpr double kNoise = CTextRenderer::kBelowNoise;
  const int64_t whole =
      bottom >= textBottom - kNoise ? static_cast<int64_t>(std::ceil(bottom - kNoise)) : std::lround(bottom);
  return {std::lround(top), std::lround(left), whole, std::lround(right)};
}

}  // namespace

namespace {

constexpr double kCellMargin = 3;
constexpr double kDefaultColumnWidth = 100;
constexpr uint32_t kBorderPixel = 0xFF808080;
// A paragraph's border without a colour of its own is black, as word processors draw it.
constexpr uint32_t kParagraphBorderPixel = 0xFF000000;

// The style runs that lay out [from, from + length) of the document, each given with its start from `from` to
// `visit`, which answers false to stop. A run that the next one starts at the same byte gives way to it.
template <class Visit>
void forEachRun(const SteDocument& document, int64_t from, size_t length, Visit&& visit) {
  if (document.styleRuns.empty()) return;
  const int64_t to = from + static_cast<int64_t>(length);
  const SteStyleRecord* pending = nullptr;
  size_t pendingStart = 0;
  for (size_t k = ste_StyleRunAt(document, from); k < document.styleRuns.size(); ++k) {
    const SteRun& run = document.styleRuns[k];
    if (pending && run.start() >= to) break;
    if (run.runIndex >= document.styleTable.size()) break;
    const auto start = static_cast<size_t>(std::max<int64_t>(run.start() - from, 0));
    if (pending && pendingStart != start && !visit(*pending, pendingStart)) return;
    pending = &document.styleTable[run.runIndex];
    pendingStart = start;
  }
  if (pending) visit(*pending, pendingStart);
}

std::vector<LineStyleRun> runsOf(SteDocument& document, int64_t from, size_t length,
                                 const CTextRenderer::Options& options) {
  std::vector<LineStyleRun> runs;
  forEachRun(document, from, length, [&](const SteStyleRecord& style, size_t start) {
    fillRun(document, style, start, options, runs.emplace_back());
    return true;
  });
  if (!options.links) return runs;
  const int64_t to = from + static_cast<int64_t>(length);
  // A hyperlink shows in the colour of its current link style over the runs it covers, and with its underline.
  for (const SteLinkRecord& link : document.linkSources) {
    if (link.start > document.textLength || link.end <= from || link.start >= to) continue;
    if (link.currentStyle >= document.styleTable.size()) continue;
    const SteStyleRecord& linkStyle = document.styleTable[link.currentStyle];
    const SteColor& color = linkStyle.textColor;
    const auto first = static_cast<size_t>(std::max<int64_t>(link.start - from, 0));
    const auto last = static_cast<size_t>(std::min<int64_t>(link.end, to) - from);
    const auto split = [&](size_t at) {
      size_t i = 0;
      while (i + 1 < runs.size() && runs[i + 1].start <= at) ++i;
      if (runs[i].start == at) return;
      LineStyleRun piece = runs[i];
      piece.start = at;
      runs.insert(runs.begin() + static_cast<ptrdiff_t>(i + 1), piece);
    };
    split(first);
    if (last < length) split(last);
    for (LineStyleRun& run : runs) {
      if (run.start >= first && run.start < last) {
        run.color = static_cast<uint32_t>(color.red >> 8) << 16 | static_cast<uint32_t>(color.green >> 8) << 8 |
                    (color.blue >> 8);
        if (const LineUnderline underline = underlineOf(linkStyle); underline != LineUnderline::None) {
          run.underline = underline;
        }
      }
    }
  }
  return runs;
}

// The letters drawn for [from, from + text size): capitals (and small letters) are laid out from the engine's case
// buffer, whose letters keep every byte count. Small capitals keep their letters; their runs draw them as such.
std::string casedText(SteDocument& document, int64_t from, std::string_view text) {
  std::string cased(text);
  std::vector<std::pair<const SteStyleRecord*, size_t>> pieces;
  forEachRun(document, from, text.size(), [&](const SteStyleRecord& style, size_t start) {
    pieces.emplace_back(&style, start);
    return true;
  });
  for (size_t i = 0; i < pieces.size(); ++i) {
    const SteStyleRecord& style = *pieces[i].first;
    if (style.attributes[kAttrAllCaps] == 0 && style.attributes[kAttrLowerCase] == 0) continue;
    const size_t start = std::min(pieces[i].second, text.size());
    const size_t end = i + 1 < pieces.size() ? std::min(pieces[i + 1].second, text.size()) : text.size();
    if (end <= start) continue;
    if (const char* buffer = ste_CaseBuffer(document, style, text.data() + start, static_cast<int64_t>(end - start)))
      std::copy(buffer, buffer + (end - start), cased.begin() + static_cast<ptrdiff_t>(start));
  }
  return cased;
}

bool linksReach(const SteDocument& document, int64_t from, size_t length, const CTextRenderer::Options& options) {
  if (!options.links) return false;
  const int64_t to = from + static_cast<int64_t>(length);
  return std::ranges::any_of(document.linkSources, [&](const SteLinkRecord& link) {
    return link.start <= document.textLength && link.end > from && link.start < to;
  });
}

// Whether the runs that runsOf would make for the text are `runs`, asked without making the list: a part that an
// edit left alone compares its runs one by one with what their records make now, in `made`.
bool sameRuns(SteDocument& document, int64_t from, size_t length, const CTextRenderer::Options& options,
              const std::vector<LineStyleRun>& runs, LineStyleRun& made) {
  if (linksReach(document, from, length, options)) return runsOf(document, from, length, options) == runs;
  size_t next = 0;
  bool same = true;
  forEachRun(document, from, length, [&](const SteStyleRecord& style, size_t start) {
    if (next == runs.size()) return same = false;
    fillRun(document, style, start, options, made);
    return same = made == runs[next++];
  });
  return same && next == runs.size();
}

// Anti-alias modes: 0 none, 1 smoothed from the threshold's size up (a paragraph by its largest run), 9 sub-pixel;
// every other mode smooths in grey. Hinting modes: 0 and 1 (automatic) leave outlines as drawn, 2 fits them lightly
// to the pixel grid and 3, for television, fully.
LineParagraphStyle rendered(LineParagraphStyle style, const CTextRenderer::Options& options,
                            const std::vector<LineStyleRun>& runs) {
  switch (options.antiAliasMode) {
    case 0: style.smoothing = LineSmoothing::None; break;
    case 1: {
      double largest = 0;
      for (const LineStyleRun& run : runs) largest = std::max(largest, run.size);
      if (largest < static_cast<double>(options.antiAliasThreshold)) style.smoothing = LineSmoothing::None;
      break;
    }
    case 9: style.smoothing = LineSmoothing::Subpixel; break;
    default: break;
  }
  style.hinting = options.hintingMode == 3   ? LineHinting::Full
                  : options.hintingMode == 2 ? LineHinting::Slight
                                             : LineHinting::None;
  return style;
}

// The widths of a row's cells, each given as the value of its record (`values`), the columns it spans and what its
// words need (`leasts`), in a table `table` wide of `columns` columns. A cell has a width of its own (a rich-text
// cell's edge, or one that the page gave), or, in the form that the fitting of columns writes, the width it wants in
// the upper half of the value over its least width in the lower; the wanted widths give way, down to the least, where
// the table has no room for them. The cells with neither share what the others leave of the table, as many columns
// as each spans; one whose words or nested tables need more than its share takes what they need and the others share
// the rest, where the table has room for that.
std::vector<double> shareRow(const std::vector<int64_t>& values, const std::vector<double>& spans,
                             const std::vector<double>& leasts, size_t columns, double table) {
  constexpr int64_t kHalf = 0xFFFF;
  constexpr double kLeastShare = 12;
  const size_t cells = values.size();
  std::vector<double> widths(cells, 0), least(cells, 0);
  std::vector<bool> wants(cells, false);
  double given = 0, wanted = 0, givenSpans = 0;
  for (size_t c = 0; c < cells; ++c) {
    const int64_t value = values[c];
    const int64_t upper = value >> 16 & 0x7FFF, lower = value & kHalf;
    if (upper > 0) {
      widths[c] = static_cast<double>(upper);
      least[c] = static_cast<double>(lower);
      wants[c] = true;
      wanted += widths[c];
    } else if (lower > 0) {
      widths[c] = static_cast<double>(lower);
      given += widths[c];
    }
    if (widths[c] > 0) givenSpans += spans[c];
  }
  // Where the table has no room for the wanted widths, the cells without a width give way with them from an equal
  // share of the table, so that their words stay in view.
  double unsized = 0, leastUnsized = 0;
  for (size_t c = 0; c < cells; ++c)
    if (widths[c] <= 0) {
      unsized += table * spans[c] / static_cast<double>(std::max<size_t>(columns, 1));
      leastUnsized += kLeastShare * spans[c];
    }
  const double room = std::max(0.0, table - given);
  const auto leastOf = [&](size_t c) { return c < leasts.size() ? leasts[c] : 0.0; };
  // They give way too where the cells without a width would have less room than their words need.
  double wordsUnsized = 0;
  for (size_t c = 0; c < cells; ++c)
    if (widths[c] <= 0) wordsUnsized += std::max(kLeastShare * spans[c], leastOf(c));
  const bool tight = wanted > 0 && wanted + leastUnsized > room;
  if (tight || (wanted > 0 && wanted + wordsUnsized > room)) {
    const std::vector<double> asGiven = widths;
    const double scale = room / (wanted + unsized);
    // What each cell that gives way would have at the table's width, and the least it gives way to.
    std::vector<double> full(cells, 0), floor(cells, 0);
    std::vector<bool> givesWay(cells, false);
    bool breaks = false;
    for (size_t c = 0; c < cells; ++c) {
      if (!wants[c] && widths[c] > 0) continue;
      givesWay[c] = true;
      full[c] = wants[c] ? widths[c] : table * spans[c] / static_cast<double>(columns);
      floor[c] = wants[c] ? least[c] : kLeastShare * spans[c];
      widths[c] = std::max(floor[c], full[c] * scale);
      breaks = breaks || widths[c] < leastOf(c);
    }
    // A cell whose words would break keeps the room they need, and the others give way the more, in proportion,
    // where the text has room for every cell's words; otherwise they give way alike, as if none needed more.
    double needed = 0;
    for (size_t c = 0; c < cells; ++c)
      if (givesWay[c]) needed += std::max(floor[c], leastOf(c));
    if (breaks && needed <= room) {
      std::vector<bool> kept(cells, false);
      for (bool again = true; again;) {
        again = false;
        double rest = room, fulls = 0;
        for (size_t c = 0; c < cells; ++c) {
          if (!givesWay[c]) continue;
          if (kept[c])
            rest -= std::max(floor[c], leastOf(c));
          else
            fulls += full[c];
        }
        const double share = fulls > 0 ? rest / fulls : 0;
        for (size_t c = 0; c < cells; ++c) {
          if (!givesWay[c] || kept[c] || full[c] * share >= std::max(floor[c], leastOf(c))) continue;
          kept[c] = again = true;
        }
        if (again) continue;
        for (size_t c = 0; c < cells; ++c)
          if (givesWay[c]) widths[c] = kept[c] ? std::max(floor[c], leastOf(c)) : full[c] * share;
      }
    } else if (!tight) {
      widths = asGiven;
    }
  }
  double used = 0;
  for (const double w : widths) used += w;
  const double left = std::max(0.0, table - used);
  const double sharing = std::max(1.0, static_cast<double>(columns) - givenSpans);
  double pool = givenSpans > 0 ? left : table, poolSpans = sharing;
  std::vector<bool> held(cells, false);
  for (bool again = true; again && poolSpans > 0;) {
    again = false;
    for (size_t c = 0; c < cells; ++c) {
      if (widths[c] > 0 || held[c] || leastOf(c) <= pool * spans[c] / poolSpans) continue;
      held[c] = again = true;
      pool -= leastOf(c);
      poolSpans -= spans[c];
    }
  }
  // Where the others would be left less than their least, every cell keeps its share as if none needed more.
  bool fits = pool >= 0;
  for (size_t c = 0; c < cells && fits; ++c)
    if (widths[c] <= 0 && !held[c]) fits = poolSpans > 0 && pool * spans[c] / poolSpans >= kLeastShare * spans[c];
  if (!fits) {
    pool = givenSpans > 0 ? left : table;
    poolSpans = sharing;
    held.assign(cells, false);
  }
  for (size_t c = 0; c < cells; ++c) {
    if (widths[c] > 0) continue;
    const double share = held[c]          ? leastOf(c)
                         : givenSpans > 0 ? std::max(kLeastShare * spans[c], pool * spans[c] / poolSpans)
                                          : pool * spans[c] / poolSpans;
    widths[c] = std::max(1.0, share);
  }
  return widths;
}

// The widths of a row's cells in a text `width` wide (none: as many default columns as the table has). A cell without
// a width that spans columns which one-column cells of other rows describe (`known`, one a cell: those cells' values,
// 0 for a column that none describes) takes those columns as those rows do, and shares with the others only for the
// rest, so that it stays in line with the rows below.
std::vector<double> cellWidths(const SteParagraphRecord& format, size_t cells, size_t columns, double width,
                               const std::vector<double>& leasts, const std::vector<std::vector<int64_t>>& known) {
  constexpr int kSpanShift = 24;
  const double table = width > 0 ? width - static_cast<double>(format.leftIndent) -
                                       static_cast<double>(std::max<int64_t>(format.rightIndent, 0))
                                 : kDefaultColumnWidth * static_cast<double>(columns);
  const size_t described = static_cast<size_t>(std::clamp<int>(format.tabCount, 0, kMaxTabs));
  // The cells as the rows below see them, each with the cell of this row it is part of.
  std::vector<int64_t> values;
  std::vector<double> spans, needs;
  std::vector<size_t> of;
  const auto add = [&](int64_t value, int64_t span, double need, size_t cell) {
    values.push_back(value);
    spans.push_back(static_cast<double>(span));
    needs.push_back(need);
    of.push_back(cell);
  };
  for (size_t c = 0; c < cells; ++c) {
    const int64_t value = c < described ? format.tabs[c].tabPosition : 0;
    const int64_t span = c < described ? std::max<int64_t>(format.tabs[c].tabKind >> kSpanShift & 0xFF, 1) : 1;
    const double need = c < leasts.size() ? leasts[c] : 0.0;
    const int64_t describedColumns =
        c < known.size() ? std::ranges::count_if(known[c], [](int64_t v) { return v != 0; }) : 0;
    if (value != 0 || describedColumns == 0 || describedColumns >= span) {
      add(value, span, need, c);
      continue;
    }
    // What its words need of the columns without a width, which the rest is.
    add(0, span - describedColumns, need, c);
    for (const int64_t v : known[c])
      if (v != 0) add(v, 1, 0, c);
  }
  const std::vector<double> shared = shareRow(values, spans, needs, columns, table);
  std::vector<double> widths(cells, 0);
  for (size_t k = 0; k < shared.size(); ++k) widths[of[k]] += shared[k];
  return widths;
}

// The alignment a cell gives its own text, which goes before the row's. Its record's kind holds it in the low byte,
// in the codes both of a page's cells (1 left, 2 centre, 3 right) and of a rich-text document's (0 left, 2 centre,
// 3 right, 4 justified). A page's cell always names one, so the alignment of a table that a page centres or sets
// at the right places the table and leaves its cells' words at their left, as a browser does; a rich-text cell at
// the left has the row's.
std::optional<LineAlignment> cellAlignment(const SteTabRecord& cell) {
  switch (cell.tabKind & 0xFF) {
    case 1: return LineAlignment::Left;
    case 2: return LineAlignment::Center;
    case 3: return LineAlignment::Right;
    case 4: return LineAlignment::Justify;
    default: return std::nullopt;
  }
}

// A colour of a table record, 8-bit channels with red in the low byte, as an opaque pixel.
uint32_t pixelOf(int64_t packed) {
  return 0xFF000000u | static_cast<uint32_t>(packed & 0xFF) << 16 | static_cast<uint32_t>(packed & 0xFF00) |
         static_cast<uint32_t>(packed >> 16 & 0xFF);
}

// Fills a box, given in points, clipped to the bitmap.
void fillBox(uint8_t* pixels, int width, int height, int stride, double top, double left, double bottom, double right,
             double scale, uint32_t pixel) {
  const auto at = [&](double value, int limit) {
    return static_cast<int>(std::clamp<double>(std::floor(value * scale), 0, limit));
  };
  const int y0 = at(top, height), y1 = at(bottom, height), x0 = at(left, width), x1 = at(right, width);
  for (int y = y0; y < y1; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * stride);
    std::fill(row + x0, row + x1, pixel);
  }
}

// The room a border's side takes, one byte a side (left, right, top, bottom): its line's width; for a double line a
// second line as wide one step (the width and one) further in; for a shadow on the right or the bottom the shadow
// beside the line; and for a bevelled side two thin lines a step apart and room beyond them.
double sideWidth(int64_t borders, int side) {
  const int64_t byte = borders >> (8 * side) & 0xFF;
  const auto width = static_cast<double>(byte & 0x7);
  if ((byte & kSideBevel) != 0) return width + 3;
  if (width <= 0) return width;
  if ((byte & kSideDouble) != 0) return 2 * width + 1;
  if ((byte & kSideShadow) != 0 && (side == 1 || side == 3)) return 2 * width;
  return width;
}

// A pixel's colour made lighter or darker, as a bevelled side shades the colour of its border.
uint32_t shadedPixel(uint32_t pixel, int percent) {
  const SteColor color{.red = static_cast<uint16_t>((pixel >> 16 & 0xFF) * 257),
                       .green = static_cast<uint16_t>((pixel >> 8 & 0xFF) * 257),
                       .blue = static_cast<uint16_t>((pixel & 0xFF) * 257)};
  return pixelOf(ste_ShadeColor(color, percent));
}

// The border's lines, each inside the box on its side and as wide as its side's byte says; a double side draws its
// second line a step further in, its ends a step in from the sides beside it, and a dotted side draws its lines as
// dots as long as the line is wide, as far apart. A shadow on the right or the bottom side stands at the box's edge,
// the box's lines inside it, moved down or right by its width. A bevelled side is two lines a point wide, a step (the
// width and one) apart, as if lit from the top left: on the top and the left the outer one lighter than the border's
// colour and the inner one darker, on the right and the bottom the other way round, the outer ones' ends a point in.
void drawBorders(uint8_t* pixels, int width, int height, int stride, double top, double left, double bottom,
                 double right, double scale, int64_t borders, const std::array<uint32_t, 4>& colors) {
  const auto byteOf = [&](int byte) { return borders >> (8 * byte) & 0xFF; };
  const auto bevelled = [&](int byte) { return (byteOf(byte) & kSideBevel) != 0; };
  const auto lineWidth = [&](int byte) { return bevelled(byte) ? 0.0 : static_cast<double>(byteOf(byte) & 0x7); };
  const auto doubled = [&](int byte) { return (byteOf(byte) & kSideDouble) != 0 && lineWidth(byte) > 0; };
  // Side `byte`'s line over the box given, along its longer edge.
  const auto fill = [&](int byte, double t, double l, double b, double r, uint32_t pixel) {
    const double w = lineWidth(byte);
    if ((byteOf(byte) & kSideDotted) == 0 || w <= 0) {
      fillBox(pixels, width, height, stride, t, l, b, r, scale, pixel);
    } else if (r - l >= b - t) {
      for (double x = l; x < r; x += 2 * w)
        fillBox(pixels, width, height, stride, t, x, b, std::min(x + w, r), scale, pixel);
    } else {
      for (double y = t; y < b; y += 2 * w)
        fillBox(pixels, width, height, stride, y, l, std::min(y + w, b), r, scale, pixel);
    }
  };
  const double shadowRight = (byteOf(1) & kSideShadow) != 0 && !doubled(1) ? lineWidth(1) : 0.0;
  const double shadowBottom = (byteOf(3) & kSideShadow) != 0 && !doubled(3) ? lineWidth(3) : 0.0;
  const double outerRight = right, outerBottom = bottom;
  right -= shadowRight;
  bottom -= shadowBottom;
  if (const double w = lineWidth(0); w > 0) fill(0, top, left, bottom, left + w, colors[0]);
  if (const double w = lineWidth(2); w > 0) fill(2, top, left, top + w, right, colors[1]);
  if (const double w = lineWidth(1); w > 0) fill(1, top, right - w, bottom, right, colors[2]);
  if (const double w = lineWidth(3); w > 0) fill(3, bottom - w, left, bottom, right, colors[3]);
  if (shadowRight > 0) fill(1, top + shadowRight, right, outerBottom, outerRight, colors[2]);
  if (shadowBottom > 0) fill(3, bottom, left + shadowBottom, outerBottom, outerRight, colors[3]);
  // Where a side beside a double one is drawn, the second line keeps a step clear of it.
  const auto across = [&](int side, double step) { return lineWidth(side) > 0 ? step : 0.0; };
  if (doubled(0)) {
    const double w = lineWidth(0), step = w + 1;
    fill(0, top + across(2, step), left + step, bottom - across(3, step), left + step + w, colors[0]);
  }
  if (doubled(2)) {
    const double w = lineWidth(2), step = w + 1;
    fill(2, top + step, left + across(0, step), top + step + w, right - across(1, step), colors[1]);
  }
  if (doubled(1)) {
    const double w = lineWidth(1), step = w + 1;
    fill(1, top + across(2, step), right - step - w, bottom - across(3, step), right - step, colors[2]);
  }
  if (doubled(3)) {
    const double w = lineWidth(3), step = w + 1;
    fill(3, bottom - step - w, left + across(0, step), bottom - step, right - across(1, step), colors[3]);
  }
  // Bevelled sides: the colours index left, top, right, bottom as the bytes do left, right, top, bottom.
  constexpr int kColorOf[4] = {0, 2, 1, 3};
  for (int byte = 0; byte < 4; ++byte) {
    if (!bevelled(byte)) continue;
    const double step = static_cast<double>(byteOf(byte) & 0x7) + 1;
    const uint32_t light = shadedPixel(colors[kColorOf[byte]], kBevelLighter);
    const uint32_t dark = shadedPixel(colors[kColorOf[byte]], -kBevelDarker);
    const bool lit = byte == 0 || byte == 2;
    for (const auto& [in, pixel] : {std::pair{0.0, lit ? light : dark}, {step, lit ? dark : light}}) {
      // The inner line ends where the inner lines of the sides beside it run, so that the two make nested frames;
      // where no side is drawn beside it, as between paragraphs that share a box, it runs to the box's edge.
      const double end = std::max(in, 1.0);
      const bool vertical = byte < 2;
      const double first = byteOf(vertical ? 2 : 0) != 0 ? end : 0, last = byteOf(vertical ? 3 : 1) != 0 ? end : 0;
      switch (byte) {
        case 0:
          fillBox(pixels, width, height, stride, top + first, left + in, bottom - last, left + in + 1, scale, pixel);
          break;
        case 1:
          fillBox(pixels, width, height, stride, top + first, right - in - 1, bottom - last, right - in, scale, pixel);
          break;
        case 2:
          fillBox(pixels, width, height, stride, top + in, left + first, top + in + 1, right - last, scale, pixel);
          break;
        default:
          fillBox(pixels, width, height, stride, bottom - in - 1, left + first, bottom - in, right - last, scale,
                  pixel);
          break;
      }
    }
  }
}

// Whether two paragraphs' formats put them in one box: the same borders, shading, colours, spacing and indents.
bool sameBox(const SteParagraphRecord& a, const SteParagraphRecord& b) {
  if (a.isTable() || b.isTable()) return false;
  const auto& x = a.tableBlock;
  const auto& y = b.tableBlock;
  return (x[kTableBorderFlags] != 0 || x[kTableShading] != 0) && x[kTableBorderFlags] == y[kTableBorderFlags] &&
         x[kTableShading] == y[kTableShading] && x[kTableBorderSpacing] == y[kTableBorderSpacing] &&
         a.borderColors == b.borderColors && a.leftIndent == b.leftIndent && a.rightIndent == b.rightIndent &&
         std::min<int64_t>(a.firstIndent, 0) == std::min<int64_t>(b.firstIndent, 0);
}

// A row's cells, its text split at tabs.
std::vector<std::string_view> cellsOf(std::string_view rowText) {
  std::vector<std::string_view> cells;
  for (size_t from = 0;;) {
    const size_t tab = rowText.find('\t', from);
    cells.push_back(rowText.substr(from, tab == std::string::npos ? tab : tab - from));
    if (tab == std::string::npos) break;
    from = tab + 1;
  }
  return cells;
}

// A cell's own borders, else the row's, with the added ones; its words keep clear of them by its margins.
int64_t bordersOf(const SteParagraphRecord& format, size_t cell) {
  const SteTabRecord* own = cell < static_cast<size_t>(kMaxTabs) ? &format.tabs[cell] : nullptr;
  return (own && own->tabLeader != 0 ? own->tabLeader : format.tableBlock[kTableBorderFlags]) |
         format.tableBlock[kTableAddedBorders];
}

double marginOf(int64_t borders, int side) { return std::max(kCellMargin, sideWidth(borders, side) + 1); }

// The style a cell's text is laid out in, `width` wide.
LineParagraphStyle cellStyleOf(const SteParagraphRecord& format, size_t cell, double width) {
  LineParagraphStyle style = paragraphStyleOf(format, width);
  if (const auto own = cell < static_cast<size_t>(kMaxTabs) ? cellAlignment(format.tabs[cell]) : std::nullopt)
    style.alignment = *own;
  style.leftIndent = style.rightIndent = style.firstIndent = 0;
  style.tabs.clear();
  style.lineFeedBreaks = true;
  return style;
}

// Makes the anchor's character at `at` of a cell of `size` bytes take `room` in its line, a run of its own.
void giveRoom(std::vector<LineStyleRun>& runs, size_t at, size_t size, const LineObjectRoom& room) {
  size_t k = 0;
  while (k + 1 < runs.size() && runs[k + 1].start <= at) ++k;
  LineStyleRun own = runs[k];
  own.start = at;
  own.inked = false;
  own.underline = LineUnderline::None;
  own.strikeout = own.overline = false;
  own.object = room;
  LineStyleRun after = runs[k];
  after.start = at + 1;
  const bool split = runs[k].start < at;
  const bool resumes = at + 1 < size && (k + 1 == runs.size() || runs[k + 1].start > at + 1);
  if (split) {
    runs.insert(runs.begin() + static_cast<ptrdiff_t>(k + 1), own);
    ++k;
  } else {
    runs[k] = own;
  }
  if (resumes) runs.insert(runs.begin() + static_cast<ptrdiff_t>(k + 1), after);
}

// The widest word of a layout of `drawn`: what the line must hold for no word to break.
double widestWord(const LineLayout& layout, std::string_view drawn) {
  double widest = 0;
  int64_t index = 0, first = -1;
  for (size_t i = 0; i <= drawn.size(); ++i) {
    const bool end = i == drawn.size();
    if (!end && (static_cast<uint8_t>(drawn[i]) & 0xC0) == 0x80) continue;
    const bool blank = end || static_cast<uint8_t>(drawn[i]) <= ' ';
    if (!blank && first < 0) first = index;
    if (blank && first >= 0) {
      const LineRect a = layout.charRect(first), b = layout.charRect(index - 1);
      widest = std::max(widest, std::max(a.right, b.right) - std::min(a.left, b.left));
      first = -1;
    }
    if (!end) ++index;
  }
  return widest;
}

}  // namespace

double CTextRenderer::cellLeast(SteDocument& document, const SteParagraphRecord& format, size_t cell, int64_t cellStart,
                                std::string_view text, const Options& options) {
  const int64_t borders = bordersOf(format, cell);
  const double margins = marginOf(borders, 0) + marginOf(borders, 1);
  if (text.empty()) return margins;
  std::vector<LineStyleRun> runs = runsOf(document, cellStart, text.size(), options);
  if (runs.empty()) return margins;
  std::string drawn = casedText(document, cellStart, text);
  for (size_t at = text.find(kSubRefAnchor); at != std::string_view::npos; at = text.find(kSubRefAnchor, at + 1)) {
    const double nested = nestedLeast(document, cellStart + static_cast<int64_t>(at), options);
    if (nested <= 0) continue;
    giveRoom(runs, at, text.size(), LineObjectRoom{.width = nested, .ascent = 1, .descent = 0});
    drawn[at] = 'X';
  }
  for (char& byte : drawn) {
    if (static_cast<uint8_t>(byte) < 0x20 && byte != '\n') byte = ' ';
  }
  // Every row of a table is measured again whenever a row is laid out, so what its words need is kept by what they
  // are drawn of, which is all it depends on, for the texts that are laid out again and again.
  struct Measured {
    std::vector<LineStyleRun> runs;
    double widest = 0;
  };
  thread_local std::unordered_map<std::string, std::vector<Measured>> known;
  constexpr size_t kKnownTexts = 4096;
  std::string key = fmt::format("{} {} {}|", options.antiAliasMode, options.antiAliasThreshold, options.hintingMode);
  key += drawn;
  std::vector<Measured>& alike = known[key];
  const auto found = std::ranges::find_if(alike, [&](const Measured& entry) { return entry.runs == runs; });
  double widest = 0;
  if (found != alike.end()) {
    widest = found->widest;
  } else {
    const LineLayout layout(drawn, runs, rendered(cellStyleOf(format, cell, -1), options, runs));
    widest = widestWord(layout, drawn);
    if (known.size() > kKnownTexts) {
      known.clear();
      known[key].push_back({std::move(runs), widest});
    } else {
      alike.push_back({std::move(runs), widest});
    }
  }
  // A point over, so that no rounding of the width it is laid out in breaks the word.
  return std::ceil(widest) + 1 + margins;
}

std::vector<double> CTextRenderer::tableLeasts(SteDocument& document, int64_t offset, const Options& options) {
  SteRange table{offset, offset};
  ste_TableRange(document, offset, table);
  if (table.end <= table.start) table = {offset, ste_NextParagraphStart(document, offset)};
  std::vector<double> leasts;
  // A cell that spans columns needs the room of its word from them together.
  struct Spanning {
    size_t column = 0, span = 0;
    double least = 0;
    bool unsized = false;
  };
  std::vector<Spanning> spanning;
  for (int64_t row = table.start; row < table.end;) {
    // Copies: measuring a nested table swaps its text in.
    const SteParagraphRecord format = ste_ParagraphFormatAtOffset(document, row);
    const int64_t next = ste_NextParagraphStart(document, row);
    const std::string_view inBlock = ste_TextPointer(document, row);
    std::string text(
        inBlock.substr(0, std::min<size_t>(inBlock.size(), static_cast<size_t>(std::max<int64_t>(next - row, 0)))));
    while (!text.empty() && isBreak(text.back())) text.pop_back();
    size_t column = 0, from = 0, c = 0;
    for (const std::string_view cell : cellsOf(text)) {
      const int64_t span =
          c < static_cast<size_t>(kMaxTabs) ? std::max<int64_t>(format.tabs[c].tabKind >> 24 & 0xFF, 1) : 1;
      const double least = cellLeast(document, format, c, row + static_cast<int64_t>(from), cell, options);
      if (leasts.size() < column + static_cast<size_t>(span)) leasts.resize(column + static_cast<size_t>(span), 0);
      if (span == 1)
        leasts[column] = std::max(leasts[column], least);
      else
        spanning.push_back({column, static_cast<size_t>(span), least,
                            c < static_cast<size_t>(kMaxTabs) && format.tabs[c].tabPosition == 0});
      column += static_cast<size_t>(span);
      from += cell.size() + 1;
      ++c;
    }
    if (next <= row) break;
    row = next;
  }
  // What the columns it spans lack of its room is shared among them; for a cell without a width, among those that
  // no row gives a width, where there are any, since the others are as wide as given.
  const std::vector<int64_t> given = givenColumns(document, offset);
  for (const Spanning& cell : spanning) {
    const auto givenWidth = [&](size_t k) -> double {
      const int64_t value = cell.unsized && k < given.size() ? given[k] : 0;
      return static_cast<double>((value >> 16 & 0x7FFF) > 0 ? value >> 16 & 0x7FFF : value & 0xFFFF);
    };
    double together = 0, sharing = 0;
    for (size_t k = cell.column; k < cell.column + cell.span; ++k) {
      const double own = givenWidth(k);
      together += own > 0 ? own : leasts[k];
      sharing += own > 0 ? 0 : 1;
    }
    if (cell.least <= together) continue;
    for (size_t k = cell.column; k < cell.column + cell.span; ++k)
      if (sharing == 0 || givenWidth(k) == 0)
        leasts[k] += (cell.least - together) / (sharing > 0 ? sharing : static_cast<double>(cell.span));
  }
  return leasts;
}

std::vector<int64_t> CTextRenderer::givenColumns(SteDocument& document, int64_t offset) {
  SteRange table{offset, offset};
  ste_TableRange(document, offset, table);
  if (table.end <= table.start) table = {offset, ste_NextParagraphStart(document, offset)};
  std::vector<int64_t> given;
  for (int64_t row = table.start; row < table.end;) {
    const SteParagraphRecord& format = ste_ParagraphFormatAtOffset(document, row);
    size_t column = 0;
    for (int c = 0; c < std::clamp<int>(format.tabCount, 0, kMaxTabs); ++c) {
      const size_t span = static_cast<size_t>(std::max<int64_t>(format.tabs[c].tabKind >> 24 & 0xFF, 1));
      if (given.size() < column + span) given.resize(column + span, 0);
      if (span == 1 && given[column] == 0) given[column] = format.tabs[c].tabPosition;
      column += span;
    }
    const int64_t next = ste_NextParagraphStart(document, row);
    if (next <= row) break;
    row = next;
  }
  return given;
}

double CTextRenderer::nestedLeast(SteDocument& document, int64_t offset, const Options& options) {
  const SteSubRefPtr subRef = ste_SubRefAt(document, offset);
  if (!subRef) return 0;
  double least = 0;
  ste_EnterSubRef(document, subRef);
  for (int64_t at = 0; at < document.textLength;) {
    if (const SteParagraphRecord* format = ste_TableFormatAt(document, at)) {
      double sum = static_cast<double>(std::max<int64_t>(format->leftIndent, 0));
      for (const double w : tableLeasts(document, at, options)) sum += w;
      least = std::max(least, sum);
      SteRange table{at, at};
      ste_TableRange(document, at, table);
      if (table.end > at) {
        at = table.end;
        continue;
      }
    }
    const int64_t next = ste_NextParagraphStart(document, at);
    if (next <= at) break;
    at = next;
  }
  ste_LeaveSubRef(document);
  return least;
}

std::optional<CTextRenderer::Nested> CTextRenderer::layOutNested(SteDocument& document, int64_t offset, double width,
                                                                 const Options& options) {
  const SteSubRefPtr subRef = ste_SubRefAt(document, offset);
  if (!subRef) return std::nullopt;
  Nested nested;
  Options inner = options;
  inner.width = width;
  double widest = 0;
  // The nested text's paragraphs are laid out as the document's are, with its content swapped in.
  ste_EnterSubRef(document, subRef);
  int64_t reached = 0;  // where the layouts so far end
  for (size_t i = 0; i < document.textBlocks.size(); ++i) {
    auto paragraph = std::make_unique<CTextRenderer>();
    const int64_t start = document.textBlocks[i].start();
    paragraph->Layout(document, i, inner, std::max<int64_t>(reached - start, 0));
    reached = start + paragraph->rangeEnd();
    nested.tops.push_back(nested.height);
    nested.height += paragraph->height();
    widest = std::max(widest, paragraph->width());
    nested.paragraphs.push_back(std::move(paragraph));
  }
  ste_LeaveSubRef(document);
  // An empty line after the nested table's last row is where the text after it would go on; it has no room here.
  if (!nested.paragraphs.empty()) {
    const CTextRenderer& last = *nested.paragraphs.back();
    if (last.parts_.size() > 1 && !last.parts_.back()->tableRow && last.parts_.back()->text.empty())
      nested.height -= last.parts_.back()->height;
  }
  if (nested.height <= 0 || widest <= 0) return std::nullopt;
  return nested;
}

template <class Visit>
void CTextRenderer::forEachNested(const Cell& cell, Visit&& visit) {
  for (const Nested& nested : cell.nested) {
    const std::vector<LineBox>& lines = cell.layout.lines();
    if (lines.empty()) continue;
    const LineBox& line = lines[std::min(cell.layout.lineOf(nested.index), lines.size() - 1)];
    const LineRect box = cell.layout.charRect(nested.index);
    visit(nested, box.left, line.baseline - nested.height);
  }
}

template <class Visit>
void CTextRenderer::forEachNestedPlace(Visit&& visit) const {
  for (const auto& part : parts_) {
    if (!part->tableRow) continue;
    for (const Cell& cell : part->cells) {
      forEachNested(cell, [&](const Nested& nested, double h, double v) {
        visit(NestedPlace{.index = cell.start + nested.index,
                          .left = cell.left + cell.textLeft + h,
                          .top = part->top + cell.textTop + v,
                          .width = nested.width,
                          .height = nested.height,
                          .layoutWidth = nested.layoutWidth});
      });
    }
  }
}

std::optional<CTextRenderer::NestedPlace> CTextRenderer::NestedAtPoint(double x, double y) const {
  std::optional<NestedPlace> found;
  forEachNestedPlace([&](const NestedPlace& place) {
    if (x >= place.left && x < place.left + place.width && y >= place.top && y < place.top + place.height)
      found = place;
  });
  return found;
}

std::optional<CTextRenderer::NestedPlace> CTextRenderer::NestedAtChar(int64_t offset) const {
  std::optional<NestedPlace> found;
  forEachNestedPlace([&](const NestedPlace& place) {
    if (place.index == offset) found = place;
  });
  return found;
}

// A table row's cells, split at tabs: each is a paragraph of its own in its column. Answers the row's right edge.
double CTextRenderer::layOutRow(SteDocument& document, const SteParagraphRecord& format, std::string_view partText,
                                int64_t partStart, double width, const Options& options, TableLeasts& measured,
                                Part& part) {
  const std::vector<std::string_view> cells = cellsOf(partText);
  const size_t columns =
      std::max<size_t>(cells.size(), static_cast<size_t>(std::max<int64_t>(format.tableBlock[kTableColumns], 1)));
  // What the words and nested tables of each column need, over every row of the table, so that its rows keep
  // their columns in line.
  SteRange table{partStart, partStart};
  ste_TableRange(document, partStart, table);
  auto known = std::ranges::find_if(measured, [&](const auto& entry) { return entry.first == table.start; });
  if (table.end <= table.start || known == measured.end()) {
    measured.emplace_back(table.end > table.start ? table.start : -1,
                          TableColumns{tableLeasts(document, partStart, options), givenColumns(document, partStart)});
    known = measured.end() - 1;
  }
  const TableColumns& measures = known->second;
  std::vector<double> leasts(cells.size(), 0);
  // A cell without a width over columns that other rows give widths: those columns' records, and what its words
  // need of its columns without one.
  std::vector<std::vector<int64_t>> given(cells.size());
  for (size_t c = 0, column = 0; c < cells.size(); ++c) {
    const size_t span =
        c < static_cast<size_t>(kMaxTabs) ? std::max<size_t>(format.tabs[c].tabKind >> 24 & 0xFF, 1) : 1;
    const bool unsized = span > 1 && c < static_cast<size_t>(kMaxTabs) && format.tabs[c].tabPosition == 0;
    for (size_t k = column; k < column + span; ++k) {
      const int64_t own = unsized && k < measures.given.size() ? measures.given[k] : 0;
      if (unsized) given[c].push_back(own);
      if (own == 0 && k < measures.leasts.size()) leasts[c] += measures.leasts[k];
    }
    column += span;
  }
  const std::vector<double> widths = cellWidths(format, cells.size(), columns, width, leasts, given);
  // A centred or right-aligned table narrower than the text stands in the middle, or at the right, of the room it
  // leaves.
  double left = static_cast<double>(format.leftIndent);
  double used = 0;
  for (const double w : widths) used += w;
  const double room =
      width > 0 ? std::max(0.0, width - left - static_cast<double>(std::max<int64_t>(format.rightIndent, 0)) - used)
                : 0.0;
  if (format.alignment == kAlignCentre) left += room / 2;
  if (format.alignment == kAlignRight || format.alignment == kAlignForcedRight) left += room;
  int64_t cellChar = part.start;
  size_t cellByte = 0;
  for (size_t c = 0; c < cells.size(); ++c) {
    const double column = widths[c];
    const SteTabRecord* own = c < static_cast<size_t>(kMaxTabs) ? &format.tabs[c] : nullptr;
    const int64_t borders = bordersOf(format, c);
    const double marginLeft = marginOf(borders, 0), marginRight = marginOf(borders, 1),
                 marginTop = marginOf(borders, 2), marginBottom = marginOf(borders, 3);
    LineParagraphStyle style = cellStyleOf(format, c, column - marginLeft - marginRight);
    const int64_t cellStart = partStart + static_cast<int64_t>(cellByte);
    std::vector<LineStyleRun> runs = runsOf(document, cellStart, cells[c].size(), options);
    std::string drawn = casedText(document, cellStart, cells[c]);
    // Each table nested in the cell takes the room of its anchor, as wide as the table and as high, on the baseline.
    std::vector<Nested> nested;
    const double inner = std::max(1.0, column - marginLeft - marginRight);
    for (size_t at = cells[c].find(kSubRefAnchor); at != std::string_view::npos;
         at = cells[c].find(kSubRefAnchor, at + 1)) {
      if (runs.empty()) break;
      std::optional<Nested> laid = layOutNested(document, cellStart + static_cast<int64_t>(at), inner, options);
      if (!laid) continue;
      double tableWidth = 0;
      for (const auto& paragraph : laid->paragraphs) tableWidth = std::max(tableWidth, paragraph->width());
      laid->width = std::min(tableWidth, inner);
      laid->layoutWidth = inner;
      giveRoom(runs, at, cells[c].size(),
               LineObjectRoom{.width = laid->width, .ascent = laid->height, .descent = 0, .keepsItsHeight = true});
      // A letter, which keeps to its line, stands for the anchor; it is never drawn.
      drawn[at] = 'X';
      laid->index = txt_CountChars(std::string_view(drawn).substr(0, at));
      nested.push_back(std::move(*laid));
    }
    // Control characters other than line breaks draw as blanks, as they do outside tables; each stays one byte.
    for (char& byte : drawn) {
      if (static_cast<uint8_t>(byte) < 0x20 && byte != '\n') byte = ' ';
    }
    Cell cell{cellChar, 0, left, column, LineLayout(drawn, runs, rendered(std::move(style), options, runs))};
    cell.nested = std::move(nested);
    cell.end = cellChar + cell.layout.length();
    cell.textLeft = marginLeft;
    cell.textTop = marginTop;
    // The column's own colour, else the row's.
    const int64_t color = own && own->tabRef != 0 ? own->tabRef : format.tableBlock[kTableShading];
    if (color != 0) cell.fill = pixelOf(color);
    cell.borders = borders;
    for (size_t side = 0; side < 4; ++side) {
      cell.borderPixels[side] = format.borderColors[side] != 0 ? pixelOf(format.borderColors[side]) : kBorderPixel;
    }
    part.height = std::max(part.height, cell.layout.height() + marginTop + marginBottom);
    cellChar = cell.end + 1;
    cellByte += cells[c].size() + 1;
    left += column;
    part.cells.push_back(std::move(cell));
  }
  return left;
}

namespace {

// The document's byte at `offset`, 0 outside the text.
char byteAt(SteDocument& document, int64_t offset) {
  if (offset < 0 || offset >= document.textLength) return 0;
  const std::string_view text = ste_TextPointer(document, offset);
  return text.empty() ? 0 : text.front();
}

// The text after `from` up to the first byte that ends a part (none beyond `limit` bytes), across blocks; `ended`
// tells whether it reached that byte or the end of the text.
std::string textOnFrom(SteDocument& document, int64_t from, size_t limit, bool inRow, bool& ended) {
  std::string text;
  ended = false;
  while (text.size() < limit) {
    if (from >= document.textLength) {
      ended = true;
      break;
    }
    const std::string_view piece = ste_TextPointer(document, from);
    if (piece.empty()) {
      ended = true;
      break;
    }
    const std::string_view taken = piece.substr(0, limit - text.size());
    const size_t stop = inRow ? taken.find('\r') : taken.find_first_of("\r\n");
    text.append(taken.substr(0, stop));
    if (stop != std::string_view::npos) {
      ended = true;
      break;
    }
    from += static_cast<int64_t>(taken.size());
  }
  return text;
}

// How much of the text after a block a paragraph that goes on into it is first laid out with: more than a line holds
// at any usual size, so that the line the blocks meet on ends inside it. A line that does not is laid out again with
// more.
constexpr size_t kFirstLook = 512;

}  // namespace

void CTextRenderer::Layout(SteDocument& document, size_t blockIndex, const Options& options, int64_t from) {
  const double width = options.width;
  std::vector<std::unique_ptr<Part>> before = std::move(parts_);
  parts_.clear();
  parts_.reserve(before.size());
  lines_.clear();
  caret_ = box_ = {};
  height_ = width_ = 0;
  length_ = 0;
  rangeEnd_ = readEnd_ = from;
  if (blockIndex >= document.textBlocks.size()) return;
  const SteTextBlock& block = document.textBlocks[blockIndex];
  const std::string& text = block.text;
  from = std::clamp<int64_t>(from, 0, static_cast<int64_t>(text.size()));
  rangeEnd_ = readEnd_ = std::max(rangeEnd_, from);
  const bool lastBlock = block.end() >= document.textLength;
  // What comes before the layout: a return begins a paragraph; a line feed outside a table breaks the line inside its
  // paragraph, so the line after it has no space above it and no first-line indent, and the line before it no space
  // below; anything else is a later line of a paragraph that the layout before this one began.
  const char previous = byteAt(document, block.start() + from - 1);
  const bool resumes = block.start() + from > 0 && !isBreak(previous);
  // A block that the layout before took the whole of lays nothing out, but for the empty line after a break that
  // ends the text.
  if (from >= static_cast<int64_t>(text.size()) && !(lastBlock && !resumes)) return;
  rangeEnd_ = readEnd_ = static_cast<int64_t>(text.size());
  TableLeasts measured;

  // A plain part that an edit left as it was keeps its layout: the parts before the edit are tried in order, from
  // the one after the last taken, for one of the same text whose runs and style are still those it was made of.
  // The text is compared first, in place, and the runs and style only for a part whose text is the same.
  size_t nextBefore = 0;
  LineStyleRun scratch;
  // Only the smoothing of anti-alias mode 1 depends on a part's runs.
  const bool byRuns = options.antiAliasMode == 1;
  const auto earlier = [&](std::string_view partText, size_t ownBytes, int64_t partStart,
                           const LineParagraphStyle& style) -> std::unique_ptr<Part> {
    for (size_t tried = 0; tried < before.size(); ++tried) {
      const size_t index = (nextBefore + tried) % before.size();
      if (!before[index]) continue;  // taken
      const Part& old = *before[index];
      if (old.tableRow || old.text != partText || old.ownBytes != ownBytes) continue;
      if (byRuns ? rendered(style, options, old.runs) != old.style : style != old.style) continue;
      if (!sameRuns(document, partStart, partText.size(), options, old.runs, scratch)) continue;
      // Capitals and small letters are no part of a run: a face that makes them changes only the letters.
      if (const std::string cased = casedText(document, partStart, partText);
          old.cased ? cased != *old.cased : cased != partText)
        continue;
      nextBefore = index + 1;
      return std::move(before[index]);
    }
    return nullptr;
  };
  // The paragraph style of a format, made once for the parts that share it; rendered but in mode 1.
  const SteParagraphRecord* styledFormat = nullptr;
  LineParagraphStyle formatStyle;
  LineParagraphStyle continuedStyle;

  int64_t character = 0;
  auto at = static_cast<size_t>(from);
  double top = 0;
  bool afterLineFeed = previous == '\n' && (options.plainOnly ||
                                            !ste_ParagraphFormatAtOffset(document, block.start() + from - 1).isTable());
  while (true) {
    // A table's row ends only at a return: a line feed is a line break inside its cell.
    const SteParagraphRecord& startFormat = ste_ParagraphFormatAtOffset(
        document, options.splitFormats ? block.start() + static_cast<int64_t>(at) : block.start());
    const bool inRow = !options.plainOnly && startFormat.isTable();
    const auto endsPart = [&](char byte) { return inRow ? byte == '\r' : isBreak(byte); };
    // The part that the next part before the edit would be, when the text goes on as it did, saves looking for the
    // break; a part's text holds none.
    size_t end = std::string::npos;
    if (nextBefore < before.size() && before[nextBefore]) {
      const std::string& guess = before[nextBefore]->text;
      const size_t after = at + guess.size();
      if (after <= text.size() && (after == text.size() || endsPart(text[after])) &&
          std::string_view(text).substr(at, guess.size()) == guess) {
        end = after;
      }
    }
    if (end == std::string::npos) {
      end = at;
      while (end < text.size() && !endsPart(text[end])) ++end;
    }
    std::string_view partText = std::string_view(text).substr(at, end - at);
    const int64_t partStart = block.start() + static_cast<int64_t>(at);
    const SteParagraphRecord& format = startFormat;
    // The first part of a layout that begins inside a paragraph goes on from that paragraph's lines before it: no
    // space above, and no first-line indent of its own.
    const bool resumed = at == static_cast<size_t>(from) && resumes;
    const double spaceAbove =
        !afterLineFeed && !resumed ? static_cast<double>(std::max<int64_t>(format.spaceBefore, 0)) : 0;
    top += spaceAbove;
    // The empty line after a final break is where typing goes on after a table, not a row of it.
    const bool tableRow =
        !options.plainOnly && format.isTable() && !(lastBlock && end == text.size() && at == end && at > 0);
    // A paragraph that goes on into the next block is laid out with the text it goes on with, as far as the line
    // they meet on, so that the line breaks and is aligned as it would be in one block; the next layout begins
    // after that line. A table row keeps to its block.
    bool hasBreak = end < text.size();
    std::string joined;
    size_t ownBytes = std::string_view::npos;
    bool joinedAll = false;
    if (!tableRow && !hasBreak && !lastBlock) {
      ownBytes = partText.size();
      joined.assign(partText);
      joined += textOnFrom(document, block.end(), width < 0 ? std::string::npos : kFirstLook, inRow, joinedAll);
      partText = joined;
    }
    std::unique_ptr<Part> made;
    if (!tableRow) {
      if (styledFormat != &format) {
        formatStyle = paragraphStyleOf(format, width);
        // A table's tabs hold its columns' widths, which are no stops for a line drawn outside its rows.
        if (format.isTable()) formatStyle.tabs.clear();
        if (!byRuns) formatStyle = rendered(std::move(formatStyle), options, {});
        styledFormat = &format;
      }
      const LineParagraphStyle* style = &formatStyle;
      if (afterLineFeed || resumed) {
        continuedStyle = formatStyle;
        continuedStyle.firstIndent = 0;
        style = &continuedStyle;
      }
      for (size_t look = kFirstLook;; look *= 4) {
        made = earlier(partText, ownBytes, partStart, *style);
        if (!made) {
          made = std::make_unique<Part>();
          made->text = partText;
          made->ownBytes = ownBytes;
          made->runs = runsOf(document, partStart, partText.size(), options);
          made->style = byRuns ? rendered(*style, options, made->runs) : *style;
          // Control characters other than tabs draw as blanks; each stays one byte, so offsets keep.
          std::string drawn = casedText(document, partStart, partText);
          if (drawn != partText) made->cased = drawn;
          for (char& byte : drawn) {
            if (static_cast<uint8_t>(byte) < 0x20 && byte != '\t') byte = ' ';
          }
          made->cells.push_back({0, 0, 0, width, LineLayout(drawn, made->runs, made->style, ownBytes)});
        }
        // The line the blocks meet on must end before the text it was laid out with does, or that text be all the
        // paragraph has.
        if (ownBytes == std::string_view::npos || joinedAll || made->cells.front().layout.cut()) break;
        joined.resize(ownBytes);
        joined += textOnFrom(document, block.end(), look * 4, inRow, joinedAll);
        partText = joined;
      }
      Cell& cell = made->cells.front();
      cell.start = character;
      cell.end = character + cell.layout.length();
      made->height = cell.layout.height();
      if (ownBytes != std::string_view::npos) {
        // Up to where its last line ends, and the break after it when that line is the paragraph's last.
        const auto kept = static_cast<int64_t>(cell.layout.byteOf(cell.layout.length()));
        readEnd_ = static_cast<int64_t>(at + partText.size()) + (joinedAll ? 1 : 0);
        hasBreak = !cell.layout.cut() && block.start() + static_cast<int64_t>(at) + kept < document.textLength;
        end = at + static_cast<size_t>(kept);
        rangeEnd_ = static_cast<int64_t>(end) + (hasBreak ? 1 : 0);
      }
    } else {
      made = std::make_unique<Part>();
      made->tableRow = true;
      made->start = character;
      width_ = std::max(width_, layOutRow(document, format, partText, partStart, width, options, measured, *made));
    }
    Part& part = *made;
    // The next layout goes on with this part's paragraph.
    const bool goesOn = !hasBreak && block.start() + static_cast<int64_t>(end) < document.textLength;
    // A paragraph in the same box as the last one of the block before, or the first one of the block after, shares
    // it across the blocks as it would inside one.
    BoxJoins joins{.above = resumed, .below = goesOn};
    if (!part.tableRow && !options.plainOnly) {
      if (!resumed && parts_.empty() && block.start() + static_cast<int64_t>(at) > 0)
        joins.above =
            sameBox(format, ste_ParagraphFormatAtOffset(document, block.start() + static_cast<int64_t>(at) - 1));
      if (!goesOn && hasBreak && end + 1 == text.size() && !lastBlock) {
        joins.below = sameBox(format, ste_ParagraphFormatAtOffset(document, block.end()));
        joins.spaceBelow = joins.below ? static_cast<double>(std::max<int64_t>(format.spaceAfter, 0)) : 0;
      }
      joins.spaceAbove = joins.above && !resumed ? spaceAbove : 0;
    }
    const double roomAbove = part.tableRow ? 0 : boxParagraph(format, formatStyle, joins, top, part);
    top += roomAbove;
    part.start = character;
    part.top = top;
    part.spaceAbove = spaceAbove + roomAbove;
    part.end = part.cells.back().end;
    if (part.tableRow) {
      for (size_t c = 0; c < part.cells.size(); ++c) {
        const Cell& cell = part.cells[c];
        const std::vector<LineBox>& boxes = cell.layout.lines();
        for (size_t i = 0; i < boxes.size(); ++i) {
          // A line that a line feed ends holds it; the last takes the tab or the return after the cell.
          const bool last = i + 1 == boxes.size();
          const int64_t lineEnd =
              last ? cell.end + (c + 1 < part.cells.size() || hasBreak ? 1 : 0) : cell.start + boxes[i + 1].start;
          lines_.push_back({parts_.size(), c, i, cell.start + boxes[i].start, lineEnd});
        }
      }
    } else {
      const LineLayout& layout = part.cells.front().layout;
      for (size_t i = 0; i < layout.lines().size(); ++i) {
        const LineBox& box = layout.lines()[i];
        Line line{parts_.size(), 0, i, part.start + box.start, part.start + box.end};
        if (hasBreak && i + 1 == layout.lines().size()) ++line.end;
        lines_.push_back(line);
      }
      width_ = std::max(width_, layout.width());
    }
    const char breakByte = hasBreak ? byteAt(document, block.start() + static_cast<int64_t>(end)) : 0;
    const bool lineFeed = hasBreak && !inRow && breakByte == '\n';
    top += part.height + part.roomBelow +
           (goesOn || lineFeed ? 0 : static_cast<double>(std::max<int64_t>(format.spaceAfter, 0)));
    afterLineFeed = lineFeed;
    character = part.end + (hasBreak ? 1 : 0);
    parts_.push_back(std::move(made));
    if (!hasBreak || ownBytes != std::string_view::npos) break;
    at = end + 1;
    // A break at the block's end opens an empty line only at the end of the text; otherwise the next block follows.
    if (at == text.size() && !lastBlock) break;
  }
  height_ = top;
  length_ = character;
}

double CTextRenderer::boxParagraph(const SteParagraphRecord& format, const LineParagraphStyle& style,
                                   const BoxJoins& joins, double& top, Part& part) {
  part.ownBorders = part.borders = 0;
  part.fill = 0;
  part.roomBelow = 0;
  part.boxTop = part.boxLeft = part.boxBottom = part.boxRight = 0;
  if (format.isTable()) return 0;
  const int64_t own = format.tableBlock[kTableBorderFlags] & 0xFFFFFFFF;
  const int64_t shading = format.tableBlock[kTableShading];
  if (own == 0 && shading == 0) return 0;
  // The box stands around the paragraph's words, as far out as its border spacing and its lines' widths: from the
  // first line's or the other lines' indent, whichever is further left, to the right indent, within the text.
  const auto side = [&](int byte) { return sideWidth(own, byte); };
  const double spacing = own != 0 ? std::max(static_cast<double>(format.tableBlock[kTableBorderSpacing]), 0.0) : 0.0;
  const double laid = part.cells.front().layout.width();
  const double textRight = style.width > 0 ? style.width - style.rightIndent : laid;
  const double limit = style.width > 0 ? std::max(style.width, laid) : textRight + spacing + side(1);
  part.boxLeft =
      std::clamp(style.leftIndent + std::min(0.0, style.firstIndent) - spacing - side(0), 0.0, std::max(limit, 0.0));
  part.boxRight = std::clamp(textRight + spacing + side(1), part.boxLeft, std::max(limit, part.boxLeft));
  for (size_t s = 0; s < 4; ++s)
    part.borderPixels[s] = format.borderColors[s] != 0 ? pixelOf(format.borderColors[s]) : kParagraphBorderPixel;
  part.ownBorders = own;
  part.borders = own;
  if (shading != 0) part.fill = pixelOf(shading);
  width_ = std::max(width_, part.boxRight);
  // A paragraph that follows one with the same borders, shading and box shares its box, as word processors draw
  // them: the one before draws no bottom, and this one no top; a paragraph that goes on from the block before goes
  // on in the box it began.
  Part* previous = parts_.empty() || parts_.back()->tableRow ? nullptr : parts_.back().get();
  const bool same = previous && previous->ownBorders == own && previous->fill == part.fill &&
                    previous->boxLeft == part.boxLeft && previous->boxRight == part.boxRight &&
                    previous->borderPixels == part.borderPixels;
  double roomAbove = 0;
  if (same || (joins.above && !previous)) {
    part.borders &= ~int64_t{0xFF0000};
    if (previous) {
      previous->borders &= ~int64_t{0xFF000000};
      top -= previous->roomBelow;
      previous->boxBottom -= previous->roomBelow;
      previous->roomBelow = 0;
      part.boxTop = previous->boxBottom;
    } else {
      part.boxTop = top - joins.spaceAbove;
    }
  } else {
    part.boxTop = top;
    if (side(2) > 0) roomAbove = side(2) + spacing;
  }
  if (joins.below)
    part.borders &= ~int64_t{0xFF000000};
  else if (side(3) > 0)
    part.roomBelow = side(3) + spacing;
  part.boxBottom = top + roomAbove + part.height + part.roomBelow + joins.spaceBelow;
  return roomAbove;
}

double CTextRenderer::boxBottom() const {
  if (parts_.empty()) return 0;
  const Part& last = *parts_.back();
  return !last.tableRow && (last.borders >> 24 & 0xFF) != 0 ? last.boxBottom : 0;
}

const CTextRenderer::Part& CTextRenderer::partOf(int64_t offset) const {
  for (const auto& part : parts_) {
    if (offset <= part->end) return *part;
  }
  return *parts_.back();
}

bool CTextRenderer::RowCellEdges(int64_t offset, std::vector<double>& edges) const {
  edges.clear();
  for (const auto& part : parts_) {
    if (offset < part->start || offset > part->end) continue;
    if (!part->tableRow || part->cells.empty()) return false;
    edges.push_back(part->cells.front().left);
    for (const Cell& cell : part->cells) edges.push_back(cell.left + cell.width);
    return true;
  }
  return false;
}

const CTextRenderer::Cell& CTextRenderer::cellOf(const Part& part, int64_t offset) {
  for (const Cell& cell : part.cells) {
    if (offset <= cell.end) return cell;
  }
  return part.cells.back();
}

int64_t CTextRenderer::LineOfChar(int64_t offset) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (offset < lines_[i].end) return static_cast<int64_t>(i) + 1;
  }
  return std::max<int64_t>(GetLineCount(), 1);
}

CTextRenderer::LinePlace CTextRenderer::placeOfLine(int64_t line) const {
  const Line& found = lines_[static_cast<size_t>(std::clamp<int64_t>(line, 1, GetLineCount()) - 1)];
  const Part& part = *parts_[found.part];
  const Cell& cell = part.cells[found.cell];
  return {part, cell, cell.layout.lines()[found.line], cell.left + cell.textLeft, part.top + cell.textTop};
}

SteRect CTextRenderer::GetLineRect(int64_t line) const {
  if (lines_.empty()) return {};
  const auto [part, cell, box, left, top] = placeOfLine(line);
  return toRect(top + box.top, left + box.left, top + box.bottom, left + box.right, height_);
}

SteRect CTextRenderer::GetLineRoom(int64_t line) const {
  if (lines_.empty()) return {};
  const auto [part, cell, box, left, top] = placeOfLine(line);
  // A cell's words stand clear of its borders on either side; a paragraph that is not wrapped has the room of its
  // line.
  double from = left + box.left, to = left + box.right;
  if (part.tableRow) {
    from = left;
    to = std::max(from, cell.left + cell.width - cell.textLeft);
  } else if (part.style.width > 0) {
    from = left + part.style.leftIndent;
    to = std::max(from, left + part.style.width - part.style.rightIndent);
  }
  return toRect(top + box.top, from, top + box.bottom, to, height_);
}

int64_t CTextRenderer::MoveLine(int64_t line, double h, int direction) const {
  const int64_t count = GetLineCount();
  if (line < 1 || line > count) return line + direction;
  const Line& from = lines_[static_cast<size_t>(line - 1)];
  int64_t target = line + direction;
  const auto lineAt = [&](int64_t n) -> const Line* {
    return n >= 1 && n <= count ? &lines_[static_cast<size_t>(n - 1)] : nullptr;
  };
  if (parts_[from.part]->tableRow) {
    // Past the first or last line of its cell, the move leaves the row.
    while (lineAt(target) && lineAt(target)->part == from.part && lineAt(target)->cell != from.cell)
      target += direction;
  }
  const Line* to = lineAt(target);
  return to && to->part != from.part ? LineEntering(target, h, direction) : target;
}

int64_t CTextRenderer::LineEntering(int64_t line, double h, int direction) const {
  if (line < 1 || line > GetLineCount()) return line;
  const Line& at = lines_[static_cast<size_t>(line - 1)];
  const Part& part = *parts_[at.part];
  if (!part.tableRow) return line;
  size_t cell = 0;
  while (cell + 1 < part.cells.size() && part.cells[cell + 1].left <= h) ++cell;
  // The row's lines run cell by cell: the first of the cell is the one after the last of the cells before it.
  int64_t first = line;
  while (first > 1 && lines_[static_cast<size_t>(first - 2)].part == at.part) --first;
  while (lines_[static_cast<size_t>(first - 1)].cell < cell) ++first;
  if (direction > 0) return first;
  int64_t last = first;
  while (last < GetLineCount() && lines_[static_cast<size_t>(last)].part == at.part &&
         lines_[static_cast<size_t>(last)].cell == cell)
    ++last;
  return last;
}

void CTextRenderer::GetLineRange(int64_t line, int64_t& start, int64_t& end) const {
  start = end = 0;
  if (lines_.empty()) return;
  const Line& found = lines_[static_cast<size_t>(std::clamp<int64_t>(line, 1, GetLineCount()) - 1)];
  start = found.start;
  end = found.end;
}

int64_t CTextRenderer::CharOffsetAtPoint(double x, double y) const {
  if (parts_.empty()) return 0;
  const Part* part = parts_.front().get();
  for (const auto& candidate : parts_) {
    if (candidate->top - candidate->spaceAbove <= y) part = candidate.get();
  }
  const Cell* cell = &part->cells.front();
  for (const Cell& candidate : part->cells) {
    if (candidate.left <= x) cell = &candidate;
  }
  return cell->start + cell->layout.charAt(x - cell->left - cell->textLeft, y - part->top - cell->textTop);
}

SteRect CTextRenderer::GetCharRect(int64_t offset) const {
  if (parts_.empty()) return {};
  if (offset < 0 || offset > length_) offset = length_;
  if (caret_.offset == offset) return caret_.rect;
  // After a break that ends the paragraph, the caret stands at the end of the last part.
  const Part& part = partOf(offset);
  const Cell& cell = cellOf(part, offset);
  const double left = cell.left + cell.textLeft, top = part.top + cell.textTop;
  const LineRect r = cell.layout.caretRect(std::min(offset, cell.end) - cell.start);
  caret_ = {offset, toRect(top + r.top, left + r.left, top + r.bottom, left + r.right, height_)};
  return caret_.rect;
}

SteRect CTextRenderer::GetCharBox(int64_t offset) const {
  if (parts_.empty()) return {};
  offset = std::clamp<int64_t>(offset, 0, length_);
  if (box_.offset == offset) return box_.rect;
  const Part& part = partOf(offset);
  const Cell& cell = cellOf(part, offset);
  const double left = cell.left + cell.textLeft, top = part.top + cell.textTop;
  const LineRect r = cell.layout.charRect(std::min(offset, cell.end) - cell.start);
  box_ = {offset, toRect(top + r.top, left + r.left, top + r.bottom, left + r.right, height_)};
  return box_.rect;
}

bool CTextRenderer::DrawnRightToLeft(int64_t offset) const {
  if (parts_.empty() || offset < 0 || offset >= length_) return false;
  const Part& part = partOf(offset);
  const Cell& cell = cellOf(part, offset);
  return offset >= cell.start && offset < cell.end && cell.layout.rightToLeft(offset - cell.start);
}

std::vector<SteRect> CTextRenderer::GetMixedRangeBoxes(int64_t line, int64_t from, int64_t to) const {
  std::vector<SteRect> boxes;
  if (line < 1 || line > GetLineCount()) return boxes;
  const Line& found = lines_[static_cast<size_t>(line - 1)];
  const Part& part = *parts_[found.part];
  const Cell& cell = part.cells[found.cell];
  if (!cell.layout.holdsRightToLeft(found.line)) return boxes;
  const LineBox& box = cell.layout.lines()[found.line];
  const double left = cell.left + cell.textLeft, top = part.top + cell.textTop;
  for (const auto& [a, b] :
       cell.layout.rangeSpans(found.line, std::max(from, cell.start) - cell.start, std::min(to, cell.end) - cell.start))
    boxes.push_back(toRect(top + box.top, left + a, top + box.bottom, left + b, height_));
  return boxes;
}

void CTextRenderer::GetClusterBounds(int64_t offset, int64_t& start, int64_t& end) const {
  start = std::clamp<int64_t>(offset, 0, length_);
  end = std::min(start + 1, length_);
  if (parts_.empty()) return;
  const Part& part = partOf(start);
  const Cell& cell = cellOf(part, start);
  // A line break, or the tab that ends a cell, is a character of its own.
  if (start < cell.start || start >= cell.end) return;
  int64_t first = 0, last = 0;
  cell.layout.clusterBounds(start - cell.start, first, last);
  start = cell.start + first;
  end = std::min(cell.start + last, cell.end);
}

void CTextRenderer::Draw(uint8_t* pixels, int width, int height, int stride, double x, double y, double scale) const {
  for (const auto& owned : parts_) {
    const Part& part = *owned;
    const double top = y + part.top;
    if (top * scale >= height || (top + part.height) * scale < 0) continue;
    for (const Cell& cell : part.cells) {
      if (!part.tableRow) {
        const double boxTop = y + part.boxTop, boxLeft = x + part.boxLeft, boxBottom = y + part.boxBottom,
                     boxRight = x + part.boxRight;
        if (part.fill != 0)
          fillBox(pixels, width, height, stride, boxTop, boxLeft, boxBottom, boxRight, scale, part.fill);
        cell.layout.draw(pixels, width, height, stride, x, top, scale);
        if (part.borders != 0)
          drawBorders(pixels, width, height, stride, boxTop, boxLeft, boxBottom, boxRight, scale, part.borders,
                      part.borderPixels);
        continue;
      }
      // Each cell draws inside its own box, so that a long word never runs into the next column.
      const double left = x + cell.left;
      if (cell.fill != 0)
        fillBox(pixels, width, height, stride, top, left, top + part.height, left + cell.width, scale, cell.fill);
      const int clipRight = static_cast<int>(std::clamp<double>(std::floor((left + cell.width) * scale), 0, width));
      const int clipLeft = static_cast<int>(std::clamp<double>(std::floor(left * scale), 0, clipRight));
      if (clipRight > clipLeft) {
        cell.layout.draw(pixels + static_cast<ptrdiff_t>(clipLeft) * 4, clipRight - clipLeft, height, stride,
                         left - clipLeft / scale + cell.textLeft, top + cell.textTop, scale);
      }
      if (clipRight > clipLeft) {
        forEachNested(cell, [&](const Nested& nested, double h, double v) {
          for (size_t i = 0; i < nested.paragraphs.size(); ++i)
            nested.paragraphs[i]->Draw(pixels + static_cast<ptrdiff_t>(clipLeft) * 4, clipRight - clipLeft, height,
                                       stride, left - clipLeft / scale + cell.textLeft + h,
                                       top + cell.textTop + v + nested.tops[i], scale);
        });
      }
      drawBorders(pixels, width, height, stride, top, left, top + part.height, left + cell.width, scale, cell.borders,
                  cell.borderPixels);
    }
  }
}

void CTextRenderer::Outline(double x, double y, std::vector<OutlineStep>& out) const {
  for (const auto& owned : parts_) {
    const Part& part = *owned;
    for (const Cell& cell : part.cells) {
      if (part.tableRow) {
        cell.layout.outline(x + cell.left + cell.textLeft, y + part.top + cell.textTop, out);
        forEachNested(cell, [&](const Nested& nested, double h, double v) {
          for (size_t i = 0; i < nested.paragraphs.size(); ++i)
            nested.paragraphs[i]->Outline(x + cell.left + cell.textLeft + h,
                                          y + part.top + cell.textTop + v + nested.tops[i], out);
        });
      } else {
        cell.layout.outline(x, y + part.top, out);
      }
    }
  }
}

}  // namespace ruvi
