#include "interfaces/host/graphics_context.h"
#include "pending/pending.h"
#include "stage/upcalls.h"

namespace ruvi {

bool evt_PrepareFrame(MovieScriptEnv&) { return pending(); }
void evt_BeginChannelScripts(MovieScriptEnv&, StageContext&, int, int32_t, bool) { pending(); }
void evt_EndAllChannelScripts(MovieScriptEnv&, StageContext&) { pending(); }
void evt_ForgetStage(MovieScriptEnv&, StageContext&) { pending(); }
bool evt_TakeSameFrameGo(MovieScriptEnv&) { return pending(); }
std::string evt_GetBehaviourDefaults(MovieScriptEnv&, MemberRecord&, int) { return pending(); }
int evt_SpriteMouseInterest(MovieScriptEnv&, StageContext&, int) { return pending(); }
int evt_ScriptMouseInterest(MovieScriptEnv&, SpriteRecord&, MemberRecord&) { return pending(); }
void evt_MapEngineEvent(MovieScriptEnv&, int32_t) { pending(); }
void evt_WindowActivation(MovieScriptEnv&, bool, bool) { pending(); }
bool evt_GetExitLock(MovieScriptEnv&) { return pending(); }
uint32_t win_GetStyleFlagsOf(MovieContext&) { return pending(); }
int32_t win_GetTypeOf(MovieContext&) { return pending(); }
void plr_DeleteMarkersInRange(MovieContext&, StageContext*, int, int) { pending(); }
void plr_ShiftMarkers(MovieContext&, StageContext*, int, int) { pending(); }
bool plr_UpdateScoreSound(MovieRecord&, int, StageContext&, PlayerMemberRef) { return pending(); }
bool plr_SoundChannelIsBusy(MovieRecord&, int) { return pending(); }
bool plr_SoundChannelBreakLoop(MovieRecord&, int) { return pending(); }
int plr_NextCuePointNumber(MovieContext&, int) { return pending(); }
bool plr_IsPastCuePoint(MovieRecord&, int, int) { return pending(); }
bool plr_PeriodicYield(PlayerRecord&) { return pending(); }
IZunUnknown* host_GetMovieInterface(StageContext&) { return pending(); }
Ref<IZunMmGC> host_NewGraphicsContext(StageContext&, GfxPort&) { return pending(); }

}  // namespace ruvi
