#include "text/views/text_renderer.h"

#include <algorithm>
#include <cmath>

#include "styledtext/document/document.h"
#include "styledtext/records/font_record.h"
#include "styledtext/records/paragraph_record.h"
#include "styledtext/records/style_record.h"
#include "styledtext/runs/run_lookup.h"

namespace ruvi {
namespace {

constexpr double kFixed = 65536.0;
constexpr double kDefaultPoints = 12;

bool isBreak(char byte) { return byte == '\r' || byte == '\n'; }

LineStyleRun runOf(SteDocument& document, const SteStyleRecord& style, size_t start) {
  LineStyleRun run;
  run.start = start;
  run.family = std::string(ste_FontNameText(ste_FontOfStyle(document, style).name));
  run.size = style.pointSize > 0 ? static_cast<double>(style.pointSize) / kFixed : kDefaultPoints;
  run.traits = {.bold = style.attributes[kAttrBold] != 0, .italic = style.attributes[kAttrItalic] != 0};
  run.color = static_cast<uint32_t>(style.textColor.red >> 8) << 16 |
              static_cast<uint32_t>(style.textColor.green >> 8) << 8 | (style.textColor.blue >> 8);
  run.letterSpacing = static_cast<double>(style.charSpacing) / kFixed;
  return run;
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
  style.leftIndent = static_cast<double>(format.leftIndent);
  style.rightIndent = static_cast<double>(format.rightIndent);
  style.firstIndent = static_cast<double>(format.firstIndent);
  for (int i = 0; i < std::clamp<int>(format.tabCount, 0, kMaxTabs); ++i) {
    const SteTabRecord& tab = format.tabs[static_cast<size_t>(i)];
    const LineTabKind kind = tab.tabKind == 2   ? LineTabKind::Center
                             : tab.tabKind == 3 ? LineTabKind::Right
                             : tab.tabKind == 4 ? LineTabKind::Decimal
                                                : LineTabKind::Left;
    style.tabs.push_back({static_cast<double>(tab.tabPosition), kind});
  }
  return style;
}

SteRect toRect(double top, double left, double bottom, double right) {
  return {std::lround(top), std::lround(left), std::lround(bottom), std::lround(right)};
}

}  // namespace

void CTextRenderer::Layout(SteDocument& document, size_t blockIndex, double width) {
  parts_.clear();
  lines_.clear();
  height_ = width_ = 0;
  length_ = 0;
  if (blockIndex >= document.textBlocks.size()) return;
  const SteTextBlock& block = document.textBlocks[blockIndex];
  const std::string& text = block.text;
  endsWithBreak_ = !text.empty() && isBreak(text.back());
  const bool lastBlock = blockIndex + 1 == document.textBlocks.size();

  int64_t character = 0;
  size_t at = 0;
  double top = 0;
  while (true) {
    size_t end = at;
    while (end < text.size() && !isBreak(text[end])) ++end;
    // Control characters other than tabs draw as blanks; each stays one byte, so offsets keep.
    std::string partText = text.substr(at, end - at);
    for (char& byte : partText) {
      if (static_cast<uint8_t>(byte) < 0x20 && byte != '\t') byte = ' ';
    }
    const int64_t partStart = block.start + static_cast<int64_t>(at);
    std::vector<LineStyleRun> runs;
    if (!document.styleRuns.empty()) {
      for (size_t k = ste_StyleRunAt(document, partStart); k < document.styleRuns.size(); ++k) {
        const SteRun& run = document.styleRuns[k];
        if (!runs.empty() && run.runStart >= partStart + static_cast<int64_t>(partText.size())) break;
        if (run.runIndex >= document.styleTable.size()) break;
        const auto start = static_cast<size_t>(std::max<int64_t>(run.runStart - partStart, 0));
        if (!runs.empty() && runs.back().start == start) runs.pop_back();
        runs.push_back(runOf(document, document.styleTable[run.runIndex], start));
      }
    }
    const SteParagraphRecord& format = ste_ParagraphFormatAtOffset(document, partStart);
    top += static_cast<double>(std::max<int64_t>(format.spaceBefore, 0));
    Part part{character, 0, top, LineLayout(partText, runs, paragraphStyleOf(format, width))};
    part.end = character + part.layout.length();
    const bool hasBreak = end < text.size();
    for (size_t i = 0; i < part.layout.lines().size(); ++i) {
      const LineBox& box = part.layout.lines()[i];
      Line line{parts_.size(), i, part.start + box.start, part.start + box.end,
                toRect(top + box.top, box.left, top + box.bottom, box.right)};
      if (hasBreak && i + 1 == part.layout.lines().size()) ++line.end;
      lines_.push_back(line);
    }
    width_ = std::max(width_, part.layout.width());
    top += part.layout.height() + static_cast<double>(std::max<int64_t>(format.spaceAfter, 0));
    character = part.end + (hasBreak ? 1 : 0);
    parts_.push_back(std::move(part));
    if (!hasBreak) break;
    at = end + 1;
    // A break at the block's end opens an empty line only at the end of the text; otherwise the next block follows.
    if (at == text.size() && !lastBlock) break;
  }
  height_ = top;
  length_ = character;
}

const CTextRenderer::Part& CTextRenderer::partOf(int64_t offset) const {
  for (const Part& part : parts_) {
    if (offset <= part.end) return part;
  }
  return parts_.back();
}

int64_t CTextRenderer::LineOfChar(int64_t offset) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (offset < lines_[i].end) return static_cast<int64_t>(i) + 1;
  }
  return std::max<int64_t>(GetLineCount(), 1);
}

SteRect CTextRenderer::GetLineRect(int64_t line) const {
  if (lines_.empty()) return {};
  return lines_[static_cast<size_t>(std::clamp<int64_t>(line, 1, GetLineCount()) - 1)].rect;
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
  const Part* part = &parts_.front();
  for (const Part& candidate : parts_) {
    if (candidate.top <= y) part = &candidate;
  }
  return part->start + part->layout.charAt(x, y - part->top);
}

SteRect CTextRenderer::GetCharRect(int64_t offset) const {
  if (parts_.empty()) return {};
  if (offset < 0 || offset > length_) offset = length_;
  // After a break that ends the paragraph, the caret stands at the end of the last part.
  const Part& part = partOf(offset);
  const LineRect r = part.layout.caretRect(std::min(offset, part.end) - part.start);
  return toRect(part.top + r.top, r.left, part.top + r.bottom, r.right);
}

SteRect CTextRenderer::GetCharBox(int64_t offset) const {
  if (parts_.empty()) return {};
  const Part& part = partOf(std::clamp<int64_t>(offset, 0, length_));
  const LineRect r = part.layout.charRect(std::min(offset, part.end) - part.start);
  return toRect(part.top + r.top, r.left, part.top + r.bottom, r.right);
}

double CTextRenderer::GetInsertionLineHeight() const {
  if (lines_.empty()) return 0;
  const SteRect& rect = lines_.front().rect;
  return static_cast<double>(rect.bottom - rect.top);
}

void CTextRenderer::Draw(uint8_t* pixels, int width, int height, int stride, double x, double y, double scale) const {
  for (const Part& part : parts_) {
    const double top = y + part.top;
    if (top * scale >= height || (top + part.layout.height()) * scale < 0) continue;
    part.layout.draw(pixels, width, height, stride, x, top, scale);
  }
}

}  // namespace ruvi
