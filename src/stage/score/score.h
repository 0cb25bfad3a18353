// The playing side of a score: the frame it stands on, decoded, and what outlives a frame (puppets, the changes of
// scripts, the palette and the tempo).
//
// Sprite channels count from 0 here. The buffers move when the channel count changes, which a script can bring about,
// so look a record up again after a handler has run.
#pragma once

#include <bitset>
#include <memory>
#include <optional>

#include "movie/movie_change.h"
#include "stage/score/score_data.h"

namespace ruvi {

struct MovieRecord;
struct PlayerRecord;
struct ScoreRecording;
struct StageContext;

// The effect channels that a script has taken over from the score.
enum EffectPuppet : uint32_t {
  kPuppetPalette = 1,
  kPuppetSound1 = 2,
  kPuppetSound2 = 4,
  kPuppetTransition = 8,
  kPuppetTempo = 16,
  kPuppetAllEffects = 0xFFFF,
};

// Whether puppets and the changes of scripts are carried over into the frame that is decoded.
enum class Tracking : bool { Off, On };

// Where a score stands, and what a walk over its frames would disturb.
struct Playhead {
  FrameBuffer current;      // as played: with puppets and the changes of scripts
  FrameBuffer pristine;     // as stored
  FrameBuffer applied;      // as the sprites last took it over
  size_t readPosition = 0;  // of the next frame's record
  int frame = 0;            // 0 before the first step
  int appliedFrame = 0;
  MovieMemberRef palette;  // stays until a frame names another
  MovieMemberRef previousPalette;
  int16_t tempo = 0;  // frames a second
};

struct KeyFrameSnapshot {
  int frame;
  FrameBuffer buffer;
  size_t readPosition;
  MovieMemberRef palette;
  std::optional<int16_t> tempo;  // the last tempo named at or before the frame, if any was
};

// What scripts have done to the channels.
struct ChannelOverrides {
  uint32_t effectPuppets = 0;
  std::bitset<kMaxSpriteChannels> puppets;
  std::bitset<kMaxSpriteChannels> changed;
  FrameBuffer masks;          // by sprite channel: the bits that a script changed
  std::vector<int> released;  // record numbers that go back to the score's values with the next frame
};

// The cast that a film loop came from: the castLib numbers in its frames are that cast's.
struct FilmLoopSource {
  MovieRecord* movie = nullptr;
  int castLib = 0;
};

struct ScoreRecord : RefCounted {
  ScoreRecord();
  ~ScoreRecord();

  PlayerRecord* player = nullptr;
  StageContext* ownerStage = nullptr;  // hears of changes; may be null
  FilmLoopSource filmLoop;
  uint32_t productVersion = 0;
  int16_t movieTempo = 0;  // the movie's own, in force until a frame names one

  Ref<ScoreData> data;
  int spriteChannelCount = kMaxSpriteChannels;
  std::vector<KeyFrameSnapshot> snapshots;
  bool takesSnapshots = false;  // as its data was given; taken again whenever the data changes
  Playhead head;
  ChannelOverrides overrides;
  std::unique_ptr<ScoreRecording> recording;  // null unless one is open

  // The current frame's records.
  ChannelRecord& effect(EffectChannel channel) { return head.current[channel]; }
  ChannelRecord& sprite(int index) { return head.current[recordOfSprite(index)]; }
  ChannelRecord& appliedSprite(int index) { return head.applied[recordOfSprite(index)]; }
  // How many sprite records the buffers hold: the score's count, or all 1000 while it is recorded.
  int bufferedSprites() const { return static_cast<int>(head.current.size()) - kEffectChannelCount; }
};

Ref<ScoreRecord> score_New(PlayerRecord* player, int16_t tempo, StageContext* ownerStage);

// Attaches the data and rewinds; false when it cannot be played. Product version 0 stands for the newest.
bool score_SetData(ScoreRecord& score, Ref<ScoreData> data, uint32_t productVersion, bool buildSnapshots);
// Takes in the data that the score already has, after its frames were replaced.
bool score_LoadData(ScoreRecord& score, bool buildSnapshots);
void score_AllocBuffers(ScoreRecord& score, int spriteChannels);
inline ScoreData* score_GetDataHandle(const ScoreRecord& score) { return score.data.get(); }

void score_Rewind(ScoreRecord& score);
// False at the end of the frames, where the buffers are cleared; while recording, the score goes on there.
bool score_StepFrame(ScoreRecord& score, Tracking tracking);
// False when the frame lies beyond the end. It becomes the current one all the same.
bool score_GoToFrame(ScoreRecord& score, int frame, Tracking tracking);
void score_SyncAppliedFrame(ScoreRecord& score);

inline int score_GetFrameCount(const ScoreRecord& score) {
  return score.data ? score.data->frames.header.frameCount : 0;
}
inline int score_GetCurrentFrame(const ScoreRecord& score) { return score.head.frame; }
inline int score_GetSpriteChannelCount(const ScoreRecord& score) { return score.spriteChannelCount; }
bool score_SetSpriteChannelCount(ScoreRecord& score, int count);
inline MovieMemberRef score_GetPalette(const ScoreRecord& score) { return score.head.palette; }
void score_SetPalette(ScoreRecord& score, MovieMemberRef palette);
inline int16_t score_GetTempo(const ScoreRecord& score) { return score.head.tempo; }
void score_SetTempo(ScoreRecord& score, int16_t tempo);
bool score_IsOldProductVersion(const ScoreRecord& score);
void score_SetFilmLoopSource(ScoreRecord& score, MovieRecord* movie, int castLib);
inline FilmLoopSource score_GetFilmLoopSource(const ScoreRecord& score) { return score.filmLoop; }
void score_NotifyChange(ScoreRecord& score, MovieChange change);

// A behaviour of a span, with a film loop's castLib number turned into the movie's.
MovieMemberRef span_GetBehaviorRefMapped(const ScoreRecord& score, SpanItem item, int index);

// A puppet keeps its whole record from frame to frame; a marked field keeps its value while the span lasts.
bool score_GetPuppet(const ScoreRecord& score, int index);
void score_SetPuppet(ScoreRecord& score, int index, bool on);
void score_MarkChanged(ScoreRecord& score, int index, ChannelField field);
void score_MarkChangedBytes(ScoreRecord& score, int index, int offset, int count);
void score_MarkChangedBits(ScoreRecord& score, int index, int offset, uint8_t bits);
void score_ClearScriptChanges(ScoreRecord& score, int index);
// Forgets the changes of the sprites that do not live on into `frame`.
void score_DropStaleScriptChanges(ScoreRecord& score, int frame);

inline uint32_t score_GetEffectPuppets(const ScoreRecord& score) { return score.overrides.effectPuppets; }
inline void score_SetEffectPuppets(ScoreRecord& score, uint32_t bits) { score.overrides.effectPuppets |= bits; }
void score_ClearEffectPuppets(ScoreRecord& score, uint32_t bits);

// Lets other code walk the frames: hands out where the score stands, and rewinds. Nothing while it is recorded.
std::optional<Playhead> score_SaveState(ScoreRecord& score);
void score_RestoreState(ScoreRecord& score, Playhead saved);

}  // namespace ruvi
