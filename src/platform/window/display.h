// The screens, and what the desktop offers besides windows: alerts and the clipboard. The engine is headless until
// the shell asks for a real display: its windows are then off screen, and nobody answers questions.
#pragma once

#include <optional>
#include <string>

#include "platform/base/geometry.h"

namespace ruvi {

bool ui_IsHeadless();
// Answers the reason when there is no display.
std::optional<std::string> ui_OpenDisplay();
// Starts SDL's video on the offscreen driver, unless it runs already.
bool ui_StartVideo();
// Waits for the GL driver's loading, if one was started, and gives back what it loaded.
void ui_CloseDisplay();

struct ScreenInfo {
  GfxRect rect;
  int32_t depth = 32;
};

int ui_GetScreenCount();
// From 0.
std::optional<ScreenInfo> ui_GetScreenInfo(int index);
// The depths that a screen can be switched to, a bit each: bit d for depth d, and 32 and 64 for 24 and 32 bits. Ours
// are all of 32 bits.
inline constexpr uint32_t kScreenDepthBit32 = 64;
constexpr uint32_t ui_GetSupportedDepths() { return kScreenDepthBit32; }
// Asks for a screen to switch to a depth in bits. Screens here keep their depth, so the request is granted without a
// change.
bool ui_SetScreenDepth(int index, int depth);
// Pixels to a point. Our windows are measured in pixels.
constexpr double ui_GetScreenScale() { return 1.0; }

// Writes the message to standard error and, with a display, shows it until it is dismissed.
void ui_ShowAlert(std::string_view message, std::string_view title = {});
// Takes down the alert or question being shown, as if it were dismissed, so that a run asked to end can end. Safe in a
// signal handler.
void ui_EndAlert();
// The same with a choice; headless the answer is no.
bool ui_AskConsent(std::string_view question, std::string_view title = {});
// The desktop has no alert sound, so this rings the bell of the terminal, if there is one.
void ui_Beep();

std::optional<std::string> ui_ClipboardGetText();
void ui_ClipboardSetText(std::string_view text);

}  // namespace ruvi
