/*
 * Lists and looks up fonts through Pango's default font map. fnt_DescribeFont searches the list
 * from fnt_InstalledFaces first and only then lets PlatformFont match the name. That list is built
 * anew on each call, while the interface font's name is found once and kept.
 */
#include "platform/fonts/font_catalog.h"

#include <pango/pangofc-fontmap.h>

#include "platform/fonts/typeface.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

FontTraits traitsOf(PangoFontDescription* description) {
  return {.bold = pango_font_description_get_weight(description) >= PANGO_WEIGHT_SEMIBOLD,
          .italic = pango_font_description_get_style(description) != PANGO_STYLE_NORMAL};
}

std::string faceName(const char* family, const char* face) {
  std::string name = family;
  // The regular face goes by the family name alone, so a lookup by family finds it in the list; a
  // Bold face of Sans becomes "Sans Bold".
  if (face && *face && std::string_view(face) != "Regular") name.append(" ").append(face);
  return name;
}

}  // namespace

std::vector<InstalledFace> fnt_InstalledFaces() {
  std::vector<InstalledFace> faces;
  PangoFontFamily** families = nullptr;
  int familyCount = 0;
  pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &familyCount);
  for (int i = 0; i < familyCount; ++i) {
    const char* family = pango_font_family_get_name(families[i]);
    PangoFontFace** familyFaces = nullptr;
    int faceCount = 0;
    pango_font_family_list_faces(families[i], &familyFaces, &faceCount);
    for (int j = 0; j < faceCount; ++j) {
      const FontDescriptionPtr description(pango_font_face_describe(familyFaces[j]));
      faces.push_back(
          {faceName(family, pango_font_face_get_face_name(familyFaces[j])), family, traitsOf(description.get())});
    }
    // Only the array is ours to free; the faces in it belong to Pango, as the families do.
    g_free(familyFaces);
  }
  g_free(families);
  return faces;
}

std::optional<InstalledFace> fnt_DescribeFont(std::string_view name) {
  if (name.empty()) return std::nullopt;
  const std::vector<InstalledFace> faces = fnt_InstalledFaces();
  for (const InstalledFace& face : faces)
    if (txt_EqualNoCase(face.fontName, name)) return face;
  const std::optional<PlatformFont> font = PlatformFont::named(name, 10);
  if (!font) return std::nullopt;
  // The traits are read from the words of the requested name, such as a trailing Bold, and not
  // from the font that was matched.
  const FontDescriptionPtr description(pango_font_description_from_string(std::string(name).c_str()));
  return InstalledFace{std::string(font->family()), std::string(font->family()), traitsOf(description.get())};
}

std::string fnt_InterfaceFontName() {
  static const std::string family = [] {
    const std::optional<PlatformFont> font = PlatformFont::any(10);
    return font ? std::string(font->family()) : "Sans";
  }();
  return family;
}

// The default font map reads the configuration on a thread of its own from the moment it is made.
void fnt_StartReadingFonts() { pango_cairo_font_map_get_default(); }

// Asking for the configuration waits until the font map's thread has read it.
void fnt_WaitForFonts() { pango_fc_font_map_get_config(PANGO_FC_FONT_MAP(pango_cairo_font_map_get_default())); }

}  // namespace ruvi
