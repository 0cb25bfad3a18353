/*
 * Turns the effect channels of the current frame into stage settings for tempo, transition,
 * palette, sounds and frame script, and writes those channels on behalf of scripts.
 * stage_ReadEffectChannels copies the values out of the score first and only then clears the
 * puppets that last one frame. stage_StartFrameSounds later plays what the read left in
 * frameSound. The frame_Set functions write into the score, so most of their effect comes with the
 * next read. Members are stored in the score by cast position, and are converted where the
 * player's own reference is needed.
 */
#include "stage/channels/effect_channels.h"

#include <algorithm>

#include "movie/cast/cast_table.h"
#include "movie/member/linked_media.h"
#include "movie/member/member_store.h"
#include "movie/records/movie_context.h"
#include "platform/base/clock.h"
#include "platform/engine/player_instance.h"
#include "sound/sound_channels.h"
#include "stage/movie_state.h"
#include "stage/transitions/transition.h"
#include "stage/upcalls.h"
#include "stage/view/presentation.h"
#include "stage/view/stage_palette.h"

namespace ruvi {
namespace {

constexpr int kMsPerSecond = 1000;

MovieMemberRef memberIn(StageContext& stage, EffectChannel channel) {
  return stage.score->effect(channel).member(effect_field::kMember);
}

// The score names casts by position and callers name them by id, hence the conversion.
void setMemberIn(StageContext& stage, EffectChannel channel, PlayerMemberRef ref) {
  stage.score->effect(channel).setMember(effect_field::kMember, plr_CastLibIdToPos(*stage.movie, ref));
}

// Frame times are whole milliseconds. A carry in 1/256 ms spreads the fraction over successive frames.
uint32_t nextFrameMs(StageContext& stage) {
  constexpr int kCarryStep = 127;
  constexpr int kFraction = 256;
  // The carry wraps at 256, and because 127 is odd it takes all 256 values before it repeats. At
  // 30 frames per second a frame lasts 8533/256 ms: a carry of 127 gives 33 ms, the next one of
  // 254 gives 34 ms.
  stage.frameMsRemainder = static_cast<uint8_t>(stage.frameMsRemainder + kCarryStep);

  const int frame = score_GetCurrentFrame(*stage.score);
  // Frames count from 1 and the table from 0. Frame 1 does not use the table, and an entry of 0 or
  // less falls back to the score's tempo.
  if (frame >= 2 && frame <= std::ssize(stage.tempoTable) && stage.tempoTable[frame - 1] > 0) {
    return stage.tempoTable[frame - 1];
  }
  const int tempo = score_GetTempo(*stage.score);
  return tempo > 0 ? (kMsPerSecond * kFraction / tempo + stage.frameMsRemainder) / kFraction : 0;
}

void readTempo(StageContext& stage) {
  const ChannelRecord& tempo = stage.score->effect(kTempoChannel);
  stage.wait = {tempo.get(tempo_field::kWaitCode), tempo.get(tempo_field::kArgument)};
  stage.frameMs = nextFrameMs(stage);
  // Only a wait in seconds gives a delay: an argument of 3 becomes 3000 ms, and a negative one
  // becomes 0.
  stage.delayMs = stage.wait.waitCode == kWaitSeconds ? std::max(stage.wait.waitArg, 0) * kMsPerSecond : 0;
  // Must come last, since it overrides both times worked out above.
  if (stage.movie->settings.updatesLocked) stage.frameMs = stage.delayMs = 0;
}

void readTransition(StageContext& stage) {
  const MovieMemberRef transition = memberIn(stage, kTransitionChannel);
  // A reference that is no transition becomes null, so later code needs to test only for null.
  stage.transitionRef = stage_IsTransitionRef(*stage.movie, transition) ? transition : MovieMemberRef{};
  // Such a transition involves the whole stage, so all of it is marked for drawing and not just
  // the changed sprites.
  if (stage_TransitionCoversStage(*stage.movie, stage.transitionRef)) stage_InvalidateAll(stage);
}

void readPaletteSpan(StageContext& stage, const ChannelRecord& record) {
  const bool spans = record.get(palette_field::kSpansFrames);
  // Only a change of the setting counts. While a span goes on, later frames neither mark a first
  // frame again nor end the effect.
  if (spans == stage.palette.paletteSpan) return;
  stage.palette.paletteSpan = spans;
  if (spans) {
    stage.palette.spanFirstFrame = true;
  } else {
    stage_EndPaletteEffect(stage, *stage.view);
  }
}

PaletteMode paletteModeOf(const ChannelRecord& record) {
  // Cycling wins when a record asks for both cycling and fading.
  if (record.get(palette_field::kCycles)) return PaletteMode::Cycle;
  return record.get(palette_field::kFades) ? PaletteMode::FadeThroughColor : PaletteMode::Change;
}

void readFadeTiming(PaletteSettings& palette, const ChannelRecord& record) {
  constexpr int kDefaultHoldMs = 500;
  constexpr int kStepsPerRate = 10;
  constexpr int kMaxFadeSteps = 256;
  const int holdTicks = record.get(palette_field::kHoldTicks);
  // A hold of 0 ticks means the default of 500 ms, while a negative one means no hold.
  palette.holdMs = holdTicks != 0 ? std::max(holdTicks, 0) * kMsPerSecond / kTicksPerSecond : kDefaultHoldMs;
  palette.paletteRate = std::min(record.get(palette_field::kRate), kFastestPaletteRate);
  // Needs paletteMode to be set already. A fade through a colour has to go there and back, so it
  // gets at least two steps.
  const int fewestSteps = palette.paletteMode == PaletteMode::FadeThroughColor ? 2 : 1;
  // Slower rates take more steps: rate 30 gives 1, or 2 through a colour; rate 20 gives 101; rate
  // 4 would give 261 and is held at 256.
  palette.fadeSteps =
      std::clamp((kFastestPaletteRate - palette.paletteRate) * kStepsPerRate + 1, fewestSteps, kMaxFadeSteps);
}

void readCycling(PaletteSettings& palette, const ChannelRecord& record) {
  constexpr int kStoredInverted = 0x80;
  constexpr int kShortestIntervalMs = 17;
  palette.cycleBounce = record.get(palette_field::kBounce);
  // The top bit of a colour index is stored inverted, so a stored 0x80 is index 0 and a stored 0
  // is index 128.
  palette.cycleFirst = record.get(palette_field::kFirstColor) ^ kStoredInverted;
  palette.cycleLast = record.get(palette_field::kLastColor) ^ kStoredInverted;
  palette.cycleCount = record.get(palette_field::kCycleCount);
  const int ticks = kFastestPaletteRate - record.get(palette_field::kCycleRate);
  // The fastest rate, 30, leaves 0 ticks and so the shortest interval of 17 ms. Each rate below it
  // adds one tick.
  palette.cycleIntervalMs = ticks * kMsPerSecond / kTicksPerSecond + kShortestIntervalMs;
}

void readPalette(StageContext& stage) {
  ScoreRecord& score = *stage.score;
  const MovieRecord& movie = *stage.movie;
  const ChannelRecord& record = score.effect(kPaletteChannel);
  readPaletteSpan(stage, record);

  const MovieMemberRef named = record.member(effect_field::kMember);
  // The score keeps its palette from frame to frame. It falls back to the movie's own on a first
  // frame that names none, or when the score has none yet.
  if ((score_GetCurrentFrame(score) == 1 && named.isNull()) || score_GetPalette(score).isNull()) {
    score_SetPalette(score, plr_GetMovieSettingPair(movie));
  }

  PaletteSettings& palette = stage.palette;
  const MovieMemberRef ref = score_GetPalette(score);
  const PaletteMode mode = paletteModeOf(record);
  const bool isShown = plr_CastLibPosToId(movie, ref) == stage.view->shownPalette;
  // A plain change to the palette already shown has nothing to do, but cycling or fading with that
  // palette still has. On this way out the other palette settings keep their earlier values, so
  // paletteMode must be looked at first.
  if (ref.castLib == 0 || !plr_IsPaletteRef(movie, ref) || (isShown && mode == PaletteMode::Change)) {
    palette.paletteMode = PaletteMode::None;
    return;
  }

  palette.paletteRef = ref;
  // Set before readFadeTiming, which picks its fewest steps by the mode.
  palette.paletteMode = mode;
  palette.fadeColor = record.get(palette_field::kFadeToBlack) ? 0 : UINT8_MAX;
  palette.spanFrames = record.get(palette_field::kFrames);
  readCycling(palette, record);
  // The record's rate and hold belong to the palette that this frame names, so they are used only
  // when that is the one in force.
  if (ref == named) {
    readFadeTiming(palette, record);
  } else {
    // A palette that an earlier frame named comes at once.
    palette.paletteRate = kFastestPaletteRate;
    palette.fadeSteps = palette.holdMs = 0;
  }
  // Cycling within a single frame starts without fading to the palette first.
  if (mode == PaletteMode::Cycle && !record.get(palette_field::kSpansFrames)) palette.fadeSteps = 0;
}

PlayerMemberRef soundIn(StageContext& stage, EffectChannel channel) {
  const MovieMemberRef sound = memberIn(stage, channel);
  // Numbers of 0 and below are sound commands and not members. They skip the cast lookup and are
  // kept as they are, with cast 0.
  return sound.member > 0 ? plr_CastLibPosToId(*stage.movie, sound) : PlayerMemberRef{0, sound.member};
}

void readSounds(StageContext& stage) {
  const PlayerMemberRef second = soundIn(stage, kSound2Channel);
  stage.frameSound = {soundIn(stage, kSound1Channel), second};
  // With a single sound channel, a real sound in the second score channel takes the place of the
  // first, and the second is told to leave things alone. Commands in the second channel do not
  // displace the first sound.
  if (second.member <= 0 || snd_GetChannelCount() != 1) return;
  const MemberRecord* member = mbr_FindMember(*stage.player, second);
  if (member && member->type == MemberType::Sound) stage.frameSound = {second, {second.castLib, kSoundLeaveAlone}};
}

// A linked sound streams from its file, so being loaded says nothing about whether it can play.
bool isSoundReady(MovieRecord& movie, MemberRecord& member) {
  if (!member.info.flag(MemberInfoFlag::Linked)) return plr_IsMemberMediaReady(movie, member, false);
  member.clear(kMemberLoaded);
  PathRef path;
  mbr_ResolveLinkedFile(movie, member, path, LinkSearch::WithPrompt);
  const bool ready = plr_IsMemberMediaReady(movie, member, true);
  member.set(kMemberLoaded);
  return ready;
}

// A film loop or movie in a sprite keeps silent while the movie around it, at any depth, has its sound off.
bool isFrameSoundOff(const StageContext& stage, int channel) {
  // Starts at the stage itself and climbs through its parents; one movie with this channel's sound
  // off is enough to silence it.
  for (const StageContext* at = &stage; at; at = at->parent) {
    if (at->movie && at->movie->scoreSoundOff[channel]) return true;
  }
  return false;
}

}  // namespace

void stage_ReadEffectChannels(StageContext& stage) {
  // A stage that cannot play keeps the settings of its last read.
  if (!stage.isPlayable()) return;
  stage.frameScript = plr_CastLibPosToId(*stage.movie, memberIn(stage, kScriptChannel));
  readTempo(stage);
  readTransition(stage);
  readPalette(stage);
  readSounds(stage);
  // Has to follow the reads: it empties the puppeted transition and the wait code in the score,
  // which would otherwise be gone before this frame could use them.
  stage_ConsumeOneShotPuppets(*stage.score);
  // Tests the copy in stage.wait, because the score's own wait code may just have been cleared.
  if (stage.wait.waitCode == kWaitTempo && shell_IsActivePlayer(stage.movie->context->instance)) {
    mov_NotifyMovieChange(&stage, MovieChange::Tempo);
  }
}

void stage_StartFrameSounds(StageContext& stage) {
  // Playability is tested before each channel, as handling the first sound may have ended it.
  for (int channel = 0; channel < kFrameSoundCount && stage.isPlayable(); ++channel) {
    const PlayerMemberRef sound = stage.frameSound[channel];
    if (isFrameSoundOff(stage, channel) || snd_GetChannelCount() == 0) continue;
    // Commands and members that are not found go on with a null member, so that stops and loop
    // ends still reach the player. Only a member that exists but is not ready is passed over.
    MemberRecord* member = sound.member > 0 ? mbr_FindMember(*stage.player, sound) : nullptr;
    if (member && !isSoundReady(*stage.movie, *member)) continue;
    plr_UpdateScoreSound(*stage.movie, channel, stage, sound);
  }
}

void stage_DemoteFadeToChange(StageContext& stage) {
  if (stage.palette.paletteMode == PaletteMode::FadeThroughColor) stage.palette.paletteMode = PaletteMode::Change;
}

void stage_UnpuppetAll(StageContext& stage) {
  if (!stage.score) return;
  score_ClearEffectPuppets(*stage.score, kPuppetAllEffects);
  for (int index = 0; index < kMaxSpriteChannels; ++index) score_SetPuppet(*stage.score, index, false);
}

// A puppeted transition or tempo serves the frame it is read for; the next frame takes the score's own again.
void stage_ConsumeOneShotPuppets(ScoreRecord& score) {
  // Read once, before anything is cleared.
  const uint32_t puppets = score_GetEffectPuppets(score);
  if (puppets & kPuppetTransition) score.effect(kTransitionChannel).setMember(effect_field::kMember, {});
  if (puppets & kPuppetTempo) score.effect(kTempoChannel).set(tempo_field::kWaitCode, kWaitNone);
  // Puppets of the other effect channels stay until they are cleared elsewhere.
  score_ClearEffectPuppets(score, kPuppetTransition | kPuppetTempo);
}

void setEffectPuppet(ScoreRecord& score, EffectPuppet channel, bool on) {
  (on ? score_SetEffectPuppets : score_ClearEffectPuppets)(score, channel);
}

void setSound1Puppet(StageContext& stage, bool on, bool restart) {
  setEffectPuppet(*stage.score, kPuppetSound1, on);
  if (!restart) return;
  // Only the number is replaced by the stop command, and it stays in frameSound, so that
  // stage_StartFrameSounds does not bring the old sound back before the next read.
  stage.frameSound[0].member = kSoundStop;
  plr_UpdateScoreSound(*stage.movie, 0, stage, stage.frameSound[0]);
}

void frame_SetTransitionCode(StageContext& stage, int code, int quarterSeconds, int chunkSize, bool changingArea) {
  // A built-in transition is packed into the form of a member reference, so it fits the same field
  // as a transition member. The area flag is handed on inverted.
  const MovieMemberRef word = trn_EncodeBuiltin(code, quarterSeconds, chunkSize, !changingArea);
  stage.score->effect(kTransitionChannel).setMember(effect_field::kMember, word);
}

void frame_SetTransitionMember(StageContext& stage, PlayerMemberRef transition) {
  setMemberIn(stage, kTransitionChannel, transition);
}

void frame_SetPalette(StageContext& stage, PlayerMemberRef palette, int rate, int frames) {
  setMemberIn(stage, kPaletteChannel, palette);
  ChannelRecord& record = stage.score->effect(kPaletteChannel);
  record.set(palette_field::kRate, rate);
  record.set(palette_field::kFrames, frames);
  // Cleared before the spanning option is written, so that the clearing cannot undo it.
  record.set(palette_field::kFlags, 0);
  // A palette effect spans frames from two frames up; 0 and 1 both stay within one frame.
  record.set(palette_field::kSpansFrames, frames >= 2);
}

void frame_SetPaletteDefault(StageContext& stage, PlayerMemberRef palette) {
  frame_SetPalette(stage, palette, kFastestPaletteRate, 0);
}

void frame_SetSound1(StageContext& stage, PlayerMemberRef sound) { setMemberIn(stage, kSound1Channel, sound); }

void frame_SetSound2(StageContext& stage, PlayerMemberRef sound) { setMemberIn(stage, kSound2Channel, sound); }

void frame_SetTempo(StageContext& stage, int framesPerSecond) {
  // Keeps the rate within 1 to 32767: 0 becomes 1, and 40000 becomes 32767.
  const auto tempo = static_cast<int16_t>(std::clamp(framesPerSecond, 1, int{INT16_MAX}));
  ChannelRecord& record = stage.score->effect(kTempoChannel);
  record.set(tempo_field::kWaitCode, kWaitTempo);
  record.set(tempo_field::kArgument, tempo);
  // The score's tempo is set apart from the channel, so the rate stays in force after a puppeted
  // tempo's wait code is cleared.
  score_SetTempo(*stage.score, tempo);
}

void frame_SetFrameScript(StageContext& stage, PlayerMemberRef script) { setMemberIn(stage, kScriptChannel, script); }

}  // namespace ruvi
