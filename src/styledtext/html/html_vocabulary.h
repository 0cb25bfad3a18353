// The vocabulary of the hypertext filters: the tag groups and their attribute lists (a tag or attribute is named by
// its 1-based place in its list, a closing tag by the negative of its tag's), the alignment words, the entities and
// the colour names.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ruvi {

inline constexpr std::string_view kHtmlStructureTags =
    "base basefont body br dir dl head hr html li listing menu ol p script title ul wbr ";
inline constexpr std::string_view kHtmlStyleTags =
    "address b big blink blockquote center cite code dd del dfn dt em font h1 h2 h3 h4 h5 h6 i nobr pre s small strike "
    "strong sub sup tt u var ";
inline constexpr std::string_view kHtmlLinkTags = "a img ";
inline constexpr std::string_view kHtmlTableTags = "caption col colgroup table td th tr ";
inline constexpr std::string_view kHtmlStructureAttributes =
    "align alink background bgcolor clear color href id leftmargin link noshade reversed size start text topmargin "
    "type value vlink width ";
inline constexpr std::string_view kHtmlStyleAttributes = "align clear color face id size ";
inline constexpr std::string_view kHtmlObjectAttributes =
    "align alt bgcolor border cellpadding cellspacing colspan height hspace href id ismap lowsrc name rowspan span "
    "src valign vspace width ";
// Tags that leave only a note, of the kinds in kHtmlNoteTagKinds.
inline constexpr std::string_view kHtmlNoteTags = "applet form frame input ";
// Blocks of newer pages that no group handles: each starts and ends a line, as a paragraph does, but adds no space.
inline constexpr std::string_view kHtmlBlockTags =
    "article aside details dialog div figcaption figure footer header hgroup main nav section summary ";
// Form controls, which a page shows as boxes of their own: their words and those around them stay apart.
inline constexpr std::string_view kHtmlControlTags = "button input option select textarea ";
inline constexpr std::string_view kHtmlAlignWords =
    "absbottom absmiddle baseline bottom center justify left middle right top ";

enum class HtmlGroup : uint8_t { None = 0, Structure = 1, Style = 2, Link = 3, Table = 4 };

enum class HtmlStructureTag : int16_t {
  Base = 1,
  Basefont = 2,
  Body = 3,
  Br = 4,
  Dir = 5,
  Dl = 6,
  Head = 7,
  Hr = 8,
  Html = 9,
  Li = 10,
  Listing = 11,
  Menu = 12,
  Ol = 13,
  P = 14,
  Script = 15,
  Title = 16,
  Ul = 17,
  Wbr = 18,
};

enum class HtmlStyleTag : int16_t {
  Address = 1,
  B = 2,
  Big = 3,
  Blink = 4,
  Blockquote = 5,
  Center = 6,
  Cite = 7,
  Code = 8,
  Dd = 9,
  Del = 10,
  Dfn = 11,
  Dt = 12,
  Em = 13,
  Font = 14,
  H1 = 15,
  H2 = 16,
  H3 = 17,
  H4 = 18,
  H5 = 19,
  H6 = 20,
  I = 21,
  Nobr = 22,
  Pre = 23,
  S = 24,
  Small = 25,
  Strike = 26,
  Strong = 27,
  Sub = 28,
  Sup = 29,
  Tt = 30,
  U = 31,
  Var = 32,
};

enum class HtmlLinkTag : int16_t {
  A = 1,
  Img = 2,
};

enum class HtmlTableTag : int16_t {
  Caption = 1,
  Col = 2,
  Colgroup = 3,
  Table = 4,
  Td = 5,
  Th = 6,
  Tr = 7,
};

enum class HtmlStructureAttr : int16_t {
  Align = 1,
  Alink = 2,
  Background = 3,
  Bgcolor = 4,
  Clear = 5,
  Color = 6,
  Href = 7,
  Id = 8,
  Leftmargin = 9,
  Link = 10,
  Noshade = 11,
  Reversed = 12,
  Size = 13,
  Start = 14,
  Text = 15,
  Topmargin = 16,
  Type = 17,
  Value = 18,
  Vlink = 19,
  Width = 20,
};

enum class HtmlStyleAttr : int16_t {
  Align = 1,
  Clear = 2,
  Color = 3,
  Face = 4,
  Id = 5,
  Size = 6,
};

enum class HtmlObjectAttr : int16_t {
  Align = 1,
  Alt = 2,
  Bgcolor = 3,
  Border = 4,
  Cellpadding = 5,
  Cellspacing = 6,
  Colspan = 7,
  Height = 8,
  Hspace = 9,
  Href = 10,
  Id = 11,
  Ismap = 12,
  Lowsrc = 13,
  Name = 14,
  Rowspan = 15,
  Span = 16,
  Src = 17,
  Valign = 18,
  Vspace = 19,
  Width = 20,
};

// Alignment values: 0 left, 1 centre, 2 right for paragraphs; 6 middle, 7 bottom, 8 absolute middle, 9 baseline,
// 10 top for vertical placement.
inline constexpr int16_t kHtmlAlignLeft = 0;
inline constexpr int16_t kHtmlAlignCenter = 1;
inline constexpr int16_t kHtmlAlignRight = 2;

// The 1-based place of `word` in a list of words each followed by a blank, 0 when absent.
int16_t html_FindWord(std::string_view list, std::string_view word);
std::string_view html_TagList(HtmlGroup group);
std::string_view html_AttributeList(HtmlGroup group);
// The alignment value of a word; 0 for a word not in the list.
int16_t html_AlignValue(std::string_view word);
// The note kind of a tag that only leaves a note, 0 for any other.
int16_t html_NoteTagKind(std::string_view name);

// The character that a named entity stands for, trying the name as written and then in lower case.
std::optional<char32_t> html_EntityChar(std::string_view name);
// The 0xRRGGBB value of a colour name (in lower case).
std::optional<uint32_t> html_ColorByName(std::string_view name);

}  // namespace ruvi
