/*
 * Maps a font name to a substitute, or to a rich text family, through tables of entries written as
 * a pattern with its answer in brackets. ste_MapFontName walks a table and lets
 * ste_MatchFontPattern test the entries; the first match wins.
 */
#include "styledtext/formats/font_pattern.h"

namespace ruvi {
namespace {

// Entries of these tables must be ordered by first byte, since the lookup stops at the first entry
// beyond the name's.
constexpr std::string_view kExportFontMap[] = {
    "Avant Garde[Arial]",    "Bookman[Times New Roman]", "Chicago[FixedSys]",   "Courier[Courier New]",
    "Geneva[MS Sans Serif]", "Helvetica[Arial]",         "Monaco[Courier New]", "N Helvetic*[Arial]",
    "New York[MS Serif]",    "Palatino[Arial]",          "Symbol[WingDings]",   "Times[Times New Roman]",
    "Zapf Chancery[Script]", "Zapf Dingbats[WingDings]",
};

constexpr std::string_view kImportFontMap[] = {
    "Arial*[Helvetica]",
    "Book*[Bookman]",
    "Century Gothic[Avant Garde]",
    "Century Sch*[New Century Schoolbook]",
    "Courie*[Courier]",
    "FixedSys[Chicago]",
    "Helvetic*[Helvetica]",
    "Monotype Cors*[Zapf Chancery]",
    "MS S*[Geneva]",
    "Roman[New York]",
    "Script[Zapf Chancery]",
    "Small Fonts[Monaco]",
    "Terminal[Monaco]",
    "Times*[Times]",
    "Tms Rmn[Times]",
    "WingDings[Zapf Dingbats]",
};

constexpr std::string_view kRtfFamilyMap[] = {
    "Avant Garde[fswiss]", "Bookman[froman]", "Chicago[fswiss]",     "Courier[fmodern]",       "Geneva[fswiss]",
    "Helvetica[fswiss]",   "Monaco[fmodern]", "N Helvetic*[fswiss]", "New York[froman]",       "Old Eng*[fdecorative]",
    "Palatino[froman]",    "Symbol[ftech]",   "Times[froman]",       "Zapf Chancery[fscript]", "Zapf Dingbats[ftech]",
};

}  // namespace

// Returns where the answer starts, just past the bracket, so 0 can stand for no match: "Arial
// Narrow" against "Arial*[Helvetica]" gives 7. Case counts, and a star is a wildcard just at the
// pattern's end.
size_t ste_MatchFontPattern(std::string_view name, std::string_view entry) {
  if (name.empty() || entry.empty() || name[0] != entry[0]) return 0;
  const size_t open = entry.find('[');
  if (open == std::string_view::npos) return 0;
  const std::string_view pattern = entry.substr(0, open);
  if (pattern.ends_with('*')) {
    return name.starts_with(pattern.substr(0, pattern.size() - 1)) ? open + 1 : 0;
  }
  return name == pattern ? open + 1 : 0;
}

std::string_view ste_MapFontName(std::span<const std::string_view> map, std::string_view name) {
  if (name.empty()) return {};
  for (const std::string_view entry : map) {
    // The bytes are compared unsigned because char may be signed, and a name starting above 0x7F
    // would then sort before the letters.
    if (static_cast<unsigned char>(entry[0]) > static_cast<unsigned char>(name[0])) break;
    if (const size_t at = ste_MatchFontPattern(name, entry)) {
      const std::string_view rest = entry.substr(at);
      return rest.substr(0, rest.find(']'));
    }
  }
  return {};
}

std::span<const std::string_view> ExportFontMap() { return kExportFontMap; }
std::span<const std::string_view> ImportFontMap() { return kImportFontMap; }
std::span<const std::string_view> ste_RtfFamilyMap() { return kRtfFamilyMap; }

}  // namespace ruvi
