// Arbitrary bytes as the start of a streaming audio file: the ID3 tag, the QLA header with its cue point records, or
// the search for MPEG audio frames.
#include <algorithm>

#include "sound/qla/stream_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ruvi::qla;
  const ruvi::ByteSpan bytes(data, size);
  const uint32_t tag = GetId3TagSize(bytes);
  if (tag > 0) ReadId3Tags(bytes.first(std::min<size_t>(tag, size)));
  const ruvi::ByteSpan rest = bytes.subspan(std::min<size_t>(tag, size));
  if (const auto facts = readQlaHeader(rest)) {
    const auto records = rest.subspan(std::min(rest.size(), kHeaderImageSize));
    SortCuePoints(readCueRecords(records, facts->cueCount));
    describeSamples(*facts);
  } else if (const auto mpeg = readMpegStart(rest, static_cast<int64_t>(rest.size()))) {
    describeSamples(*mpeg);
  }
  return 0;
}
