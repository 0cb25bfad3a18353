/*
 * Turns the text of a menu field into a table of menus, line by line. `parseMenuText` starts a
 * menu at each keyword line and hands other lines to `parseItem`, which cuts off the script and
 * lets `readMarkup` take marks out of the title.
 */
#include "player/menus/menu_text.h"

#include <algorithm>
#include <cctype>

#include "platform/resources/resources.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr int32_t kMenuKeywordText = 2402;
constexpr size_t kLongestTitle = 511;
constexpr std::string_view kStyleLetters = "BIUOS";
// The bar, and what other platforms' separators became.
constexpr std::string_view kScriptSeparators[] = {"|", "\u00AC", "\u00BC", "\u00C5"};

std::string_view withoutLeadingBlanks(std::string_view text) {
  // In a text of blanks alone the search gives npos, which `min` turns into the end, so the result
  // is empty.
  return text.substr(std::min(text.find_first_not_of(" \t"), text.size()));
}

char upperCase(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// A mark takes the whole character after it. Key equivalents are keys of the keyboard, so only a one-byte character
// can be one.
void readMarkup(std::string_view text, UserMenuItem& item) {
  constexpr std::string_view kMarks = "!/<";
  for (size_t i = 0; i < text.size();) {
    const size_t next = txt_NextChar(text, i);
    const std::string_view operand = text.substr(next, txt_NextChar(text, next) - next);
    const char single = operand.size() == 1 ? upperCase(operand[0]) : '\0';
    // A mark at the very end of the text has no operand and stays in the title as an ordinary
    // character.
    const bool marks = !operand.empty() && kMarks.find(text[i]) != kMarks.npos;
    if (text[i] == '(') {
      item.enabled = false;
    } else if (!marks) {
      item.title += text.substr(i, next - i);
    } else if (text[i] == '!') {
      item.checked = true;
    } else if (text[i] == '/') {
      item.key = single;
    } else if (const size_t bit = kStyleLetters.find(single); single && bit != text.npos) {
      // The letter's position is its bit: "<U" finds index 2 and sets 4. Other letters are dropped
      // along with the mark.
      item.style |= 1 << bit;
    }
    i = marks ? next + operand.size() : next;
  }
}

UserMenuItem parseItem(std::string_view line) {
  size_t end = line.size();
  // The earliest separator wins; npos is larger than any length, so a line without one is all
  // title. "Open/O | beep" gives the title "Open ", the key O and the script "beep".
  for (const std::string_view separator : kScriptSeparators) end = std::min(end, line.find(separator));
  UserMenuItem item{.script = std::string(withoutLeadingBlanks(line.substr(txt_NextChar(line, end)))),
                    .separator = line.substr(0, end) == "(-"};
  readMarkup(line.substr(0, end), item);
  item.title = item.title.empty() ? " " : std::string(txt_Truncate(item.title, kLongestTitle));
  return item;
}

}  // namespace

UserMenuTable parseMenuText(std::string_view text) {
  const std::string& keyword = res_GetString(kMenuKeywordText);
  UserMenuTable menus;
  while (!text.empty()) {
    const std::string_view line = text.substr(0, text.find('\r'));
    // Drops the carriage return too, which the last line may lack.
    text.remove_prefix(std::min(line.size() + 1, text.size()));
    if (txt_StartsNoCaseAscii(line, keyword)) {
      menus.push_back({std::string(withoutLeadingBlanks(line.substr(keyword.size())))});
    } else if (!menus.empty() && !line.empty()) {
      // Lines ahead of the first menu line belong to no menu and are skipped, as are empty ones.
      menus.back().items.push_back(parseItem(line));
    }
  }
  if (menus.empty()) menus.push_back({" "});
  return menus;
}

}  // namespace ruvi
