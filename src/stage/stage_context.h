// A score as it plays: one for each movie, and one for each film-loop or movie sprite nested in another.
//
// Contexts are made with `makeRef`, never on the stack.
// A script can go to another frame, replace the score or leave the movie from inside nearly any call made here. Code
// that goes on after a handler therefore holds a `Ref` to the context and asks `isPlayable()` again. Sprites keep their
// addresses for as long as the context exists, also when the channel count changes.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "interfaces/script_value.h"
#include "platform/base/component.h"
#include "stage/cycle/deadline_timer.h"
#include "stage/score/score.h"
#include "stage/sprite_record.h"

namespace ruvi {

struct MovieRecord;
struct PlayerRecord;
struct StageView;

enum class CycleState : uint8_t {
  FrameStart = 1,
  TransitionSetup,
  TransitionTick,
  TransitionWait,
  TransitionEnd,
  PaletteSetup,
  FadeStep,
  FadeWait,
  FadeEnd,
  PaletteSpan,
  Redraw,
  CyclingSetup,
  CyclingStep,
  CyclingSpan,
  CyclingWait,
  EffectsDone,
  WaitDispatch,
  ClickWait,
  Sound1Wait,
  Sound2Wait,
  SpriteWait,
  Delay,
  Hold,
  FadeBackStep,
  FadeBackWait,
  FadeBackEnd,
  FrameEnd,
};

// The half of the cycle that the engine step is running; enterFrame goes out between the two.
enum class CyclePhase : uint8_t { Effects, Waits, Complete };

enum class PaletteMode : uint8_t { None, Change, FadeThroughColor, Cycle };

enum class TrailsMode : uint8_t { AsStored, All, None };

// What the current frame's palette channel asks for.
struct PaletteSettings {
  PaletteMode paletteMode = PaletteMode::None;
  MovieMemberRef paletteRef;
  uint8_t fadeColor = 0;  // a grey level
  int fadeSteps = 0;
  int paletteRate = 0;  // 0 to 30
  int holdMs = 0;
  int cycleFirst = 0;
  int cycleLast = 0;
  int cycleCount = 0;
  int cycleIntervalMs = 0;
  bool cycleBounce = false;
  bool paletteSpan = false;  // an effect runs over several frames, one step in each
  bool spanFirstFrame = false;
  int spanFrames = 0;
};

struct FrameWait {
  int waitCode = kWaitNone;
  int waitArg = 0;

  int waitChannel() const { return waitCode > 0 ? waitCode : 0; }
};

// The cursor of a channel, or in the frame script's entry that of the movie.
struct ChannelCursor {
  int32_t number = 0;
  MovieMemberRef member;
  MovieMemberRef mask;
  int32_t kind = 0;
  int64_t id = 0;
  Ref<IZunUnknown> object;
};

// What the event code keeps for one channel.
struct ChannelScripts {
  ScriptValue instances;  // a list of behaviour instances; void for none
  int32_t firstFrame = 0;
  int32_t lastFrame = 0;
  uint32_t handlerMask = 0;
  // An ancestor of one of the instances was replaced, so the mask is made again before it is next read.
  bool maskStale = false;
  bool setByScript = false;
  // The list was kept while no sprite was in the channel, as a script that reads or sets it there leaves one.
  bool keptWithoutSprite = false;
  // The list was made before the channel's behaviours began, or after they were dropped for a new compile of their
  // script. While it is empty it holds no instances, and the sprite begins its behaviours into it.
  bool awaitsSprite = false;
  bool suspended = false;
  bool ending = false;  // its instances are being sent endSprite
  ChannelCursor cursor;
  bool ownCursor = false;
  int32_t constraintChannel = 0;
  bool immediate = false;
};

struct DrawOrderEntry {
  int32_t locZ;
  int32_t channel;  // from 0

  auto operator<=>(const DrawOrderEntry&) const = default;
};

constexpr int kFrameSoundCount = 2;
constexpr int kNoChannel = -1;

struct StageContext : RefCounted {
  PlayerRecord* player = nullptr;
  MovieRecord* movie = nullptr;
  StageContext* parent = nullptr;
  bool isRoot = false;  // of a stage or of a window
  bool isNestedCopy = false;
  bool disposed = false;
  Ref<IZunUnknown> movieObject;  // what modules see of the movie; made when one asks

  StageView* view = nullptr;
  Ref<ScoreRecord> score;
  bool scoreAttached = false;
  bool loops = false;
  bool paused = false;
  bool soundsOnEntry = false;  // rather than at the start of the cycle
  bool memberPalettes = false;
  TrailsMode trailsMode = TrailsMode::AsStored;
  uint16_t speed = kNormalSpeed;

  // Channels. Both tables may be longer than the count; channelScripts[0] is the frame script's, [n] channel n's.
  int channelCount = 0;
  std::deque<SpriteRecord> sprites;
  std::deque<ChannelScripts> channelScripts;
  std::vector<DrawOrderEntry> drawOrder;  // sorted, the lowest first
  int firstActiveChannel = 0;             // these count from 0
  int lastActiveChannel = kNoChannel;
  int firstMoveableChannel = kNoChannel;
  int firstEditableChannel = kNoChannel;
  int firstActorChannel = kNoChannel;
  bool anyMouseSprite = false;
  bool fullUpdate = false;      // the next frame entry takes every channel afresh
  bool effectsChanged = false;  // some sprite leaves trails, or just stopped to
  bool effectsChangedSeen = false;

  // Moving from frame to frame.
  int pendingFrame = 0;
  bool restartPending = false;    // the next step goes to frame 1
  bool priming = false;           // a new nested context is stepping to its first frame
  int framesEntered = 0;          // counts the frame entries, so that a nested context knows the one it began in
  int primedInEntry = -1;         // the parent's entry during which this nested context stepped to its first frame
  bool needsStartEvents = false;  // of a movie sprite
  bool startEventsSent = false;
  bool frameDataChanged = false;  // a script wrote to the current frame without marking it
  bool inPrepareFrame = false;    // what scripts write reaches the sprites at once

  // The current frame's effect channels.
  PlayerMemberRef frameScript;
  MovieMemberRef transitionRef;  // a member, or a built-in transition word
  PaletteSettings palette;
  FrameWait wait;
  std::optional<FrameWait> savedWait;  // a wait for a sound that was cut short
  std::array<PlayerMemberRef, kFrameSoundCount> frameSound;
  std::array<PlayerMemberRef, kFrameSoundCount> lastSound;
  std::array<bool, kFrameSoundCount> soundLooping{};
  std::array<bool, kFrameSoundCount> loopingMemberStarted{};
  uint32_t frameMs = 0;
  uint32_t delayMs = 0;
  uint8_t frameMsRemainder = 0;
  std::vector<int32_t> tempoTable;  // milliseconds by frame, frame 1 first; overrides the tempo where positive

  // The cycle.
  CycleState state = CycleState::FrameStart;
  CyclePhase phase = CyclePhase::Effects;
  bool cycleEnabled = false;
  bool hurry = false;       // every wait ends at once
  bool holdTimers = false;  // the frame is entered again, and its time runs on
  // The modules have heard that the frame began (FrameCycleStarted). They hear it once for each frame entered: from
  // the frame's start, or, where none runs, from the go that entered it; and once more for each updateStage.
  bool frameStepNoticed = false;
  std::optional<uint32_t> frameStartTime;
  uint32_t framesBegun = 0;  // counts the frame starts, so that the player knows in which turn the frame began
  DeadlineTimer frameTimer;
  DeadlineTimer delayTimer;
  DeadlineTimer effectTimer;

  // Scaling and clipping.
  bool isScaled = false;
  GfxRect scaleSource{};
  GfxRect scaleDestination{};
  GfxRect clipRect{};  // of a nested context; empty for none
  // How far a nested context's sprites lie from where the window shows them while they are laid out to be drawn into
  // an image of their own.
  GfxPoint laidApart{};

  bool isPlayable() const { return scoreAttached && view != nullptr; }
  bool hasChannel(int index) const { return index >= 0 && index < channelCount; }
  SpriteDrawType channelKind(int index) const { return sprites[index].drawType; }
};

// Visits the sprites of the active range that are not empty. The range may change meanwhile.
template <typename Visit>
void forEachActiveSprite(StageContext& stage, Visit visit) {
  const Ref<StageContext> hold(&stage);
  for (int index = stage.firstActiveChannel; index <= stage.lastActiveChannel && stage.hasChannel(index); ++index) {
    if (stage.channelKind(index) != SpriteDrawType::None) visit(stage.sprites[index]);
  }
}

// A context is made by these four, in this order, and plays once it has both a score and a view.
void stage_InitContext(StageContext& stage, MovieRecord& movie);
void stage_AllocChannels(StageContext& stage, int count);
// Null data only detaches the score. Data that cannot be played is a player error.
bool stage_AttachScore(StageContext& stage, Ref<ScoreData> data, int16_t tempo, bool buildSnapshots);
void stage_AttachWindow(StageContext& stage, StageView& view);
// Lets go of everything; what still holds a reference finds the context unplayable.
void stage_Dispose(StageContext& stage);

// Ends all sprites and stands before frame 1.
void stage_ResetPlayback(StageContext& stage);
// Empties the channels, and makes as many as the score has.
void stage_ResetChannels(StageContext& stage);
void stage_ClearForReload(StageContext& stage);

StageContext& stage_GetRootContext(StageContext& stage);
StageContext& stage_GetTopContext(StageContext& stage);
int stage_GetContextDepth(const StageContext& stage);
// The movie is playing, and the context is past its priming.
bool stage_IsMovieReady(const StageContext& stage);
// The context is the root of the movie that its window shows.
bool stage_IsMainRoot(const StageContext& stage);

}  // namespace ruvi
