// What movies and casts need from the stage, the player and the host.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "container/chunk_file.h"
#include "graphics/color/color_table.h"
#include "interfaces/member_refs.h"
#include "platform/base/result.h"
#include "platform/base/zun_id.h"

namespace ruvi {

class GfxPort;
struct CastLibRecord;
struct MemberRecord;
struct MovieContext;
struct MovieGraphics;
struct MovieRecord;
struct MovieScriptEnv;
struct PlayerRecord;
struct ScoreData;
struct SpriteRecord;
struct StageContext;

// Sprites. The flags of a redraw hold the member's change flags, shifted, or say that it is going.
constexpr int kRedrawChangeShift = 16;
constexpr uint32_t kRedrawMemberGone = 0x80008000;
constexpr uint32_t kRedrawHostKeepsMember = 0x00080000;
void spr_RedrawMemberSprites(StageContext& stage, PlayerMemberRef member, uint32_t flags);
// Makes the sprites of the stage, and of those nested in it, look their members up again.
void spr_ForgetMembers(StageContext& stage);
// Also for a sprite that is in no channel, to draw a member by itself.
bool spr_PrepareField(StageContext& stage, SpriteRecord& sprite, uint32_t changes);
void spr_DrawField(StageContext& stage, GfxPort& port, SpriteRecord& sprite);

// The stage's colours.
std::vector<ColorSpec> clr_GetStagePalette(StageContext& stage, PlayerMemberRef palette);
std::optional<ColorRecord> clr_ColorToRGB(const MovieGraphics* graphics, ColorRecord color);
// Installs the palette again if the stage is showing it.
void stage_PaletteChanged(StageContext& stage, PlayerMemberRef palette);
// Over a new pixmap with the stage's format and colours; null for a size that cannot be had.
Ref<GfxPort> stage_NewImagePort(StageContext& stage, int width, int height);

// Scores.
PlayerMemberRef plr_GetFramePalette(const MovieRecord& movie);
Ref<ScoreData> score_LoadChunk(BufStream& stream, uint32_t length, MovieRecord& movie, bool translate,
                               CastLibRecord* cast);
std::optional<uint32_t> score_WriteChunk(const ScoreData& data, BufStream* stream, MovieRecord& movie, bool translate,
                                         CastLibRecord* cast);
// Visits each member that the frames of the stage's score use, until the visitor answers false. Answers the last
// frame reached.
using FrameMemberVisitor = std::function<bool(MemberRecord&)>;
int32_t plr_WalkFramesFromTop(MovieRecord& movie, StageContext& stage, bool nested, int32_t first, int32_t last,
                              const FrameMemberVisitor& visit);

// Scripts. A movie that is being disposed may have no environment left.
void scr_MemberAdded(MovieScriptEnv* env, PlayerMemberRef member);
void scr_MemberRemoved(MovieScriptEnv* env, PlayerMemberRef member);
// Before a member takes another script text: a handler that still runs its script keeps the text it was made from.
void scr_MemberScriptTextChanging(MovieScriptEnv* env, PlayerMemberRef member);
// The number of the new script context; 0 on failure.
int32_t evt_LoadScriptContext(MovieScriptEnv* env, CastLibRecord& cast, ChunkIndex contextChunk);
void evt_DisposeScriptContext(MovieScriptEnv* env, int32_t scriptContext);
// Before the members of a closing cast go: its scripts that are still in use keep where they came from.
void evt_KeepScriptsOfClosingContext(MovieScriptEnv* env, int32_t scriptContext);
// `file` is new: the chunk indices that the context remembers are forgotten, and all its chunks added and written.
bool evt_WriteScriptContext(MovieScriptEnv* env, int32_t scriptContext, ChunkFile& file, ChunkIndex contextChunk);
void evt_EndScoreRecordingOnSave(MovieScriptEnv* env);
// Before a save: the sprites' actors hand their members what they have changed in them.
void stage_HandEditsToMembers(StageContext& stage);

// Waiting. Answers whether a transfer is going on.
bool shell_PollStatus(PlayerRecord& player, ZunResult& status);
// Whether input is waiting that should cut long work short.
bool plr_PeriodicYield(PlayerRecord& player);

}  // namespace ruvi
