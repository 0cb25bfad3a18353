// Any bytes as a 3D member's property chunk load or fail cleanly; what loaded is written again, and that reads back
// to the same bytes.
#include <cstdlib>

#include "support/world_member.h"

using namespace ruvi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWorldMember& member = FuzzWorldMember::shared();
  CZun3dAsset& asset = member.asset();
  if (failed(asset.StreamInProps(*FuzzWorldMember::streamOver(data, size)))) return 0;

  const auto first = makeRef<CMemStream>();
  if (failed(asset.StreamOutProps(*first))) std::abort();
  const Bytes written = FuzzWorldMember::bytesOf(*first);
  if (failed(asset.StreamInProps(*FuzzWorldMember::streamOver(written.data(), written.size())))) std::abort();
  const auto second = makeRef<CMemStream>();
  if (failed(asset.StreamOutProps(*second)) || FuzzWorldMember::bytesOf(*second) != written) std::abort();

  member.session().run(
      "m = member(1)\nput m.bgColor, m.ambientColor, m.cameraPosition, m.textureMember, m.userData, m.regPoint\n"
      "put m.directionalPreset, m.textureType, m.defaultRect, m.reflectivity");
  return 0;
}
