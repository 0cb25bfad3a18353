/*
 * Turns the words of a page into numbers: tags and attributes into places in a list, alignment
 * words and note tags into codes, entity names into characters and colour names into RGB values.
 * Two kinds of lookup do the work. Blank-separated lists go through html_FindWord, whose 1-based
 * result either serves as the number itself or picks an entry from a parallel array; tables of
 * named rows go through findNamed, which compares exactly. A caller first gets the list for a
 * tag's group and then searches it. Everything here is constant data, so no call depends on an
 * earlier one.
 */
#include "styledtext/html/html_vocabulary.h"

#include <algorithm>
#include <string>

#include "platform/text/text.h"

namespace ruvi {
namespace {

// Names are stored without the ampersand and semicolon, and their case counts: "Dagger" and
// "dagger" are different characters.
struct NamedChar {
  std::string_view name;
  char32_t scalar;
};

struct NamedColor {
  std::string_view name;
  uint32_t rgb;
};

// Entities stand for the characters themselves, never for bytes of an older character set.
constexpr NamedChar kEntities[] = {
    {"AElig", 0x00C6},  {"Aacute", 0x00C1}, {"Acirc", 0x00C2},  {"Agrave", 0x00C0}, {"Aring", 0x00C5},
    {"Atilde", 0x00C3}, {"Auml", 0x00C4},   {"Ccedil", 0x00C7}, {"ETH", 0x00D0},    {"Eacute", 0x00C9},
    {"Ecirc", 0x00CA},  {"Egrave", 0x00C8}, {"Euml", 0x00CB},   {"Ntilde", 0x00D1}, {"Oacute", 0x00D3},
    {"Ocirc", 0x00D4},  {"Ograve", 0x00D2}, {"Oslash", 0x00D8}, {"Otilde", 0x00D5}, {"Ouml", 0x00D6},
    {"THORN", 0x00DE},  {"Uacute", 0x00DA}, {"Ucirc", 0x00DB},  {"Ugrave", 0x00D9}, {"Uuml", 0x00DC},
    {"Yacute", 0x00DD}, {"aacute", 0x00E1}, {"acute", 0x00B4},  {"acirc", 0x00E2},  {"aelig", 0x00E6},
    {"agrave", 0x00E0}, {"aring", 0x00E5},  {"atilde", 0x00E3}, {"auml", 0x00E4},   {"brvbar", 0x00A6},
    {"ccedil", 0x00E7}, {"cedil", 0x00B8},  {"cent", 0x00A2},   {"copy", 0x00A9},   {"euro", 0x20AC},
    {"deg", 0x00B0},    {"divide", 0x00F7}, {"eacute", 0x00E9}, {"ecirc", 0x00EA},  {"egrave", 0x00E8},
    {"emdash", 0x2014}, {"eth", 0x00F0},    {"euml", 0x00EB},   {"frac12", 0x00BD}, {"frac14", 0x00BC},
    {"frac34", 0x00BE}, {"iacute", 0x00ED}, {"icirc", 0x00EE},  {"iexcl", 0x00A1},  {"igrave", 0x00EC},
    {"iquest", 0x00BF}, {"iuml", 0x00EF},   {"laquo", 0x00AB},  {"Iacute", 0x00CD}, {"Icirc", 0x00CE},
    {"Igrave", 0x00CC}, {"Iuml", 0x00CF},   {"macr", 0x00AF},   {"micro", 0x00B5},  {"middot", 0x00B7},
    {"nbsp", 0x00A0},   {"not", 0x00AC},    {"ntilde", 0x00F1}, {"oacute", 0x00F3}, {"ocirc", 0x00F4},
    {"ograve", 0x00F2}, {"ordf", 0x00AA},   {"ordm", 0x00BA},   {"oslash", 0x00F8}, {"otilde", 0x00F5},
    {"ouml", 0x00F6},   {"para", 0x00B6},   {"plusmn", 0x00B1}, {"pound", 0x00A3},  {"raquo", 0x00BB},
    {"reg", 0x00AE},    {"sect", 0x00A7},   {"shy", 0x00AD},    {"szlig", 0x00DF},  {"thorn", 0x00FE},
    {"times", 0x00D7},  {"trade", 0x2122},  {"uacute", 0x00FA}, {"ucirc", 0x00FB},  {"ugrave", 0x00F9},
    {"uml", 0x00A8},    {"uuml", 0x00FC},   {"yacute", 0x00FD}, {"yen", 0x00A5},    {"yuml", 0x00FF},
};
// The rest of the names that pages use: punctuation, arrows, mathematical signs and Greek letters.
constexpr NamedChar kSymbolEntities[] = {
    {"curren", 0x00A4},  {"sup2", 0x00B2},     {"sup3", 0x00B3},   {"sup1", 0x00B9},    {"OElig", 0x0152},
    {"oelig", 0x0153},   {"Scaron", 0x0160},   {"scaron", 0x0161}, {"Yuml", 0x0178},    {"fnof", 0x0192},
    {"circ", 0x02C6},    {"tilde", 0x02DC},    {"Alpha", 0x0391},  {"Beta", 0x0392},    {"Gamma", 0x0393},
    {"Delta", 0x0394},   {"Epsilon", 0x0395},  {"Zeta", 0x0396},   {"Eta", 0x0397},     {"Theta", 0x0398},
    {"Iota", 0x0399},    {"Kappa", 0x039A},    {"Lambda", 0x039B}, {"Mu", 0x039C},      {"Nu", 0x039D},
    {"Xi", 0x039E},      {"Omicron", 0x039F},  {"Pi", 0x03A0},     {"Rho", 0x03A1},     {"Sigma", 0x03A3},
    {"Tau", 0x03A4},     {"Upsilon", 0x03A5},  {"Phi", 0x03A6},    {"Chi", 0x03A7},     {"Psi", 0x03A8},
    {"Omega", 0x03A9},   {"alpha", 0x03B1},    {"beta", 0x03B2},   {"gamma", 0x03B3},   {"delta", 0x03B4},
    {"epsilon", 0x03B5}, {"zeta", 0x03B6},     {"eta", 0x03B7},    {"theta", 0x03B8},   {"iota", 0x03B9},
    {"kappa", 0x03BA},   {"lambda", 0x03BB},   {"mu", 0x03BC},     {"nu", 0x03BD},      {"xi", 0x03BE},
    {"omicron", 0x03BF}, {"pi", 0x03C0},       {"rho", 0x03C1},    {"sigmaf", 0x03C2},  {"sigma", 0x03C3},
    {"tau", 0x03C4},     {"upsilon", 0x03C5},  {"phi", 0x03C6},    {"chi", 0x03C7},     {"psi", 0x03C8},
    {"omega", 0x03C9},   {"thetasym", 0x03D1}, {"upsih", 0x03D2},  {"piv", 0x03D6},     {"ensp", 0x2002},
    {"emsp", 0x2003},    {"thinsp", 0x2009},   {"zwnj", 0x200C},   {"zwj", 0x200D},     {"lrm", 0x200E},
    {"rlm", 0x200F},     {"ndash", 0x2013},    {"mdash", 0x2014},  {"lsquo", 0x2018},   {"rsquo", 0x2019},
    {"sbquo", 0x201A},   {"ldquo", 0x201C},    {"rdquo", 0x201D},  {"bdquo", 0x201E},   {"dagger", 0x2020},
    {"Dagger", 0x2021},  {"bull", 0x2022},     {"hellip", 0x2026}, {"permil", 0x2030},  {"prime", 0x2032},
    {"Prime", 0x2033},   {"lsaquo", 0x2039},   {"rsaquo", 0x203A}, {"oline", 0x203E},   {"frasl", 0x2044},
    {"image", 0x2111},   {"weierp", 0x2118},   {"real", 0x211C},   {"alefsym", 0x2135}, {"larr", 0x2190},
    {"uarr", 0x2191},    {"rarr", 0x2192},     {"darr", 0x2193},   {"harr", 0x2194},    {"crarr", 0x21B5},
    {"lArr", 0x21D0},    {"uArr", 0x21D1},     {"rArr", 0x21D2},   {"dArr", 0x21D3},    {"hArr", 0x21D4},
    {"forall", 0x2200},  {"part", 0x2202},     {"exist", 0x2203},  {"empty", 0x2205},   {"nabla", 0x2207},
    {"isin", 0x2208},    {"notin", 0x2209},    {"ni", 0x220B},     {"prod", 0x220F},    {"sum", 0x2211},
    {"minus", 0x2212},   {"lowast", 0x2217},   {"radic", 0x221A},  {"prop", 0x221D},    {"infin", 0x221E},
    {"ang", 0x2220},     {"and", 0x2227},      {"or", 0x2228},     {"cap", 0x2229},     {"cup", 0x222A},
    {"int", 0x222B},     {"there4", 0x2234},   {"sim", 0x223C},    {"cong", 0x2245},    {"asymp", 0x2248},
    {"ne", 0x2260},      {"equiv", 0x2261},    {"le", 0x2264},     {"ge", 0x2265},      {"sub", 0x2282},
    {"sup", 0x2283},     {"nsub", 0x2284},     {"sube", 0x2286},   {"supe", 0x2287},    {"oplus", 0x2295},
    {"otimes", 0x2297},  {"perp", 0x22A5},     {"sdot", 0x22C5},   {"lceil", 0x2308},   {"rceil", 0x2309},
    {"lfloor", 0x230A},  {"rfloor", 0x230B},   {"lang", 0x2329},   {"rang", 0x232A},    {"loz", 0x25CA},
    {"spades", 0x2660},  {"clubs", 0x2663},    {"hearts", 0x2665}, {"diams", 0x2666},
};
// The characters that markup itself uses, which a page writes by name to show them as text.
constexpr NamedChar kMarkupEntities[] = {{"amp", U'&'}, {"gt", U'>'}, {"lt", U'<'}, {"quot", U'"'}, {"apos", U'\''}};

// Several names may share a value (aqua and cyan are both 0x00FFFF, fuchsia and magenta both
// 0xFF00FF), so a value does not lead back to a single name.
constexpr NamedColor kColorNames[] = {
    {"aliceblue", 0xF0F8FF},
    {"antiquewhite", 0xFAEBD7},
    {"aqua", 0x00FFFF},
    {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF},
    {"beige", 0xF5F5DC},
    {"bisque", 0xFFE4C4},
    {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD},
    {"blue", 0x0000FF},
    {"blueviolet", 0x8A2BE2},
    {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887},
    {"cadetblue", 0x5F9EA0},
    {"chartreuse", 0x7FFF00},
    {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50},
    {"cornflowerblue", 0x6495ED},
    {"cornsilk", 0xFFF8DC},
    {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF},
    {"darkblue", 0x00008B},
    {"darkcyan", 0x008B8B},
    {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400},
    {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F},
    {"darkorange", 0xFF8C00},
    {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A},
    {"darkseagreen", 0x8FBC8F},
    {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F},
    {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF},
    {"dimgray", 0x696969},
    {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222},
    {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700},
    {"goldenrod", 0xDAA520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xADFF2F},
    {"honeydew", 0xF0FFF0},
    {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082},
    {"ivory", 0xFFFFF0},
    {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA},
    {"lavenderblush", 0xFFF0F5},
    {"lawngreen", 0x7CFC00},
    {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6},
    {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2},
    {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3},
    {"lightpink", 0xFFB6C1},
    {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA},
    {"lightslategray", 0x778899},
    {"lightsteelblue", 0xB0C4DE},
    {"lightyellow", 0xFFFFE0},
    {"lime", 0x00FF00},
    {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6},
    {"magenta", 0xFF00FF},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD},
    {"mediumorchid", 0xBA55D3},
    {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE},
    {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5},
    {"navajowhite", 0xFFDEAD},
    {"navy", 0x000080},
    {"oldlace", 0xFDF5E6},
    {"olive", 0x808000},
    {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500},
    {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6},
    {"palegoldenrod", 0xEEE8AA},
    {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093},
    {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9},
    {"peru", 0xCD853F},
    {"pink", 0xFFC0CB},
    {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6},
    {"purple", 0x800080},
    {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F},
    {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513},
    {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460},
    {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE},
    {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0},
    {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD},
    {"slategray", 0x708090},
    {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F},
    {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C},
    {"teal", 0x008080},
    {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0},
    {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5},
    {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
};

// Runs parallel to kHtmlAlignWords, one value for each word in the same order, so a word added
// there needs its value at the same place here. "absbottom" and "bottom" share 7, and "justify"
// has 3.
constexpr int16_t kAlignValues[] = {7, 8, 9, 7, 1, 3, 0, 6, 2, 10};
// Runs parallel to kHtmlNoteTags in the same way: applet 7, form 3, frame 2, input 16.
constexpr int16_t kNoteTagKinds[] = {7, 3, 2, 16};

// Scans from the start and returns the first row whose name matches exactly, or null. The tables
// therefore need no sorting, and kEntities is in fact not sorted. The pointer leads into a
// constant table, so it stays valid and nobody has to free it. The template takes the table by
// reference to learn its length, and works for any row type with a `name`.
template <class Row, size_t N>
const Row* findNamed(const Row (&table)[N], std::string_view name) {
  for (const auto& row : table) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// Tries the three tables in turn without changing the case of the name. If a name were entered in
// two of them, the earlier table would decide.
std::optional<char32_t> entityAsWritten(std::string_view name) {
  if (const auto* row = findNamed(kEntities, name)) return row->scalar;
  if (const auto* row = findNamed(kMarkupEntities, name)) return row->scalar;
  if (const auto* row = findNamed(kSymbolEntities, name)) return row->scalar;
  return std::nullopt;
}

}  // namespace

// Relies on each list being grouped by first letter in ascending order, and on `word` being in
// lower case like the lists. The enums in the header number the same places, so a word inserted
// into a list shifts every later number and its enum must follow. For example "dl" in the
// structure tags passes base, basefont, body, br and dir, and returns 6, which is
// HtmlStructureTag::Dl.
int16_t html_FindWord(std::string_view list, std::string_view word) {
  // Needed before word[0] is read below, since an empty view has no first character.
  if (word.empty()) return 0;
  int16_t index = 0;
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find(' ', at);
    // A list whose last word has no blank after it still gets that word compared.
    if (end == std::string_view::npos) end = list.size();
    const std::string_view entry = list.substr(at, end - at);
    // Steps over the blank. After the final blank this equals the list's size, so the loop ends
    // without counting an empty entry.
    at = end + 1;
    ++index;
    // Past the word's first letter no match can follow: "form" in the structure tags stops at
    // "head". Only first letters are compared, so words that share one may stand in any order. A
    // capitalised word fails here as well, because 'B' sorts before 'b'.
    if (!entry.empty() && entry[0] > word[0]) break;
    // The whole entry must be equal, so "base" does not match "basefont".
    if (entry == word) return index;
  }
  return 0;
}

// The place found in this list has a meaning only together with the group: 1 is "base" among the
// structure tags but "address" among the style tags.
std::string_view html_TagList(HtmlGroup group) {
  switch (group) {
    case HtmlGroup::Structure: return kHtmlStructureTags;
    case HtmlGroup::Style: return kHtmlStyleTags;
    case HtmlGroup::Link: return kHtmlLinkTags;
    case HtmlGroup::Table: return kHtmlTableTags;
    // No group gives an empty list, in which html_FindWord finds nothing and returns 0. With no
    // default case, a compiler that warns about unhandled enumerators can point out a newly added
    // group.
    case HtmlGroup::None: break;
  }
  return {};
}

// The same attribute has different numbers in different groups: "href" is 7 for a structure tag
// and 10 for a link or table tag. A number must be compared with the enum of the list it came
// from.
std::string_view html_AttributeList(HtmlGroup group) {
  switch (group) {
    case HtmlGroup::Structure: return kHtmlStructureAttributes;
    case HtmlGroup::Style: return kHtmlStyleAttributes;
    case HtmlGroup::Link:
    // Links and tables share one list, so HtmlObjectAttr serves both groups.
    case HtmlGroup::Table: return kHtmlObjectAttributes;
    case HtmlGroup::None: break;
  }
  return {};
}

int16_t html_AlignValue(std::string_view word) {
  const int16_t index = html_FindWord(kHtmlAlignWords, word);
  // Places start at 1 and the array at 0: "center" is the fifth word, so entry 4 gives 1. "left"
  // also yields 0, so the result does not tell it from an unknown word.
  return index == 0 ? 0 : kAlignValues[index - 1];
}

int16_t html_NoteTagKind(std::string_view name) {
  const int16_t index = html_FindWord(kHtmlNoteTags, name);
  // None of the kinds is 0, so here 0 does mean that the tag is not in the list.
  return index == 0 ? 0 : kNoteTagKinds[index - 1];
}

// The name as written must come first, because lower case would turn a capital letter's entity
// into the small one's: "Eacute" gives 0x00C9 directly. The second try serves names in odd
// capitals: "EACUTE" is in no table, becomes "eacute" and gives 0x00E9. A name unknown in both
// forms gives no value, which leaves it to the caller what to show.
std::optional<char32_t> html_EntityChar(std::string_view name) {
  if (const auto scalar = entityAsWritten(name)) return scalar;
  // The view cannot be changed in place, so the lowering works on a copy, which has to live until
  // the second search is done.
  std::string lowered(name);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), txt_ToLowerAscii);
  return entityAsWritten(lowered);
}

// Unlike the entity lookup this makes no second try in lower case, so "Red" finds nothing until
// the caller has lowered it.
std::optional<uint32_t> html_ColorByName(std::string_view name) {
  // An optional is needed because 0 is a real colour: "black" returns 0x000000, while an unknown
  // name returns no value.
  if (const auto* row = findNamed(kColorNames, name)) return row->rgb;
  return std::nullopt;
}

}  // namespace ruvi
