#include "registry/media/agents.h"

#include "registry/reg_cache.h"

namespace ruvi {

void registerAgent(RegCache& cache, const ZunID& classId, const FormatInfo& info, const std::vector<ZunID>& understood,
                   const std::vector<ZunID>& provided) {
  putFormatInfo(cache.AddEntry(classId, IZunAgent::kId), info);
  if (!understood.empty()) cache.AddEntry(classId, IZunReader::kId).putIds(key::kUnderstoodReceptors, understood);
  if (!provided.empty()) cache.AddEntry(classId, IZunWriter::kId).putIds(key::kProvidedReceptors, provided);
}

}  // namespace ruvi
