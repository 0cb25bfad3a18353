// Turns a sprite's ink, blend and colours into what the blitter takes. A movie follows one of two sets of rules: the
// limited ones of early releases, or today's.
#pragma once

#include "stage/stage_context.h"

namespace ruvi {

// As scores and scripts number them. Any other number draws as Matte.
enum class SpriteInk : uint8_t {
  Copy = 0,
  Transparent,
  Reverse,
  Ghost,
  NotCopy,
  NotTransparent,
  NotReverse,
  NotGhost,
  Matte,
  Mask,
  Blend = 32,
  AddPin,
  Add,
  SubtractPin,
  BackgroundTransparent,
  Lightest,
  Subtract,
  Darkest,
  Lighten,
  Darken,
};

inline SpriteInk inkOf(const SpriteRecord& sprite) { return static_cast<SpriteInk>(sprite.ink); }

inline bool spr_IsStretched(const SpriteRecord& sprite) {
  return sprite.memberRect.width() != sprite.rect.width() || sprite.memberRect.height() != sprite.rect.height();
}

// `deep` is false for an image of one bit. The geometry must have been computed.
void spr_ComputeInk(StageContext& stage, SpriteRecord& sprite, bool deep);

}  // namespace ruvi
