/*
 * Turns the text of a font map into font entries and character tables. Each line is read by a
 * small cursor, first as a font line and, if it lacks that form, as a character line. Font entries
 * are kept only when they lead to this system, character tables for whatever platforms a line
 * names. Lines and cursors are views into the text, which moves into the result once they are done
 * with.
 */
#include <algorithm>
#include <charconv>
#include <numeric>
#include <optional>

#include "graphics/fonts/text_style.h"
#include "movie/fonts/subst_map.h"
#include "platform/resources/resources.h"
#include "platform/system/system_info.h"
#include "platform/text/normalize.h"
#include "platform/text/source_scan.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr int32_t kNoCharMapString = 5401;
constexpr int32_t kCharMapString = 5402;
constexpr size_t kMaxPlatformLength = 31;
constexpr std::string_view kArrow = "=>";
constexpr CommentMarks kCommentLines = {.dashes = true, .semicolon = true};

// Control characters count as space too. The cast keeps bytes from 128 up from comparing as
// negative.
bool isSpace(char c) { return static_cast<uint8_t>(c) <= ' '; }
bool isQuote(char c) { return c == '"' || c == '\''; }

// A cursor over one line, whose text must outlive it. Copying it saves the position, which is how
// the same line can be read twice.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : rest_(line) {}

  bool atEnd() {
    skipSpace();
    return rest_.empty() || atComment();
  }

  // An empty word never matches, so a keyword that comes back empty from the resources changes
  // nothing.
  bool take(std::string_view word) {
    skipSpace();
    if (word.empty() || !txt_StartsNoCaseAscii(rest_, word)) return false;
    rest_.remove_prefix(word.size());
    return true;
  }

  // Takes everything up to the next colon, so `Mac:Chicago` gives `Mac` and leaves `Chicago`.
  std::optional<std::string> platform() {
    const size_t colon = atEnd() ? rest_.npos : rest_.find(':');
    if (colon == rest_.npos) return std::nullopt;
    std::string name(rest_.substr(0, colon));
    rest_.remove_prefix(colon + 1);
    return name;
  }

  // A quote that is opened in a group stays open for the font name.
  std::optional<std::string> group() {
    // The closing bracket is looked for before the opening one is taken, since the loop below
    // relies on it to stop before the line runs out.
    if (rest_.find(')') == rest_.npos || !take("(")) return std::nullopt;
    std::string name;
    for (char c = next(); c != ')'; c = next()) {
      if (isQuote(c)) {
        quote_ = quote_ == c ? '\0' : c;
      } else {
        name += c;
      }
    }
    return name;
  }

  std::optional<std::string> fontName() {
    if (!quote_ && !atEnd() && isQuote(rest_.front())) quote_ = next();
    std::string name;
    while (!rest_.empty() && !atComment()) {
      // Without quotes a name ends at a space or an arrow, so a name of several words needs
      // quotes.
      if (!quote_ && (isSpace(rest_.front()) || rest_.starts_with(kArrow))) break;
      const char c = next();
      if (quote_ && c == quote_) break;
      name += c;
    }
    // Leaving at the closing quote keeps the mark set, and the next name would then be read as
    // quoted.
    quote_ = '\0';
    return name.empty() ? std::nullopt : std::optional(name);
  }

  // `12=>14` gives {12, 14}; a missing arrow or number leaves a zero, which counts as no pair.
  std::optional<SizePair> pair() {
    const int32_t from = number();
    const int32_t to = from > 0 && take(kArrow) ? number() : 0;
    return to > 0 ? std::optional(SizePair{from, to}) : std::nullopt;
  }

 private:
  bool atComment() const { return rest_.starts_with("--") || rest_.starts_with(';'); }
  char next() {
    const char c = rest_.front();
    rest_.remove_prefix(1);
    return c;
  }
  void skipSpace() {
    while (!rest_.empty() && isSpace(rest_.front())) next();
  }
  // Not positive when there is none.
  int32_t number() {
    skipSpace();
    int32_t value = 0;
    // from_chars leaves the value alone when there are no digits or the number overflows, so both
    // cases give 0.
    rest_ = {std::from_chars(rest_.begin(), rest_.end(), value).ptr, rest_.end()};
    return value;
  }

  std::string_view rest_;
  char quote_ = '\0';
};

// Answers whether the line has the form of a font line.
bool parseFontLine(LineReader in, std::string_view here, FontSubstMap& map) {
  const auto from = in.platform();
  const auto fromGroup = in.group();
  const auto fromFont = in.fontName();
  if (!from || !fromFont || !in.take(kArrow)) return false;
  const auto to = in.platform();
  const auto toGroup = in.group();
  const auto toFont = in.fontName();
  if (!to || !toFont) return false;

  // A group in brackets takes the place of the platform name before the colon.
  FontSubstEntry entry{fromGroup.value_or(*from), *fromFont, std::string(txt_Truncate(*toFont, kMaxFontNameLength))};
  entry.mapChars = !in.take(res_GetString(kNoCharMapString));
  // Mapping is already on by default, but the word must be read past, or the loop below would take
  // it for a broken pair and refuse the line.
  if (entry.mapChars) in.take(res_GetString(kCharMapString));
  while (!in.atEnd()) {
    const std::optional<SizePair> sizes = in.pair();
    if (!sizes) return false;
    entry.sizes.push_back({static_cast<int16_t>(sizes->from), static_cast<int16_t>(sizes->to)});
  }
  // A line for another system is dropped but still answers true, so that it is not tried as a
  // character line.
  if (txt_EqualNoCase(*to, here) || txt_EqualNoCase(toGroup.value_or(""), here)) map.entries.push_back(entry);
  return true;
}

// Lines for the same two platforms fill one table. The names are cut before the search, so that
// long ones find the table stored under their cut form.
CharMapTable& tableFor(FontSubstMap& map, std::string from, std::string to) {
  from.resize(std::min(from.size(), kMaxPlatformLength));
  to.resize(std::min(to.size(), kMaxPlatformLength));
  if (const auto table = font_FindCharTable(map, from, to)) return *table;
  CharMapTable& table = *map.tables.emplace_back(std::make_shared<CharMapTable>(CharMapTable{from, to}));
  // Starts as the identity, 128 to 128 and so on, so codes that no line mentions stay as they are.
  std::iota(table.map.begin(), table.map.end(), CharMapTable::kFirst);
  return table;
}

void parseCharacterLine(LineReader in, FontSubstMap& map) {
  const auto from = in.platform();
  const auto to = from && in.take(kArrow) ? in.platform() : std::nullopt;
  if (!to) return;
  CharMapTable& table = tableFor(map, *from, *to);
  const auto isCode = [](int32_t code) { return code >= CharMapTable::kFirst && code <= CharMapTable::kLast; };
  for (auto codes = in.pair(); codes && isCode(codes->from) && isCode(codes->to); codes = in.pair()) {
    // `202=>160` stores 160 at index 74. The first pair that is broken or out of range ends the
    // line, and those before it stand.
    table.map[codes->from - CharMapTable::kFirst] = static_cast<uint8_t>(codes->to);
  }
}

}  // namespace

FontSubstMap font_ParseSubstMap(std::string text) {
  LineEnd found = LineEnd::Detect;
  txt_NormalizeText(text, LineEnd::Cr, found);
  const std::string here = shell_GetSystemName();
  FontSubstMap map;
  // Comment lines go by whole; a comment after a line's content ends the line's reading.
  const std::string_view all = std::string_view(text).substr(0, text.find('\0'));  // a NUL ends the text
  for (std::string_view rest = txt_SkipCommentLines(all, kCommentLines); !rest.empty();
       rest = txt_SkipCommentLines(txt_SkipLine(rest), kCommentLines)) {
    const LineReader line(rest.substr(0, std::min(rest.find('\r'), rest.size())));
    // A character line such as `Mac: => Win: 202=>160` has no font name before the arrow, so it
    // fails as a font line and comes here.
    if (!parseFontLine(line, here, map)) parseCharacterLine(line, map);
  }
  // Moved only now, because the views used by the loop point into this string.
  map.text = std::move(text);
  return map;
}

}  // namespace ruvi
