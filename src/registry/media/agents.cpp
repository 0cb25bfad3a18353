/*
 * Runs a writer's output into one item of a data object, and records an agent as up to three
 * entries under one class: the format under the agent's interface, the receptor kinds under the
 * reader's and the writer's.
 */
#include "registry/media/agents.h"

#include "registry/reg_cache.h"

namespace ruvi {

ZunResult IZunWriter::OpenItem(DataObject& target, size_t index) {
  if (index >= target.items().size() || !target.items()[index].stream) return kErrBadParam;
  IZunStream& stream = *target.items()[index].stream;
  if (const ZunResult result = stream.Open(StreamMode::Write, StreamSettings::Random); failed(result)) return result;
  const ZunResult result = WriteFrom(stream);
  // The stream is closed even after a failed write, whose error then outranks that of the close.
  const ZunResult closed = stream.Close();
  return failed(result) ? result : closed;
}

void registerAgent(RegCache& cache, const ZunID& classId, const FormatInfo& info, const std::vector<ZunID>& understood,
                   const std::vector<ZunID>& provided) {
  putFormatInfo(cache.AddEntry(classId, IZunAgent::kId), info);
  if (!understood.empty()) cache.AddEntry(classId, IZunReader::kId).putIds(key::kUnderstoodReceptors, understood);
  if (!provided.empty()) cache.AddEntry(classId, IZunWriter::kId).putIds(key::kProvidedReceptors, provided);
}

}  // namespace ruvi
