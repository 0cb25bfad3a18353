// What the stage needs from the player and the host, which define it.
#pragma once

#include <cstdint>
#include <string>

#include "interfaces/member_refs.h"
#include "platform/base/ref.h"

namespace ruvi {

class GfxPort;
class IZunMmGC;
struct IZunUnknown;
struct MemberRecord;
struct MovieContext;
struct MovieRecord;
struct MovieScriptEnv;
struct PlayerRecord;
struct SpriteRecord;
struct StageContext;

// Scripts. Channels count from 1 here; 0 is the frame script.
bool evt_PrepareFrame(MovieScriptEnv& env);
void evt_BeginChannelScripts(MovieScriptEnv& env, StageContext& stage, int channel, int32_t span, bool begin);
void evt_EndAllChannelScripts(MovieScriptEnv& env, StageContext& stage);
void evt_ForgetStage(MovieScriptEnv& env, StageContext& stage);
// The sprite of the stage that has the rollover, or that plays the film loop or movie whose sprite has it, hears
// mouseLeave, or lets that sprite hear it, when `frame`, which the stage goes to next, lies outside its span.
void evt_EndRolloverOutside(StageContext& stage, int frame);
// The sprite of the film loop or movie that `nested` plays, or of one inside it, that has the rollover hears mouseLeave
// while it is still there: the sprite that plays `nested` is about to let it go.
void evt_EndRolloverWithin(StageContext& nested);
// The channel on `stage` whose sprite has the rollover, or plays the film loop or movie whose sprite has it; 0 when
// none there does.
int evt_RolloverChannelOn(StageContext& stage);
// Whether a script went to the frame that it was already on; asking clears it.
bool evt_TakeSameFrameGo(MovieScriptEnv& env);
// The text of a property list with the defaults that the behaviour describes; empty when it describes none.
std::string evt_GetBehaviourDefaults(MovieScriptEnv& env, MemberRecord& script, int channel);

// These two answer a combination of the following.
constexpr int kWantsClicks = 1;
constexpr int kWantsRollovers = 2;
int evt_SpriteMouseInterest(MovieScriptEnv& env, StageContext& stage, int channel);
int evt_ScriptMouseInterest(MovieScriptEnv& env, SpriteRecord& sprite, MemberRecord& scripted);

// Window events.
void evt_MapEngineEvent(MovieScriptEnv& env, int32_t code);
void evt_WindowActivation(MovieScriptEnv& env, bool active, bool repeated);
bool evt_GetExitLock(MovieScriptEnv& env);

// The style bits and the type of the window that shows the movie.
uint32_t win_GetStyleFlagsOf(MovieContext& context);
int32_t win_GetTypeOf(MovieContext& context);

// The record of a movie that a member links to.
bool mov_NewMovieRecord(MovieContext& context, MovieRecord& movie, bool withWindow);
void plr_DisposeMovieRecord(MovieRecord& movie, MovieScriptEnv* env);

// The events of a movie that plays in a sprite. Its exitFrame answers whether the stage may move on.
bool evt_ResetForPrepareMovie(MovieScriptEnv& env);
void evt_StartMovie(MovieScriptEnv& env);
bool evt_EnterNestedFrame(MovieScriptEnv& env);
bool evt_ExitFrameForNested(MovieScriptEnv& env);
// A movie in a sprite steps within the frame of the movie around it and has no time of its own between frames: once a
// step, unless a delay holds it, its due timeouts fire and it hears idle as often as its idle period lets it.
void evt_IdleForNested(MovieScriptEnv& env);
void evt_StopMovie(MovieScriptEnv& env);
// A go that prepareMovie, a beginSprite or an endSprite asked for, taken at the movie's next step. True when it entered
// a frame of a movie in a sprite, which then hears its prepareFrame and enterFrame from the sprite's step.
bool plr_TakeDeferredGo(MovieScriptEnv& env);

void fld_EndSpriteEdit(MovieScriptEnv& env, bool force);
// Whether keys go to that sprite, and ending that without telling the sprite.
bool fld_IsEditingSprite(MovieScriptEnv& env, const SpriteRecord& sprite);
void fld_DropSpriteEdit(MovieScriptEnv& env);

// Markers.
void plr_DeleteMarkersInRange(MovieContext& context, StageContext* stage, int firstFrame, int lastFrame);
void plr_ShiftMarkers(MovieContext& context, StageContext* stage, int fromFrame, int delta);

// Sound. Channels count from 0; a tag is a sprite channel, or the complement of a sound channel.
bool plr_UpdateScoreSound(MovieRecord& movie, int channel, StageContext& stage, PlayerMemberRef sound);
bool plr_SoundChannelIsBusy(MovieRecord& movie, int channel);
bool plr_SoundChannelBreakLoop(MovieRecord& movie, int channel);
// The frame sounds that `stage` started stop: its frames are gone, as those of a film loop or movie in a sprite are
// once its sprite lets it go.
void plr_StopStageScoreSounds(MovieRecord& movie, StageContext& stage);
// The frame sound that `from` started in that channel is `to`'s from now on.
void plr_HandOverScoreSound(MovieRecord& movie, int channel, const StageContext& from, StageContext& to);
int plr_NextCuePointNumber(MovieContext& context, int tag);
bool plr_IsPastCuePoint(MovieRecord& movie, int tag, int cuePoint);

// Whether input is waiting that should cut effects short. Looks at most once every 50 ms.
bool plr_PeriodicYield(PlayerRecord& player);
// Whether a press of the mouse or a key on the context's stage waits for the script that runs, as one that comes
// while a go plays its frame's transition does.
bool plr_PressWaits(const MovieContext& context);

// A port as modules see it.
Ref<IZunMmGC> host_NewGraphicsContext(StageContext& stage, GfxPort& port);
// The stage window's port, as a view of the window that modules may draw into themselves.
Ref<IZunMmGC> host_NewWindowGraphicsContext(StageContext& stage, GfxPort& port);

}  // namespace ruvi
