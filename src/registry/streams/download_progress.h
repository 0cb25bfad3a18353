// How far the downloads behind a set of streams have come, in bytes.
#pragma once

#include <cstdint>
#include <span>

#include "platform/base/ref.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

struct DownloadProgress {
  int64_t arrived = 0;
  // What the downloads will come to. A download whose length is not known yet counts what has arrived.
  int64_t expected = 0;

  bool operator==(const DownloadProgress&) const = default;
};

// Null entries count for nothing; so does a stream that cannot say how much it has.
DownloadProgress reg_SumDownloadEntries(std::span<const Ref<IZunStream2>> downloads);

}  // namespace ruvi
