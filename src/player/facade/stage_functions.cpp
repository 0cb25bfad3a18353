/*
 * Answers scripts about the pointer, the stage and keyboard focus, and carries out their requests
 * through the view and field editing code. Pointer positions are taken in window coordinates,
 * mapped inwards through the environment's stage for scripts, and mapped outwards again when a
 * script sets one. The focus getter and setter share editKind, focusChannel and focusWithheld in
 * the environment.
 */
#include "player/facade/stage_functions.h"

#include "platform/input/input_state.h"
#include "player/editing/field_editing.h"
#include "player/playback/playback.h"
#include "player/playback/sprite_input.h"
#include "player/sprites/script_sprite_props.h"
#include "stage/sprites/sprite_media.h"
#include "stage/view/placement.h"
#include "stage/view/zoom_box.h"

namespace ruvi {
namespace {

constexpr int kAutomaticFocus = -1;

// A movie that plays in a sprite reads the window's points through every stage that holds it, as its sprites are
// placed through them.
GfxPoint toMovieCoordinates(const MovieScriptEnv& env, GfxPoint point) { return stage_MapPointIn(env.stage(), point); }

GfxPoint toStageCoordinates(const MovieScriptEnv& env, GfxPoint point) { return stage_MapPointOut(env.stage(), point); }

// The window is found from the root, since a movie in a sprite is shown in the window of the movie
// that holds it. Null when the root has no movie or context.
const Window* windowOf(const MovieScriptEnv& env) {
  const MovieRecord* movie = env.root().movie;
  return movie && movie->context ? plr_GetStageView(*movie->context) : nullptr;
}

}  // namespace

GfxPoint scr_PointerInWindow(const MovieScriptEnv& env) { return ui_GetMouseLoc(windowOf(env)); }

GfxPoint scr_LastPointerInWindow(const MovieScriptEnv& env) {
  return ui_PointInWindow(env.runtime->lastMousePoint, env.runtime->lastMouseOrigin, windowOf(env));
}

GfxPoint scr_MouseLoc(MovieScriptEnv& env) { return toMovieCoordinates(env, scr_PointerInWindow(env)); }
void scr_SetMouseLoc(MovieScriptEnv& env, GfxPoint point) {
  ui_SetMouseLoc(toStageCoordinates(env, point), windowOf(env));
}
// clickLoc is kept in window coordinates and mapped only when read.
GfxPoint scr_ClickLoc(MovieScriptEnv& env) { return toMovieCoordinates(env, env.clickLoc); }

bool scr_Rollover(MovieScriptEnv& env, int channel) {
  // The hit test takes the window's point unmapped, unlike scr_MouseLoc; mapping it first would
  // shift it twice.
  return plr_PointInSpriteRect(env.stage(), scr_PointerInWindow(env), channel);
}

int channelUnderMouse(MovieScriptEnv& env) {
  return plr_HitTestChannel(env.stage(), scr_PointerInWindow(env), kHitAny, false).channel;
}

GfxRect scr_StageEdge(MovieScriptEnv& env) {
  // The stage asked about is the main player's, whichever movie the script runs in. Without one
  // the rectangle is empty.
  const PlayerInstance* player = env.runtime->engineData->mainPlayer;
  const StageContext* stage = player && player->context ? player->context->movie->stage : nullptr;
  return stage ? stage_GetRect(*stage).value_or(GfxRect{}) : GfxRect{};
}

void scr_ZoomBox(MovieScriptEnv& env, int fromChannel, int toChannel, int ticks) {
  StageContext& stage = env.stage();
  if (!stage.view) return;
  // The view draws in window coordinates, so both boxes are mapped out through the stages around
  // this one.
  const auto onStage = [&](int channel) { return stage_MapRectOut(stage, scr_GetSpriteBox(env, channel).narrowed()); };
  stage_DrawZoomBox(*stage.view, onStage(fromChannel), onStage(toChannel), ticks);
}

void scr_EditableText(MovieScriptEnv& env) {
  if (env.currentChannel > 0) fld_BeginSpriteEdit(env, env.stage(), env.currentChannel, true, EditKind::Field);
}

int scr_GetKeyboardFocusSprite(const MovieScriptEnv& env) {
  // An open edit is asked first, so its channel is reported whatever focusWithheld says. With no
  // edit the answer is 0 when focus is withheld, else -1.
  if (env.editKind != EditKind::None) return env.focusChannel;
  return env.focusWithheld ? 0 : kAutomaticFocus;
}

void scr_SetKeyboardFocusSprite(MovieScriptEnv& env, int channel) {
  // Each call rewrites the flag: 0 withholds focus, while -1 or a channel lifts that. Both 0 and
  // -1 then end the current edit below.
  env.focusWithheld = channel == 0;
  if (channel > 0) {
    const EditKind kind = plr_GetSpriteInputKind(env.stage(), channel).kind;
    // A sprite that takes no input starts no edit, and the one in progress goes on.
    if (kind != EditKind::None) fld_BeginSpriteEdit(env, env.stage(), channel, true, kind);
    return;
  }
  fld_EndSpriteEdit(env, true);
}

}  // namespace ruvi
