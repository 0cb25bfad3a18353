// Any bytes as a 3D member's media chunk give a world or a clean failure; the world that loaded answers scripts,
// and its media is written again and loads once more.
#include <cstdlib>

#include "support/world_member.h"

using namespace ruvi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWorldMember& member = FuzzWorldMember::shared();
  CZun3dAsset& asset = member.asset();
  if (failed(asset.StreamInMedia(FuzzWorldMember::streamOver(data, size).get()))) return 0;
  member.session().tick(2);
  member.session().run(
      "m = member(1)\nput m.state, m.model.count, m.modelResource.count, m.shader.count, m.texture.count\n"
      "repeat with i = 1 to min(m.model.count, 8)\nput m.model[i].name, m.model[i].transform\nend repeat\n"
      "repeat with i = 1 to min(m.texture.count, 8)\nput m.texture[i].name, m.texture[i].width\nend repeat");

  const auto written = makeRef<CMemStream>();
  if (succeeded(asset.StreamOutMedia(*written))) {
    const Bytes media = FuzzWorldMember::bytesOf(*written);
    (void)asset.StreamInMedia(FuzzWorldMember::streamOver(media.data(), media.size()).get());
    member.session().tick();
  }
  (void)asset.FreeMedia();
  return 0;
}
