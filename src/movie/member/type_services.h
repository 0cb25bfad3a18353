// What the member store asks of single member types, besides their media messages.
#pragma once

#include <any>

#include "graphics/pixmap/pixmap.h"
#include "movie/member/media_message.h"

namespace ruvi {

// Bitmaps. The member's type data is empty; `previous` is what it was when the member was an image, for the settings
// that a new image keeps.
bool mbr_SetBitmapMedia(StageContext& stage, MemberRecord& member, Ref<Pixmap> image, const PathRef* link,
                        const std::any& previous);
// Frees the images that were derived from the member's own.
void mbr_DropBitmapCaches(MemberRecord& member);
bool mbr_HasOnlyPendingImage(const MemberRecord& member);

// Film loops. Gives a scratch loop the rectangle, and the options of a whole score.
void mbr_SetFilmLoopFrame(MemberRecord& member, const GfxRect& rect);

// Sounds. Fills `source` from a sound file: with only its description when the source is a link.
bool mbr_ReadSoundSource(BufStream& file, FourCC typeCode, MemberSource& source);

// Fields and buttons.
void fld_UpdateLineCache(StageContext* stage, MemberRecord& member);

// Module members.
bool plx_GetMediaReady(StageContext* stage, MemberRecord& member);

}  // namespace ruvi
