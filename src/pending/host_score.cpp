/*
 * Refuses to make a score access object: the caller gets kErrNotImplemented and its Ref stays as
 * it was.
 */
#include "host/score/score_access_object.h"
#include "pending/pending.h"

namespace ruvi {

ZunResult host_NewScoreAccessObject(StageContext*, IZunMmMediaOwner*, Ref<IZunVtScoreAccess>&) { return pendingResult(); }

}  // namespace ruvi
