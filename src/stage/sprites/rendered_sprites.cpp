// The sprites of members that come ready to show: rich text, and pictures.

#include "graphics/port/coverage_runs.h"
#include "graphics/port/port_drawing.h"
#include "movie/media/rich_text_media.h"
#include "movie/member/linked_media.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "stage/sprites/sprite_media.h"
#include "stage/sprites/sprite_types.h"

namespace ruvi {
namespace {

// The ink is a local copy, so the switch to Transparent never reaches the sprite. Copy is drawn as
// a fill of the whole rectangle in the member's back colour, with the text laid over it; Blend
// alone keeps its own ink.
bool drawRichTextImage(GfxPort& port, const SpriteRecord& sprite, const RichTextData& data) {
  InkParams ink = sprite.inkParams;
  if (ink.ink == Ink::Copy) gfx_FillRectWithColor(port, sprite.rect, data.backColor);
  if (ink.ink != Ink::Blend) ink.ink = Ink::Transparent;
  // Scrolling moves the source down the image: a height of 100 with a scrollTop of 40 takes rows
  // 40 to 140.
  const GfxRect source = GfxRect{0, 0, data.imageWidth, data.imageHeight}.offset(0, data.scrollTop);
  // An image with no pixels counts as drawn, so an empty text raises no error.
  return data.image().empty() ||
         pix_DrawPixelData(port, sprite.rect, nullptr, source, data.image(), ink, data.foreColor);
}

}  // namespace

bool spr_PrepareRichText(StageContext& stage, SpriteRecord& sprite, uint32_t) {
  MemberRecord* member = memberOfType(stage, sprite, MemberType::RichText);
  if (!member) return false;
  sprite.drawType = SpriteDrawType::RichText;
  // Loading tells the member the size of its image.
  std::optional<MediaLock> lock;
  // The lock lasts to the end of the function, so the geometry and the depth below are read while
  // it is held. Media that is not ready is no failure: the sprite is still laid out from what the
  // member knows so far.
  if (plr_IsMemberMediaReady(*stage.movie, *member, false)) lock.emplace(&stage, *member);

  spr_ComputeGeometry(sprite, member, false);
  spr_ComputeInk(stage, sprite, member->data<RichTextData>().imageDepth > 1);
  // Blend keeps what spr_ComputeInk chose. Other inks become fully opaque, and all but
  // BackgroundTransparent turn into Copy, which is what makes the drawing fill in the back colour.
  if (inkOf(sprite) != SpriteInk::Blend) {
    sprite.inkParams.blendLevel = kOpaqueBlend;
    sprite.inkParams.ink = inkOf(sprite) == SpriteInk::BackgroundTransparent ? Ink::BackgroundTransparent : Ink::Copy;
  }
  // Without a loaded image the sprite cannot vouch for covering what lies behind it.
  sprite.inkFlags.opaque &= member->has(kMemberLoaded);
  return markShown(sprite);
}

void spr_DrawRichText(StageContext& stage, GfxPort& port, SpriteRecord& sprite) {
  MemberRecord* member = memberOfType(stage, sprite, MemberType::RichText);
  if (!member) return;
  const MediaLock lock(&stage, *member);
  // A failed lock and a failed drawing share one report, which reportDrawingError leaves out when
  // no error word was set.
  if (!lock || !drawRichTextImage(port, sprite, member->data<RichTextData>())) {
    reportDrawingError(*member, PlayerError::CannotDrawMember);
  }
  mbr_TouchPurgeList(*member);
}

bool spr_PreparePicture(StageContext& stage, SpriteRecord& sprite, uint32_t) {
  MemberRecord* member = memberOfType(stage, sprite, MemberType::Picture);
  if (!member) return false;
  sprite.drawType = SpriteDrawType::Picture;
  sprite.actorPending = !plr_IsMemberMediaReady(*stage.movie, *member, false);
  // Returning here leaves the geometry and the shown state untouched until a later preparation
  // finds the media ready.
  if (sprite.actorPending) return true;
  const MediaLock lock(&stage, *member);
  if (!lock) return false;

  spr_ComputeGeometry(sprite, member, false);
  sprite.colors = {};
  sprite.inkParams = {};
  // Naming matte alone puts the other ink flags back to their defaults.
  sprite.inkFlags = {.matte = true};
  return markShown(sprite);
}

// This platform has no pictures to draw.
void spr_DrawPicture(StageContext& stage, GfxPort&, SpriteRecord& sprite) {
  if (const MemberRecord* member = memberOfType(stage, sprite, MemberType::Picture)) {
    reportDrawingError(*member, PlayerError::CannotDrawPicture);
  }
}

}  // namespace ruvi
