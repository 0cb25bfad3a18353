// Arbitrary bytes read as a sound file by every reader: the samples whole, then decoded, from the start and from the
// middle.
#include <array>

#include "registry/registry.h"
#include "shell/module_table.h"
#include "sound/sound_reading.h"

namespace {

constexpr size_t kMostDecoded = 1 << 20;

void readDecoded(ruvi::IZunStream& samples) {
  std::array<uint8_t, 4096> buffer;
  size_t total = 0;
  size_t got = 0;
  while (total < kMostDecoded && ruvi::succeeded(samples.Read(buffer, &got)) && got > 0) total += got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ruvi::RegistryScope registry(ruvi::staticModules());
  const ruvi::Bytes bytes(data, data + size);
  const auto source = ruvi::strm_NewMemory(bytes);
  ruvi::snd_ReadSound(*source, 0);
  ruvi::snd_ReadSoundInfo(*source, 0);
  if (const std::optional<ruvi::DecodedSound> decoded = ruvi::snd_OpenSoundStream(*source, 0)) {
    readDecoded(*decoded->samples);
    if (ruvi::succeeded(decoded->samples->SetPos(decoded->description.iSize / 2))) readDecoded(*decoded->samples);
  }
  return 0;
}
