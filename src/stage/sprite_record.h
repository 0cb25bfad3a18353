// The sprite of one channel as it plays: what it took over from the score, and what was worked out from that to draw
// it and to hit it.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/blit/ink.h"
#include "graphics/geometry/quad.h"
#include "graphics/pixmap/pixmap.h"
#include "interfaces/member_refs.h"
#include "interfaces/script_value.h"
#include "movie/records/member_record.h"
#include "platform/base/component.h"
#include "platform/base/geometry.h"
#include "stage/score/channel_record.h"

namespace ruvi {

struct MovieRecord;
struct StageContext;

// The sprite type that a channel record stores.
enum class SpriteKind : uint8_t {
  Empty = 0,
  Bitmap = 1,
  Rect = 2,
  RoundRect = 3,
  Oval = 4,
  LineDown = 5,
  LineUp = 6,
  Field = 7,
  PushButton = 8,
  CheckBox = 9,
  RadioButton = 10,
  Picture = 11,
  OutlinedRect = 12,
  OutlinedRoundRect = 13,
  OutlinedOval = 14,
  ThickLine = 15,
  AsMember = 16,  // whatever its member answers
  FilmLoop = 17,
  Movie = 18,
  DigitalVideo = 19,
  RichText = 20,
  Plix = 21,
};

// These are drawn without a member.
constexpr bool isShapeKind(SpriteKind kind) {
  return (kind >= SpriteKind::Rect && kind <= SpriteKind::LineUp) ||
         (kind >= SpriteKind::OutlinedRect && kind <= SpriteKind::ThickLine);
}

// What a prepared sprite draws as.
enum class SpriteDrawType : uint8_t {
  None = 0,
  Bitmap = 1,
  Shape = 2,
  Field = 3,
  FilmLoop = 4,
  Movie = 5,
  DigitalVideo = 6,
  Picture = 8,
  RichText = 9,
  Plix = 10,
};

// Bits that say what about a sprite changed.
enum SpriteChange : uint32_t {
  kSpriteAnything = 0x1,
  kSpriteType = 0x2,  // the stored one, or its member's
  kSpriteMember = 0x4,
  kSpriteInk = 0x8,
  kSpriteColor = 0x10,
  kSpriteLineSize = 0x40,
  kSpriteLoc = 0x80,
  kSpriteLocZ = 0x100,
  kSpriteSize = 0x200,
  kSpriteStretch = 0x400,
  kSpriteVisibility = 0x800,
  kSpriteScaling = 0x1000,   // of a stage that it is in
  kSpriteAnimates = 0x2000,  // film loops and movies, in every frame
  kSpriteEditable = 0x4000,
  kSpriteRelease = 0x8000,
  kSpriteContent = 0x10000,
  kSpriteReadiness = 0x20000,
  kSpriteTransform = 0x40000,
  kSpriteWindowDrawn = 0x80000,
  kSpriteFilters = 0x100000,
  kSpriteDropFilters = 0x200000,
  kSpriteSpan = 0x400000,
};

struct SpriteDrawFlags {
  bool shown = false;
  bool prepared = false;
  bool trails = false;       // drawn over everything, and never erased
  bool windowDrawn = false;  // straight into the window, not into the stage's image
  bool videoOpen = false;
  bool scrollBoxStale = false;
  bool scrollValueStale = false;
  bool mediaReady = false;
  bool scriptQuad = false;
  bool changed = false;  // since it was last drawn
  // Requests that the next channel update takes and clears.
  bool quadMoved = false;
  bool locZChanged = false;
  bool filtersChanged = false;
};

struct SpriteStateFlags {
  bool hilite = false;
  bool invisible = false;
  // A script has its hands on the channel's instance list, so the sprite may want any event.
  bool scriptListExposed = false;
  bool scriptListChanged = false;
  // The handlers that the channel's instances reach changed since the sprite's clicks and rollovers were worked out,
  // so a hit test works them out again before the next channel update does.
  bool interestStale = false;
};

struct SpriteEventFlags {
  bool clicks = false;
  bool rollovers = false;
  bool editable = false;
  bool moveable = false;
  bool highlights = false;
  bool animates = false;  // it has sprites of its own to hit
};

struct SpriteInkFlags {
  bool opaque = false;  // it covers its whole rectangle
  bool mask = false;    // the next member is its mask
  bool matte = false;
  bool filtered = false;
};

// What only some draw types have. Releasing the sprite clears it.
struct SpriteMedia {
  // Film loops and movies. Hold a reference of your own to the stage while its scripts run.
  Ref<StageContext> nested;
  PlayerMemberRef nestedMember;
  std::shared_ptr<MovieRecord> linkedMovie;
  // Of a movie whose updates are locked: what its sprite showed when the lock was set, shown until it is released.
  Ref<Pixmap> heldPicture;
  // Module sprites.
  Ref<IZunUnknown> actor;
  uint16_t actorFlags = 0;
  uint32_t actorCaps = 0;
};

// Bits of SpriteMedia::actorFlags.
constexpr uint16_t kActorDrawsInWindow = 0x8000;

struct SpriteRecord {
  StageContext* stage = nullptr;
  int channelIndex = 0;  // from 0

  // Taken over from the channel record.
  SpriteKind kind = SpriteKind::Empty;
  MovieMemberRef memberRef;
  MemberRecord* member = nullptr;             // a cache; see spr_GetMember
  MemberType memberType = MemberType::Empty;  // at the last update
  int32_t span = 0;
  uint8_t ink = 0;    // as scripts number them
  uint8_t blend = 0;  // 0 opaque, 255 transparent
  uint8_t lineSize = 0;
  bool blendEnabled = false;
  bool stretch = false;  // its size is its own, not its member's
  bool storedTrails = false;
  bool flipH = false;
  bool flipV = false;
  bool moveable = false;
  bool editable = false;
  ColorRecord foreColor;
  ColorRecord backColor;
  GfxPoint loc{};
  int32_t width = 0;
  int32_t height = 0;
  int32_t rotation = 0;  // hundredths of a degree
  int32_t skew = 0;

  // Set by scripts and by dragging.
  int32_t locZ = 0;
  int32_t filedLocZ = 0;  // where it stands in the drawing order
  bool hasLocOverride = false;
  GfxPoint locOverride{};  // of a moveable sprite, which wins over the score
  GfxQuad scriptQuad{};

  SpriteDrawType drawType = SpriteDrawType::None;
  SpriteDrawFlags draw;
  SpriteStateFlags state;
  SpriteStateFlags previousState;  // at the last update
  SpriteEventFlags events;
  SpriteInkFlags inkFlags;
  bool actorPending = false;  // its media was not ready when it was prepared
  bool noInvalidate = false;
  int eventDepth = 0;  // above 0 while its behaviours are being made

  // Geometry.
  GfxPoint registration{};
  int32_t drawnWidth = 0;
  int32_t drawnHeight = 0;
  GfxRect memberRect{};  // the member's own size at the sprite's loc
  GfxRect rect{};
  // An upright sprite's rect in its own movie's pixels, and the `rect` it was scaled to on the outer stages: while
  // `rect` is still that one, scripts read this, which scaling out and back in would round to the outer grid.
  GfxRect ownRect{};
  GfxRect ownRectScaled{};
  GfxQuad ownQuad{};  // likewise the quad of a sprite placed by its loc, turned in its own movie's pixels
  GfxQuad quad{};
  bool rectMode = true;  // upright: drawn into `rect`, not onto `quad`
  GfxRect drawnRect{};   // `rect` grown by the filters
  // In a copy drawn into its filters' image, where that image's corner lies on the stage: its `rect` was moved by
  // minus this.
  GfxPoint drawnApart{};

  // Inks.
  InkParams inkParams;
  ColorPair colors;

  SpriteMedia media;

  ScriptValue filterList;  // void for none
  Ref<Pixmap> filterCache;
  Ref<Pixmap> filterSource;  // what a loop or a movie drew before the cache was filtered from it
  int filterCount = 0;

  bool hasNestedStage() const { return drawType == SpriteDrawType::FilmLoop || drawType == SpriteDrawType::Movie; }
};

}  // namespace ruvi
