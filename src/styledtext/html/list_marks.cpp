#include "styledtext/html/list_marks.h"

#include <algorithm>
#include <utility>

#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/engine/globals.h"
#include "styledtext/html/html_styles.h"
#include "styledtext/records/paragraph_record.h"
#include "styledtext/runs/run_lookup.h"

namespace ruvi {
namespace {

// Bullets for the levels 1, 2 and 3 and deeper: a disc, a circle and a square.
constexpr const char* kBullets[] = {"\xE2\x80\xA2", "\xE2\x97\xA6", "\xE2\x96\xAA"};

bool isItem(const SteParagraphRecord& format) { return (format.formatFlags & kParagraphMarkWidth) != 0; }

// The start of the paragraph before the one that starts at `start` (which is above 0).
int64_t previousParagraphStart(SteDocument& document, int64_t start) {
  const char breakChar = static_cast<char>(document.globals->paraBreakChar);
  for (int64_t at = start - 1; at > 0;) {
    size_t index = 0;
    const SteTextBlock& block = ste_FindBlock(document, at - 1, &index, true);
    const std::string_view text = block.text;
    for (int64_t i = at - 1; i >= block.start(); --i) {
      const int64_t local = i - block.start();
      if (local < static_cast<int64_t>(text.size()) && text[static_cast<size_t>(local)] == breakChar) return i + 1;
    }
    at = block.start();
  }
  return 0;
}

// Whether a paragraph beside an ordered list's item of `level`, before or after it, is of the same list: an item of
// the list, a line without a mark that an item of this level holds (a block or a paragraph in the item), or a line of
// a deeper list. A line of a definition list around the list, which no item holds, ends it, as does any other.
bool continuesList(const SteParagraphRecord& format, int64_t level) {
  const int64_t formatLevel = std::max<int64_t>(format.paraWord4, 1);
  if (formatLevel < level) return false;
  if (formatLevel > level) return true;
  if (!isItem(format)) return format.paraWord3 != kHtmlListNone && format.paraWord4 == level;
  return format.paraWord3 == kHtmlListOrdered;
}

// The number of items of the list of `level` whose first item starts at `first`.
int64_t countItems(SteDocument& document, int64_t first, int64_t level) {
  int64_t count = 1;
  for (int64_t at = ste_NextParagraphStart(document, first); at < document.textLength;
       at = ste_NextParagraphStart(document, at)) {
    const SteParagraphRecord& format = ste_ParagraphFormatAtOffset(document, at);
    if (!continuesList(format, level)) break;
    if (!isItem(format) || std::max<int64_t>(format.paraWord4, 1) != level) continue;
    if ((format.paraValue4 & kHtmlListBegins) != 0) break;
    ++count;
  }
  return count;
}

}  // namespace

std::string ste_MarkerBullet(int64_t level) { return kBullets[std::clamp<int64_t>(level, 1, 3) - 1]; }

std::string ste_ListNumberText(int64_t number, int64_t style) {
  if (number >= 1 && (style == 'a' || style == 'A')) {
    std::string letters;
    for (int64_t n = number; n > 0; n = (n - 1) / 26)
      letters.insert(letters.begin(), static_cast<char>((style == 'a' ? 'a' : 'A') + (n - 1) % 26));
    return letters;
  }
  if (number >= 1 && number < 4000 && (style == 'i' || style == 'I')) {
    static constexpr std::pair<int64_t, const char*> kFigures[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    std::string roman;
    int64_t n = number;
    for (const auto& [value, figures] : kFigures) {
      for (; n >= value; n -= value) roman += figures;
    }
    if (style == 'I') std::transform(roman.begin(), roman.end(), roman.begin(), [](char c) { return c - 'a' + 'A'; });
    return roman;
  }
  return std::to_string(number);
}

std::string ste_ListMark(SteDocument& document, int64_t paragraphStart) {
  const SteParagraphRecord item = ste_ParagraphFormatAtOffset(document, paragraphStart);
  if (!isItem(item)) return {};
  const int64_t level = std::max<int64_t>(item.paraWord4, 1);
  if (item.paraWord3 != kHtmlListOrdered) return ste_MarkerBullet(level);
  // The first item of a list, or one whose page gives its number, keeps the number before it.
  const auto counted = [](const SteParagraphRecord& format) {
    return format.paraWord5 != 0 || (format.paraValue4 & (kHtmlListBegins | kHtmlNumberGiven)) != 0;
  };
  // The items between this one and the one the count starts from, which is the first of the list or the last
  // before this one that has a number of its own.
  int64_t steps = 0;
  int64_t from = paragraphStart;
  SteParagraphRecord first = item;
  for (int64_t at = paragraphStart; at > 0 && !counted(first);) {
    at = previousParagraphStart(document, at);
    const SteParagraphRecord& before = ste_ParagraphFormatAtOffset(document, at);
    if (!continuesList(before, level)) break;
    if (!isItem(before) || std::max<int64_t>(before.paraWord4, 1) != level) continue;
    ++steps;
    from = at;
    first = before;
  }
  int64_t number = 1 + first.paraWord5;
  if ((item.paraValue4 & kHtmlListReversed) == 0)
    number += steps;
  else {
    // A reversed list counts down, from its start or else from the number of its items.
    if (first.paraWord5 == 0 && (first.paraValue4 & kHtmlNumberGiven) == 0) number = countItems(document, from, level);
    number -= steps;
  }
  return ste_ListNumberText(number, item.paraValue4 & kHtmlNumberStyle) + ".";
}

}  // namespace ruvi
