/*
 * Changes to the score's effect channels take one of two ways here. Puppeting sets a flag on the
 * score and writes the frame's value through a shared helper, while editing writes the value and
 * then marks the channel changed or commits it. Both enter the stage through an EntryScope before
 * they test that it is playable, and only then touch its score.
 */
#include "player/score/effect_channels.h"

#include "movie/cast/cast_table.h"
#include "movie/records/entry_scope.h"
#include "stage/channels/effect_channels.h"
#include "stage/movie_state.h"
#include "stage/score/recording.h"

namespace ruvi {
namespace {

// Runs the write only on a playable stage, and returns whether it ran. The callers' lambdas may
// therefore use the score without a test of their own.
template <class Write>
bool puppet(StageContext& stage, Write write) {
  const EntryScope scope(stage);
  if (!stage.isPlayable()) return false;
  write(*stage.score);
  // While a frame is being prepared, the effect channels are read again after the write, so that
  // the new values are seen in that same frame.
  if (stage.inPrepareFrame) stage_ReadEffectChannels(stage);
  return true;
}

// The script is set first, because the span and member are then read back from the record. The
// commit takes the record's member, which is in the score's own form and not a PlayerMemberRef.
// With a span of 0 the channel is only marked.
void editFrameScript(StageContext& stage, PlayerMemberRef script) {
  frame_SetFrameScript(stage, script);
  const ChannelRecord& record = stage.score->effect(kScriptChannel);
  if (record.get(effect_field::kSpan) == 0) return score_MarkChannelChanged(*stage.score, kScriptChannel);
  score_CommitChannelEdit(*stage.score, kScriptChannel, record.member(effect_field::kMember));
}

}  // namespace

void scr_PuppetTempo(StageContext& stage, int framesPerSecond) {
  puppet(stage, [&](ScoreRecord& score) {
    score_SetEffectPuppets(score, kPuppetTempo);
    frame_SetTempo(stage, framesPerSecond);
  });
}

void scr_PuppetTransition(StageContext& stage, int code, int quarterSeconds, int chunkSize, bool changingArea) {
  // Returns before the puppet flag is set, so a transition already puppeted stays as it was.
  if (code == 0) return;
  puppet(stage, [&](ScoreRecord& score) {
    score_SetEffectPuppets(score, kPuppetTransition);
    frame_SetTransitionCode(stage, code, quarterSeconds, chunkSize, changingArea);
  });
}

bool puppetTransitionMember(StageContext& stage, PlayerMemberRef transition) {
  return puppet(stage, [&](ScoreRecord& score) {
    // A null member neither sets nor clears the puppet flag; it marks the frame data changed and
    // writes the null member.
    if (!transition.isNull()) score_SetEffectPuppets(score, kPuppetTransition);
    stage.frameDataChanged |= transition.isNull();
    frame_SetTransitionMember(stage, transition);
  });
}

void scr_PuppetPalette(StageContext& stage, PlayerMemberRef palette, int rate, int frames) {
  puppet(stage, [&](ScoreRecord& score) {
    // One call both takes and releases the channel: a null palette clears the flag. The frame data
    // counts as changed either way.
    setEffectPuppet(score, kPuppetPalette, !palette.isNull());
    frame_SetPalette(stage, palette, rate, frames);
    stage.frameDataChanged = true;
  });
}

void puppetScoreSound(StageContext& stage, PlayerMemberRef sound) {
  puppet(stage, [&](ScoreRecord&) {
    setSound1Puppet(stage, !sound.isNull(), true);
    if (sound.isNull()) {
      // Releasing also forgets the last and current sound of the first score channel, and marks
      // the frame data changed. The null member is then still passed on below.
      stage.lastSound[0] = stage.frameSound[0] = sound = {};
      stage.frameDataChanged = true;
    }
    frame_SetSound1(stage, sound);
  });
}

PlayerMemberRef plr_GetEffectChannel(StageContext& stage, EffectChannel channel) {
  if (!stage.isPlayable() || channel == kTempoChannel) return {};
  if (channel == kPaletteChannel) return plr_GetFramePalette(*stage.movie);
  // The record holds a member by castLib position, which is converted to the player's form here.
  return plr_CastLibPosToId(*stage.movie, stage.score->effect(channel).member(effect_field::kMember));
}

bool plr_EditEffectChannel(StageContext& stage, EffectChannel channel, PlayerMemberRef member) {
  const EntryScope scope(stage);
  if (!stage.isPlayable()) return false;
  switch (channel) {
    // Returns at once, as editFrameScript does its own marking; the member channels below share
    // the mark after the switch. The tempo channel holds no member and is refused.
    case kScriptChannel: editFrameScript(stage, member); return true;
    case kTempoChannel: return false;
    case kTransitionChannel: frame_SetTransitionMember(stage, member); break;
    case kSound2Channel: frame_SetSound2(stage, member); break;
    case kSound1Channel: frame_SetSound1(stage, member); break;
    case kPaletteChannel: frame_SetPaletteDefault(stage, member); break;
  }
  score_MarkChannelChanged(*stage.score, channel);
  return true;
}

int frameTempo(const StageContext& stage) { return stage.isPlayable() ? score_GetTempo(*stage.score) : 0; }

int frameTempoChannel(const StageContext& stage) {
  if (!stage.isPlayable()) return 0;
  const ChannelRecord& tempo = stage.score->effect(kTempoChannel);
  // The argument is a tempo only under kWaitTempo: with 30 in it the answer is 30, but under
  // another wait code the same 30 answers 0.
  return tempo.get(tempo_field::kWaitCode) == kWaitTempo ? tempo.get(tempo_field::kArgument) : 0;
}

// Unlike scr_PuppetTempo, this sets no puppet flag, but marks the channel changed.
bool editFrameTempo(StageContext& stage, int framesPerSecond) {
  const EntryScope scope(stage);
  if (!stage.isPlayable()) return false;
  frame_SetTempo(stage, framesPerSecond);
  score_MarkChannelChanged(*stage.score, kTempoChannel);
  return true;
}

}  // namespace ruvi
