// The mouse, the stage's edges and the keyboard focus as scripts see them.
//
// Scripts use the coordinates that the movie was made in, also when its stage is drawn at another size.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

// The pointer, and the point of the last pointer event, in the coordinates of the window that shows the movie (that
// of the movie around it, for a movie in a sprite), wherever the system saw them last.
GfxPoint scr_PointerInWindow(const MovieScriptEnv& env);
GfxPoint scr_LastPointerInWindow(const MovieScriptEnv& env);

GfxPoint scr_MouseLoc(MovieScriptEnv& env);
void scr_SetMouseLoc(MovieScriptEnv& env, GfxPoint point);
GfxPoint scr_ClickLoc(MovieScriptEnv& env);
inline int scr_ClickOn(const MovieScriptEnv& env) { return std::max(env.clickOn, 0); }
// Whether the mouse is within the sprite's rectangle.
bool scr_Rollover(MovieScriptEnv& env, int channel);
// The topmost sprite under the mouse; 0 for none.
int channelUnderMouse(MovieScriptEnv& env);
// The stage's window on the screen; zeros when there is none.
GfxRect scr_StageEdge(MovieScriptEnv& env);
// Draws a box that moves from one sprite's rectangle to the other's over the ticks.
void scr_ZoomBox(MovieScriptEnv& env, int fromChannel, int toChannel, int ticks);

// Starts editing the sprite whose script is running.
void scr_EditableText(MovieScriptEnv& env);
// 0 keeps the focus from every sprite, and -1 leaves it to the score.
int scr_GetKeyboardFocusSprite(const MovieScriptEnv& env);
void scr_SetKeyboardFocusSprite(MovieScriptEnv& env, int channel);

}  // namespace ruvi
