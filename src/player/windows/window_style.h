// How a movie's window looks and where it lies. Our native windows show the title and the rectangle; the rest is kept
// for scripts to read.
#pragma once

#include "player/windows/movie_window.h"

namespace ruvi {

// Brings the native window, if there is one yet, in line with the record.
void win_Open(MovieWindow& window);
// Gives the movie and its native window that rectangle.
void placeWindow(MovieWindow& window, const GfxRect& rect);

// These run the window, and answer an empty rectangle when that fails.
GfxRect win_GetRect(MovieWindow& window);
GfxRect win_GetSourceRect(MovieWindow& window);
GfxRect win_GetDrawRect(MovieWindow& window);
void win_SetRect(MovieWindow& window, GfxRect rect);
void win_SetDrawRect(MovieWindow& window, const GfxRect& rect);

// A window that is not yet shown is in its normal state.
Window::SizeState win_GetSizeState(MovieWindow& window);
// None of these does anything to a docked window while authoring.
void win_Minimize(MovieWindow& window);
void win_Maximize(MovieWindow& window);
void win_Restore(MovieWindow& window);
void win_NotifyUser(MovieWindow& window);
void win_SetModal(MovieWindow& window, bool modal);

void win_SetTitle(MovieWindow& window, std::string_view title);
void win_SetTrayTooltip(MovieWindow& window, std::string_view tooltip);
void win_SetStyleFlag(MovieWindow& window, uint32_t flag, bool on);
void win_SetBlend(MovieWindow& window, int64_t blend);
void win_SetIcon(MovieWindow& window, MovieMemberRef member);
void win_SetMask(MovieWindow& window, MovieMemberRef member);
void win_SetDragRegionMask(MovieWindow& window, MovieMemberRef member);
// These two answer false for a symbol that names none.
bool win_SetType(MovieWindow& window, Symbol type);
bool win_SetBorder(MovieWindow& window, Symbol border);

// What the window's stage shows; null when it cannot run.
Ref<Pixmap> stagePixmapOf(MovieWindow& window);
ScriptValue win_GetPicture(MovieWindow& window);

// The names of types and borders, for windows and for the settings in a movie.
std::optional<Symbol> symbolOf(WindowType type);
Symbol symbolOf(WindowBorder border);
std::optional<WindowType> windowTypeOf(Symbol name);
std::optional<WindowBorder> windowBorderOf(Symbol name);

}  // namespace ruvi
