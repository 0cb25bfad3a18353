#include "movie/file/stored_texts.h"
#include "movie/member/type_services.h"
#include "pending/pending.h"

namespace ruvi {
namespace {

// Lets members of a type without a handler be loaded, copied and saved as they are stored.
bool withoutHandler(MediaMessage& message, std::source_location where = std::source_location::current()) {
  pending(where);
  using enum MediaMessageCode;
  return message.code == mmLoad || message.code == mmDuplicate || mbr_HandleCommonMessage(message);
}

// Lets a movie open and save without the step.
bool skipped(std::source_location where = std::source_location::current()) {
  pending(where);
  return true;
}

}  // namespace

#define WEAK [[gnu::weak]]
WEAK bool mbr_TextMedia(MediaMessage& message) { return withoutHandler(message); }
WEAK bool mbr_PaletteMedia(MediaMessage& message) { return withoutHandler(message); }
WEAK bool mbr_PictureMedia(MediaMessage& message) { return withoutHandler(message); }
WEAK bool mbr_SoundMedia(MediaMessage& message) { return withoutHandler(message); }
WEAK bool mbr_ShapeMedia(MediaMessage& message) { return withoutHandler(message); }
WEAK bool mbr_ScriptMedia(MediaMessage& message) { return withoutHandler(message); }
WEAK bool mbr_RichTextMedia(MediaMessage& message) { return withoutHandler(message); }

WEAK bool mbr_ReadSoundSource(BufStream&, FourCC, MemberSource&) { return pending(); }
WEAK void fld_UpdateLineCache(StageContext*, MemberRecord&) { pending(); }

WEAK bool font_LoadSubstMaps(MovieRecord&) { return skipped(); }
WEAK bool font_GetSubstMapText(MovieRecord&, BufStream*, uint32_t&) { return skipped(); }
WEAK Ref<MemHandle> font_ReadFmapChunk(MovieContext&, const ChunkFileRef&, int32_t, int32_t) {
  return hdl_New(!skipped());
}
WEAK bool font_ReadFontList(MovieRecord&, const CastLibRecord&, std::shared_ptr<FontMap>&) { return skipped(); }
WEAK bool font_WriteFmapChunk(CastLibRecord&, BufStream&, FontMap*, uint32_t&) { return skipped(); }
WEAK bool mov_ReadFrameLabels(MovieRecord&, BufStream&, uint32_t) { return skipped(); }
WEAK bool mov_WriteFrameLabels(MovieRecord&, BufStream*, uint32_t&) { return skipped(); }
WEAK bool mov_ReadChannelNames(MovieRecord&, BufStream&, uint32_t) { return skipped(); }
WEAK bool mov_WriteChannelNames(MovieRecord&, BufStream*, uint32_t&) { return skipped(); }

}  // namespace ruvi
