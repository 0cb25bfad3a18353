#include "stage/members/clipboard_paste.h"

#include "interfaces/hosting/plix_class_table.h"
#include "movie/media/field_data.h"
#include "movie/media/plix_asset.h"
#include "movie/member/member_store.h"
#include "movie/modules/hosting.h"
#include "movie/records/movie_context.h"
#include "platform/window/display.h"
#include "stage/stage_context.h"

namespace ruvi {

// The desktop's clipboard offers us only text.
bool mbr_PasteFromClipboard(MovieContext& context, PlayerMemberRef ref) {
  const std::optional<std::string> text = ui_ClipboardGetText();
  if (!text) return false;
  PlayerRecord& player = *context.player;
  StageContext* stage = context.movie->stage;

  const MemberRecord* old = mbr_FindMember(player, ref);
  if ((old && old->type == MemberType::Field) || !reg_GetPlixClassTable(player).find(sym::text)) {
    if (!mbr_CreateMember(stage, player, ref, MemberType::Field)) return false;
    mbr_SetFieldText(stage, *mbr_FindMember(player, ref), *text);
    return true;
  }
  if (!mbr_CreateMember(stage, player, ref, mbr_TypeFromSymbol(sym::text))) return false;
  ScriptValue value = std::string_view(*text);
  return succeeded(plx_ScriptProperty(stage, *mbr_FindMember(player, ref), true, sym::text, value));
}

}  // namespace ruvi
