/*
 * Makes a member at a given reference out of the clipboard's image or text. The image is asked for
 * first, and one that is there settles the outcome: if it can't be pasted, the paste fails without
 * trying the text. Each helper creates the member in the form that suits its data, and a clipboard
 * with neither answers false.
 */
#include "stage/members/clipboard_paste.h"

#include "graphics/pixmap/pixmap.h"
#include "interfaces/hosting/plix_class_table.h"
#include "movie/media/field_data.h"
#include "movie/media/plix_asset.h"
#include "movie/member/member_store.h"
#include "movie/modules/hosting.h"
#include "movie/records/movie_context.h"
#include "platform/window/clipboard_image.h"
#include "platform/window/display.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

Ref<Pixmap> pixmapOf(const ClipboardImage& image) {
  Ref<Pixmap> pixmap = pix_NewPixmap(kFormatRgb32, nullptr, image.width, image.height);
  if (!pixmap) return nullptr;
  for (int y = 0; y < image.height; ++y) {
    // Source rows are packed without padding: with a width of 3, row 2 starts at pixel 6. Both
    // factors are widened first, so the product is not computed in int.
    const uint32_t* from = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
    std::copy_n(from, image.width, pixmap->row32(y));
  }
  return pixmap;
}

bool pasteImage(StageContext* stage, PlayerRecord& player, PlayerMemberRef ref, const ClipboardImage& image) {
  Ref<Pixmap> pixmap = pixmapOf(image);
  // Trimming comes before the member is created, so a failure here leaves whatever stands at `ref`
  // as it was.
  if (!pixmap || !pix_TrimWhiteSpace(pixmap)) return false;
  return mbr_CreateMember(stage, player, ref, MemberType::Bitmap, {.media = std::move(pixmap)});
}

bool pasteText(StageContext* stage, PlayerRecord& player, PlayerMemberRef ref, const std::string& text) {
  const MemberRecord* old = mbr_FindMember(player, ref);
  // A field stays a field when pasted over; elsewhere a field is the fallback for a player with no
  // text class.
  if ((old && old->type == MemberType::Field) || !reg_GetPlixClassTable(player).find(sym::text)) {
    if (!mbr_CreateMember(stage, player, ref, MemberType::Field)) return false;
    mbr_SetFieldText(stage, *mbr_FindMember(player, ref), text);
    return true;
  }
  if (!mbr_CreateMember(stage, player, ref, mbr_TypeFromSymbol(sym::text))) return false;
  ScriptValue value = std::string_view(text);
  return succeeded(plx_ScriptProperty(stage, *mbr_FindMember(player, ref), true, sym::text, value));
}

}  // namespace

// Members and raw media never reach the desktop's clipboard from here, so an image comes first, then text.
bool mbr_PasteFromClipboard(MovieContext& context, PlayerMemberRef ref) {
  PlayerRecord& player = *context.player;
  StageContext* stage = context.movie->stage;
  if (const std::optional<ClipboardImage> image = ui_ClipboardGetImage()) return pasteImage(stage, player, ref, *image);
  if (const std::optional<std::string> text = ui_ClipboardGetText()) return pasteText(stage, player, ref, *text);
  return false;
}

}  // namespace ruvi
