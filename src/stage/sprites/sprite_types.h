// What each draw type does for its sprites. A preparation answers false when the sprite cannot be shown.
#pragma once

#include <optional>

#include "stage/stage_context.h"

namespace ruvi {

class GfxPort;
struct BitmapData;
enum class PlayerError : int32_t;

// From the top left of the image.
GfxPoint bitmapRegistration(const BitmapData& data);
bool spr_PrepareBitmap(StageContext& stage, SpriteRecord& sprite, uint32_t changes);
void spr_DrawBitmap(StageContext& stage, GfxPort& port, SpriteRecord& sprite);
void spr_DrawBitmapHilite(StageContext& stage, GfxPort& port, SpriteRecord& sprite);
// The member's matte or the next member's image, as the ink asks; null for none.
Ref<Pixmap> spr_GetMaskPixmap(StageContext& stage, SpriteRecord& sprite);
// The bitmap that follows the sprite's member in its cast; null when there is none.
MemberRecord* findMaskMember(StageContext& stage, const SpriteRecord& sprite);

bool spr_PrepareShape(StageContext& stage, SpriteRecord& sprite, uint32_t changes);
void spr_DrawShape(StageContext& stage, GfxPort& port, SpriteRecord& sprite);
// The member that the sprite's fill pattern is cut from.
std::optional<MovieMemberRef> spr_GetSpriteTileRef(StageContext& stage, SpriteRecord& sprite);

bool spr_PrepareField(StageContext& stage, SpriteRecord& sprite, uint32_t changes);
void spr_ReleaseField(StageContext& stage, SpriteRecord& sprite);
void spr_ComputeFieldBox(SpriteRecord& sprite, MemberRecord& member);
// Where the text lies in the sprite's rectangle.
GfxRect spr_GetFieldTextRect(const SpriteRecord& sprite, MemberRecord& member);
void spr_DrawField(StageContext& stage, GfxPort& port, SpriteRecord& sprite);
void spr_DrawFieldHilite(StageContext& stage, GfxPort& port, SpriteRecord& sprite);

bool spr_PrepareRichText(StageContext& stage, SpriteRecord& sprite, uint32_t changes);
void spr_DrawRichText(StageContext& stage, GfxPort& port, SpriteRecord& sprite);

bool spr_PreparePicture(StageContext& stage, SpriteRecord& sprite, uint32_t changes);
void spr_DrawPicture(StageContext& stage, GfxPort& port, SpriteRecord& sprite);

bool spr_PrepareFilmLoop(StageContext& stage, SpriteRecord& sprite, uint32_t changes);
void spr_ReleaseFilmLoop(StageContext& stage, SpriteRecord& sprite);
bool spr_PrepareMovie(StageContext& stage, SpriteRecord& sprite, uint32_t changes);
void spr_ReleaseMovie(StageContext& stage, SpriteRecord& sprite);
// Where a loop's or a movie's sprites are laid out, in its sprite's stage and in the window.
struct NestedLayout {
  GfxRect destination;
  GfxRect clip;
  bool scaled = false;
  GfxPoint apart{};
};
// Lays a loop's or a movie's sprites out again further in the window, asking for nothing to be drawn again, so that
// all of it can be drawn into an image of its own: `by` at least on each axis, and then how far they moved, a whole
// number of pixels for each of theirs. Answers the layout to put back; nothing when they cannot be moved so.
std::optional<NestedLayout> spr_MoveNestedLayout(StageContext& stage, SpriteRecord& sprite, GfxPoint& by);
void spr_RestoreNestedLayout(SpriteRecord& sprite, const NestedLayout& layout);

// Null unless the sprite shows a member of one of the two types.
MemberRecord* memberOfType(StageContext& stage, SpriteRecord& sprite, MemberType type,
                           MemberType other = MemberType::Any);
// Ends a preparation that succeeded.
inline bool markShown(SpriteRecord& sprite) { return sprite.draw.shown = sprite.draw.prepared = true; }
// Turns what the graphics layer posted into a player error: no memory, or else `error` about the member, unless
// the member's media was found damaged.
void reportDrawingError(const MemberRecord& member, PlayerError error);

}  // namespace ruvi
