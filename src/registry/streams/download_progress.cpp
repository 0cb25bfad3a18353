/*
 * Sums the streams in one pass.
 */
#include "registry/streams/download_progress.h"

#include <algorithm>

namespace ruvi {

DownloadProgress reg_SumDownloadEntries(std::span<const Ref<IZunStream2>> downloads) {
  DownloadProgress totals;
  for (const Ref<IZunStream2>& stream : downloads) {
    int64_t arrived = 0, end = 0;
    if (!stream || failed(stream->GetCurrentLength(arrived))) continue;
    if (failed(stream->GetEnd(end))) end = 0;
    totals.arrived += arrived;
    // Keeps expected from falling below arrived: 300 arrived with end 0 adds 300, with end 1000 it
    // adds 1000.
    totals.expected += std::max(arrived, end);
  }
  return totals;
}

}  // namespace ruvi
