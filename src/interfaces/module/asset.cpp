#include "interfaces/module/asset.h"

#include "registry/streams/mem_stream.h"

namespace ruvi {

ZunResult reg_AssetDuplicateFrom(IZunMmXAsset& copy, IZunMmXAsset& original, bool linked) {
  // An asset may leave its stream open, so the copy reads the same bytes through another.
  const auto props = makeRef<CMemStream>();
  ZunResult result = original.StreamOutProps(*props);
  if (!failed(result)) result = copy.StreamInProps(*makeRef<CMemStream>(props->handle()));
  if (failed(result) || linked) return result;

  const auto media = makeRef<CMemStream>();
  result = original.StreamOutMedia(*media);
  return failed(result) ? result : copy.StreamInMedia(makeRef<CMemStream>(media->handle()).get());
}

}  // namespace ruvi
