// The fonts installed on the system, face by face, as a font list wants them: a name for each face, its family and
// whether it is bold or italic.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts/platform_font.h"

namespace ruvi {

struct InstalledFace {
  std::string fontName;  // the family and the face, as the system names one font
  std::string family;
  FontTraits traits;
};

// Every face of every family, in the system's order.
std::vector<InstalledFace> fnt_InstalledFaces();
// The installed face that a name stands for: the family and traits of a face name, or of a family (its regular
// face). Nothing when the system has no family of that name or of an equivalent one.
std::optional<InstalledFace> fnt_DescribeFont(std::string_view name);
// The name of the user-interface font.
std::string fnt_InterfaceFontName();
// Starts reading the system's font configuration and returns at once, for a player that is about to open its window:
// the reading goes on beside the window's start, and the first text laid out waits only for what is left of it.
void fnt_StartReadingFonts();
// Waits until that reading is done; starts it first if it had not been started.
void fnt_WaitForFonts();

}  // namespace ruvi
