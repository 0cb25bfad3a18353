// Arbitrary bytes fed to the layer III frame decoder in pieces, and every frame decoded.
#include <algorithm>
#include <vector>

#include "sound/layer3/layer3_decoder.h"

// Alternates decoding with feeding: the decoder is asked for a frame first and gets more input
// only when it reports NoSync or NeedMore. The call limit bounds the loop if EndOfStream never
// comes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using ruvi::layer3::DecodeStatus;
  ruvi::layer3::Layer3Decoder decoder;
  std::vector<int16_t> frame(ruvi::layer3::Layer3Decoder::kMaxFrameSamples);
  const std::span<const uint8_t> input(data, size);
  size_t fed = 0;
  for (int calls = 0; calls < 100000; ++calls) {
    size_t produced = 0;
    const DecodeStatus status = decoder.decode(frame, produced);
    if (status == DecodeStatus::EndOfStream) break;
    if (status == DecodeStatus::NoSync || status == DecodeStatus::NeedMore) {
      if (fed == size) {
        decoder.endInput();
      } else {
        // Advances by what feed returns, so bytes it did not count are offered again.
        fed += decoder.feed(input.subspan(fed, std::min<size_t>(size - fed, 777)));
      }
    }
  }
  return 0;
}
