// The control words of rich text, shared by the reader and the writer. A word is named by its list and its 1-based
// place in that list; each list is a string of words, each followed by a space, ordered by first character, which
// the reader walks as written (see FindControlWord).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/text/encoding.h"

namespace ruvi {

// In the order the reader looks words up.
enum class RtfList : uint16_t { None = 0, Special, Destination, Document, Page, Paragraph, Character, Table, Info };

inline constexpr std::string_view kRtfSpecialWords =
    "bullet chftn emdash emspace endash enspace ldblquote line lquote ltrmark page par qmspace rdblquote rquote "
    "rtlmark sect tab "
    "u zwj zwnj ";
enum class RtfSpecial : uint16_t {
  Bullet = 1,
  Chftn = 2,  // the number of a footnote
  Emdash = 3,
  Emspace = 4,
  Endash = 5,
  Enspace = 6,
  Ldblquote = 7,
  Line = 8,
  Lquote = 9,
  Ltrmark = 10,
  Page = 11,
  Par = 12,
  Qmspace = 13,
  Rdblquote = 14,
  Rquote = 15,
  Rtlmark = 16,
  Sect = 17,
  Tab = 18,
  U = 19,
  Zwj = 20,
  Zwnj = 21,
};

inline constexpr std::string_view kRtfDestinationWords =
    "comment footer footerl footerf footerr footnote ftncn ftnsep ftnsepc header headerl headerf headerr rxe ";
enum class RtfDestination : uint16_t {
  Comment = 1,
  Footer = 2,
  Footerl = 3,
  Footerf = 4,
  Footerr = 5,
  Footnote = 6,
  Ftncn = 7,
  Ftnsep = 8,
  Ftnsepc = 9,
  Header = 10,
  Headerl = 11,
  Headerf = 12,
  Headerr = 13,
  Rxe = 14,
};

inline constexpr std::string_view kRtfDocumentWords =
    "ansi bin colortbl deff fonttbl mac macpict objdata object objh objw pc pca piccropb piccropl piccropr piccropt "
    "pict pich pichgoal picscalex picscaley picw picwgoal result rtf sbasedon stylesheet trowd wmetafile ";
enum class RtfDocument : uint16_t {
  Ansi = 1,
  Bin = 2,
  Colortbl = 3,
  Deff = 4,
  Fonttbl = 5,
  Mac = 6,
  Macpict = 7,
  Objdata = 8,
  Object = 9,
  Objh = 10,
  Objw = 11,
  Pc = 12,   // the IBM PC's character set, code page 437
  Pca = 13,  // the one of its multilingual code page, 850
  Piccropb = 14,
  Piccropl = 15,
  Piccropr = 16,
  Piccropt = 17,
  Pict = 18,
  Pich = 19,
  Pichgoal = 20,
  Picscalex = 21,
  Picscaley = 22,
  Picw = 23,
  Picwgoal = 24,
  Result = 25,
  Rtf = 26,
  Sbasedon = 27,
  Stylesheet = 28,
  Trowd = 29,
  Wmetafile = 30,
};

inline constexpr std::string_view kRtfPageWords = "deftab margb margl margr margt paperh paperw ";
enum class RtfPage : uint16_t {
  Deftab = 1,  // the distance between the tab stops that no paragraph sets
  Margb = 2,
  Margl = 3,
  Margr = 4,
  Margt = 5,
  Paperh = 6,
  Paperw = 7,
};

// "outlinelevel" 0 to 8 makes a paragraph a heading of that level less one, as the paragraph's heading level holds
// it (1 to 9; 0 is body text, which the word writes as 9).
inline constexpr int16_t kRtfOutlineLevels = 9;

inline constexpr std::string_view kRtfParagraphWords =
    "box brdrb brdrcf brdrdb brdrdot brdremboss brdrl brdroutset brdrr brdrs brdrsh brdrt brdrth brdrw brsp cbpat fi "
    "keepn li outlinelevel pagebb pard qc qj ql qr ri sa sb shading sl slmult tldot tleq tlhyph tlmdot tlth tlul tqc "
    "tqdec tqr tx ";
enum class RtfParagraph : uint16_t {
  Box = 1,
  Brdrb = 2,
  Brdrcf = 3,
  Brdrdb = 4,
  Brdrdot = 5,
  Brdremboss = 6,  // a raised side, drawn bevelled
  Brdrl = 7,
  Brdroutset = 8,  // a raised side, drawn bevelled
  Brdrr = 9,
  Brdrs = 10,
  Brdrsh = 11,
  Brdrt = 12,
  Brdrth = 13,
  Brdrw = 14,
  Brsp = 15,
  Cbpat = 16,  // a paragraph's background colour
  Fi = 17,
  Keepn = 18,
  Li = 19,
  Outlinelevel = 20,  // a heading's level, 0 for the first
  Pagebb = 21,
  Pard = 22,
  Qc = 23,
  Qj = 24,
  Ql = 25,
  Qr = 26,
  Ri = 27,
  Sa = 28,
  Sb = 29,
  Shading = 30,
  Sl = 31,
  Slmult = 32,
  Tldot = 33,
  Tleq = 34,  // a leader of a double line, as an equals sign draws
  Tlhyph = 35,
  Tlmdot = 36,  // a leader of dots at the middle of the line's letters
  Tlth = 37,    // a leader of a thick line, read as a line
  Tlul = 38,    // a leader of a line, as a form's blank to fill in has
  Tqc = 39,
  Tqdec = 40,
  Tqr = 41,
  Tx = 42,
};

inline constexpr std::string_view kRtfCharacterWords =
    "ansicpg b bk blue caps cb cchs cf chcbpat cs deflang dn expnd f fcharset fs green highlight i lang nosupersub "
    "outl "
    "plain red s scaps shad strike sub super tc tcl uc ul uld uldb ulnone ulw up v xe ";
enum class RtfCharacter : uint16_t {
  Ansicpg = 1,
  B = 2,
  Bk = 3,
  Blue = 4,
  Caps = 5,
  Cb = 6,
  Cchs = 7,
  Cf = 8,
  Chcbpat = 9,
  Cs = 10,  // a character style of the style sheet
  Deflang = 11,
  Dn = 12,
  Expnd = 13,
  F = 14,
  Fcharset = 15,
  Fs = 16,
  Green = 17,
  Highlight = 18,
  I = 19,
  Lang = 20,
  Nosupersub = 21,
  Outl = 22,
  Plain = 23,
  Red = 24,
  S = 25,
  Scaps = 26,
  Shad = 27,
  Strike = 28,
  Sub = 29,
  Super = 30,
  Tc = 31,
  Tcl = 32,
  Uc = 33,
  Ul = 34,
  Uld = 35,
  Uldb = 36,
  Ulnone = 37,
  Ulw = 38,
  Up = 39,
  V = 40,
  Xe = 41,
};

inline constexpr std::string_view kRtfTableWords =
    "cell cellx clbrdrb clbrdrl clbrdrr clbrdrt clcbpat clmgf clmrg clshdng clvmgf clvmrg intbl itap nestcell nestrow "
    "nonesttables row "
    "trbrdrb trbrdrh trbrdrl trbrdrr trbrdrv trbrdrt trgaph trhdr trkeep trleft trqc trql trqr trrh ";
enum class RtfTable : uint16_t {
  Cell = 1,
  Cellx = 2,
  Clbrdrb = 3,
  Clbrdrl = 4,
  Clbrdrr = 5,
  Clbrdrt = 6,
  Clcbpat = 7,
  Clmgf = 8,
  Clmrg = 9,
  Clshdng = 10,
  Clvmgf = 11,  // the first of cells merged down their column
  Clvmrg = 12,  // a cell merged into the one above it
  Intbl = 13,
  Itap = 14,
  Nestcell = 15,
  Nestrow = 16,
  Nonesttables = 17,
  Row = 18,
  Trbrdrb = 19,
  Trbrdrh = 20,
  Trbrdrl = 21,
  Trbrdrr = 22,
  Trbrdrv = 23,
  Trbrdrt = 24,
  Trgaph = 25,
  Trhdr = 26,
  Trkeep = 27,
  Trleft = 28,
  Trqc = 29,
  Trql = 30,
  Trqr = 31,
  Trrh = 32,
};

inline constexpr std::string_view kRtfInfoWords =
    "author buptim creatim doccomm dy edmins hr id keywords min mo nextfile noofchars nofpages nofwords operator "
    "printtim revtim sec subject title verno version yr ";
enum class RtfInfo : uint16_t {
  Author = 1,
  Buptim = 2,
  Creatim = 3,
  Doccomm = 4,
  Dy = 5,
  Edmins = 6,
  Hr = 7,
  Id = 8,
  Keywords = 9,
  Min = 10,
  Mo = 11,
  Nextfile = 12,
  Noofchars = 13,
  Nofpages = 14,
  Nofwords = 15,
  Operator = 16,
  Printtim = 17,
  Revtim = 18,
  Sec = 19,
  Subject = 20,
  Title = 21,
  Verno = 22,
  Version = 23,
  Yr = 24,
};

std::string_view rtf_ListWords(RtfList list);

struct RtfWordMatch {
  uint16_t index = 0;  // 1-based; 0 when the list holds no such word
  int16_t number = 0;
  bool hasNumber = false;
  size_t length = 0;  // the characters of the word that the entry covers
};

// The entry of `list` that `word` begins with, the next character being no letter; a number
// that follows (an optional '-' and digits) is read as a signed 16-bit value, and any other next character is
// given as the number.
RtfWordMatch FindControlWord(std::string_view list, std::string_view word);

// An optional '-' and decimal digits, kept to a signed 16-bit value.
int16_t ReadRtfNumber(std::string_view digits, size_t* used = nullptr);

// Decimal digits as a count of bytes, which outgrows the 16 bits of other numbers: binary picture data runs to
// megabytes. No digits, or a sign, count nothing.
int64_t ReadRtfCount(std::string_view digits);

// The family word of a font name (fswiss, froman, ...), "fnil" for a name that the map does not hold.
std::string_view rtf_FontFamilyWord(std::string_view fontName);

// The code page of a font's character set (the number of "fcharset"); none for the sets that leave it to the
// document (0 and 1) and for those of symbols.
std::optional<CodePage> rtf_CharsetCodePage(int64_t charset);
// The character set whose text is in a code page, as a font's "cpg" names it; none for a code page of no set.
std::optional<int64_t> rtf_CodePageCharset(CodePage codePage);

// Whether a font of the symbol character set, by its name, has an encoding of its own that the reader knows.
bool rtf_IsSymbolFont(std::string_view font);
// A byte of text in such a font: the character it shows, none where the font has none there or none that the reader
// knows.
std::optional<char32_t> rtf_SymbolFontChar(std::string_view font, uint8_t byte);

}  // namespace ruvi
