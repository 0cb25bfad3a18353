#include "graphics/fonts/font_cache.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/text/text.h"

namespace ruvi {
namespace {

// The name in lower case, the size and the face.
std::map<std::tuple<std::string, int32_t, uint32_t>, FontRecord> fonts;
std::vector<std::string> installedNames;
// The family of the font that "_DEFAULT_" is drawn in, once asked for.
std::string defaultName;

bool font_CompareNames(std::string_view a, std::string_view b) { return txt_CompareNoCaseAscii(a, b) < 0; }

}  // namespace

void font_StopFontCache() {
  fonts.clear();
  defaultName.clear();
}

const std::vector<std::string>& font_ResetNameList() {
  installedNames.clear();
  return installedNames;
}

void font_EnumNames(const std::function<void(std::string_view, int)>& visit) {
  for (int index = 0; index < std::ssize(installedNames); ++index) visit(installedNames[index], index);
}

// The system's families are not listed ahead of time: a name is installed when the system has that family, or one it
// takes for it, as a style in that name is drawn in it.
bool font_IsInstalledName(std::string_view name) {
  if (std::binary_search(installedNames.begin(), installedNames.end(), name, font_CompareNames)) return true;
  return !name.empty() && !font_IsDefaultName(name) && PlatformFont::named(name, TextStyle{}.size).has_value();
}

bool font_IsDefaultName(std::string_view name) { return txt_EqualNoCaseAscii(name, kDefaultFontName); }

const FontRecord* font_GetCached(const TextStyle& style, std::string_view name) {
  const std::tuple key{txt_FoldCaseAscii(name), style.size, style.face};
  if (const auto found = fonts.find(key); found != fonts.end()) return &found->second;
  const std::optional<FontRecord> font = font_New(style.size, style.face, font_IsDefaultName(name) ? "" : name);
  return font ? &fonts.emplace(key, *font).first->second : nullptr;
}

namespace {

// As a text member's font: by its name when the system has that family or the face it takes for it.
bool hasFaceFor(const TextStyle& style) {
  if (font_IsDefaultName(style.fontName)) return false;
  const FontTraits traits{(style.face & kFaceBold) != 0, (style.face & kFaceItalic) != 0};
  return font_IsInstalledName(style.fontName) || PlatformFont::named(style.fontName, style.size, traits).has_value();
}

}  // namespace

bool font_ResolveStyle(TextStyle& style) {
  style.platformFontName = hasFaceFor(style) ? style.fontName : std::string(kDefaultFontName);
  style.font = font_GetCached(style, style.platformFontName);
  return style.font != nullptr;
}

std::string font_GetDefaultFontName() {
  if (defaultName.empty()) {
    const TextStyle plain;
    if (const FontRecord* font = font_GetCached(plain, kDefaultFontName)) defaultName = font->font.family();
  }
  return defaultName;
}

}  // namespace ruvi
