// The object that draws one sprite of a module's member, tests hits on it and receives its events.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "interfaces/host/graphics_context.h"
#include "interfaces/module/script_object.h"

namespace ruvi {

class IZunMmSpriteCallback;
class IZunMmSpriteInvalidate;

// Codes without a name here pass between the player and the actor as numbers.
enum class ActorEvent : int32_t {
  Idle = 0,
  MouseDown = 1,
  DoubleClick = 2,
  MouseUp = 3,
  MouseUpOutside = 4,
  RightMouseDown = 5,
  RightDoubleClick = 6,
  RightMouseUp = 7,
  RightMouseUpOutside = 8,
  LastPointerButton = 8,
  KeyDown = 9,
  KeyUp = 10,
  FocusGained = 11,
  FocusLost = 12,
  FrameStart = 13,
  BeginSprite = 14,
  EndSprite = 15,
  PlayStarted = 16,
  PlayStopped = 17,
  FirstWindow = 18,
  LastWindow = 19,
  StageRectChanged = 20,
  Activation = 21,
  StateChanged = 22,
  FirstRollover = 23,
  MouseEnter = 23,
  MouseLeave = 24,
  MouseWithin = 25,
  LastRollover = 25,
  FirstControl = 26,
  LastControl = 32,
  Extended = 33,  // text input
  WindowAttached = 34,
  TouchBegan = 35,
  // The movie or one of its casts is about to be saved: what the actor has changed in its member and not yet told it
  // goes to the member now, so that the file holds it.
  Saving = 36,
};

// The groups of events that an actor asks for.
enum ActorEventCap : uint32_t {
  kActorWantsIdle = 1 << 0,
  kActorWantsPointer = 1 << 1,
  kActorWantsFocus = 1 << 2,
  kActorWantsRollover = 1 << 3,
  kActorWantsWindow = 1 << 4,
  kActorWantsPlayState = 1 << 5,
  kActorWantsBeginEnd = 1 << 6,
  kActorWantsFrameStart = 1 << 7,
  kActorWantsControl = 1 << 8,
  kActorWantsExtended = 1 << 9,
};

enum ActorSpriteFlag : uint32_t {
  kActorIsStatic = 1 << 0,  // CollectChanges is never called.
  kActorFocusOption = 1 << 1,
  // What the stage may do to the sprite's shape, as it may to a bitmap's: rotate, skew and flip it, give it a quad
  // and bound it by that quad.
  kActorGeometryCaps = 0x3F << 2,
  kActorTakesBlendInk = 1 << 8,
  // The sprite's behaviours hear its mouse and key events before the actor does, and may keep them from it.
  kActorComesAfterScripts = 1 << 9,
};

enum class ActorDrawMode : uint32_t { Unset = 0, Offscreen = 1, Window = 2 };

struct ActorCaps {
  uint32_t events = 0;
  uint32_t spriteFlags = 0;
  ActorDrawMode drawMode = ActorDrawMode::Unset;
  ActorDrawMode defaultDrawMode = ActorDrawMode::Offscreen;

  bool drawsIntoWindow() const {
    return (drawMode == ActorDrawMode::Unset ? defaultDrawMode : drawMode) == ActorDrawMode::Window;
  }
};

enum SpriteInfoFlag : uint32_t {
  kSpriteInfoMoveable = 0x04,
  kSpriteInfoEditable = 0x08,
  kSpriteInfoOnStage = 0x20,
  kSpriteInfoFullDraw = 0x40,
};

// What the sprite really has while it is drawn through an image of its own, shifted and with the copy ink.
struct SpriteOffsetInfo {
  int32_t ink = 0;
  GfxRect spriteRect;
  GfxRect offsetRect;
};

struct SpriteInfo {
  GfxRect rect;
  ActorDrawMode drawMode = ActorDrawMode::Offscreen;
  uint32_t flags = kSpriteInfoOnStage;
  BlitInk ink;
  float rotation = 0;  // Degrees, as is the skew.
  float skew = 0;
  bool flipH = false;
  bool flipV = false;
  BlitQuad quad = {};
  bool notYetDrawn = false;
  std::optional<SpriteOffsetInfo> offset;
};

struct ActorEventRecord {
  ActorEvent code = ActorEvent::Idle;
  GfxPoint pointer;
  int64_t value = 0;  // From the source event.
  int64_t data = 0;   // For a key event, the source's second value.
  uint32_t modifiers = 0;
  uint8_t keyByte = 0;
  bool doubleClick = false;  // of a press: it makes a double click with the one before
  // For text input: what was committed or, while `composing`, what the input method shows so far.
  std::string_view text = {};
  bool composing = false;
};

// The data of the FocusLost event that precedes an actor's release.
inline constexpr int64_t kActorIsBeingReleased = 0xDEAD;

struct ActorContext {
  bool moviePlaying = false;
  bool inPlayer = true;
};

class IZunMmXSpriteActor : public IZunMmPropOwner {
 public:
  static constexpr ZunID kId = ZunID("AC401E76-0001-AEA7-0000-0800072C6326");

  virtual ZunResult CallFunction(ZunMmCallInfo& call) = 0;
  virtual ZunResult SetCallback(IZunMmSpriteCallback* callback) = 0;
  // A word from the member's asset. Code and data are the module's own.
  virtual ZunResult Notify(int32_t code, void* data) = 0;
  virtual ZunResult GetCaps(ActorCaps& caps) = 0;
  // Once a frame: the actor reports what it needs redrawn.
  virtual ZunResult CollectChanges(const SpriteInfo& sprite, IZunMmSpriteInvalidate& changes) = 0;
  virtual ZunResult ContainsPoint(const SpriteInfo& sprite, GfxPoint point, bool& hit) = 0;
  virtual ZunResult Image(const SpriteInfo& sprite, const ActorContext& context, IZunMmGC& target) = 0;
  virtual ZunResult Event(const ActorEventRecord& event, const ActorContext& context, bool& handled) = 0;
};

struct TransitionSettings {
  int32_t chunkSize = 1;
  int32_t durationMs = 0;
  bool enabled = true;
};

// Moves `area` of the offscreen image into the view, piece by piece.
class IZunMmXTransitionActor : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("3F1B7C55-6E0A-4D91-9C37-52A8D04E61B1");

  virtual ZunResult Start(IZunMmGC& view, IZunMmGC& offscreen, const GfxRect& area,
                          const TransitionSettings& settings) = 0;
  virtual ZunResult Continue(IZunMmGC& view, IZunMmGC& offscreen, const GfxRect& area,
                             const TransitionSettings& settings, bool& done) = 0;
  virtual ZunResult Finish(IZunMmGC& view, IZunMmGC& offscreen, const GfxRect& area,
                           const TransitionSettings& settings) = 0;
};

}  // namespace ruvi
