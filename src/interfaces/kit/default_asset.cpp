/*
 * Moves an asset's properties and media between streams and blocks of bytes, so that the save and
 * load hooks of a member type never see a stream. Calls to the member go through the callback that
 * SetCallback stored.
 */
#include "interfaces/kit/default_asset.h"

#include "registry/streams/whole_stream.h"

namespace ruvi {

ZunResult DefaultAsset::SetCallback(IZunMmAssetCallback* callback) {
  member_ = Ref<IZunMmAssetCallback>(callback);
  return kOk;
}

ZunResult DefaultAsset::StreamOutMedia(IZunStream& stream) { return writeWholeStream(stream, saveMedia()); }

ZunResult DefaultAsset::StreamInMedia(IZunStream* stream) {
  Bytes bytes;
  // loadMedia runs only once the whole stream has been read.
  const ZunResult result = stream ? readWholeStream(*stream, bytes) : kErrBadParam;
  return failed(result) ? result : loadMedia(bytes);
}

ZunResult DefaultAsset::GetStreamOutMediaSize(int64_t& size) {
  // Builds the whole block just to measure it, so asking for the size costs a full save.
  size = std::ssize(saveMedia());
  return kOk;
}

ZunResult DefaultAsset::StreamOutProps(IZunStream& stream) { return writeWholeStream(stream, saveProps()); }

ZunResult DefaultAsset::StreamInProps(IZunStream& stream) {
  Bytes bytes;
  const ZunResult result = readWholeStream(stream, bytes);
  return failed(result) ? result : loadProps(bytes);
}

ZunResult DefaultAsset::GetStreamOutPropsSize(int64_t& size) {
  size = std::ssize(saveProps());
  return kOk;
}

void DefaultAsset::noteChange(uint32_t changes) const {
  if (member_) (void)member_->NoteChange(changes);
}

ZunResult DefaultAsset::ensureMedia() const {
  // Without a member, or with one that lacks this interface, there is nothing to wait for and the
  // answer is kOk.
  const auto loader = member_ ? query<IZunMmAssetCallback2>(*member_) : nullptr;
  return loader ? loader->EnsureMediaAvailable() : kOk;
}

}  // namespace ruvi
