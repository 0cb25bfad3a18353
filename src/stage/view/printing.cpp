#include "stage/view/printing.h"

#include "movie/records/movie_record.h"
#include "platform/engine/engine_record.h"
#include "platform/system/print_service.h"
#include "stage/view/placement.h"

namespace ruvi {

bool plr_PrintFrames(StageContext& stage, int /*first*/, int /*last*/, int /*scale*/) {
  if (!stage.view || !stage_GetRect(stage)) return false;
  const std::string file = stage.movie ? path_GetLeafName(stage.movie->path) : "";
  if (!print_OpenJob(file.empty() ? kProductName : std::string_view(file))) return false;
  // Laying frames out on pages is for a platform whose print service opens jobs, which none of ours does.
  return false;
}

}  // namespace ruvi
