// An asset that has nothing and stores nothing; a member type overrides what it has. Properties and media are saved and
// loaded as blocks of bytes, from which the sizes follow. One that must work on the stream overrides the stream
// operations.
#pragma once

#include "interfaces/host/callbacks.h"
#include "interfaces/module/asset.h"

namespace ruvi {

class DefaultAsset : public IZunMmXAsset {
 public:
  ZunResult GetProp(Symbol, ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult SetProp(Symbol, const ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult CallFunction(ZunMmCallInfo&) override { return kErrNoSuchMethod; }
  ZunResult SetCallback(IZunMmAssetCallback* callback) override;
  ZunResult Notify(int32_t, void*) override { return kOk; }
  ZunResult GetDefaultRect(GfxRect&) override { return kErrAccessNotSupported; }

  ZunResult InitNewMedia(uint32_t) override { return kOk; }
  ZunResult StreamOutMedia(IZunStream& stream) override;
  ZunResult StreamInMedia(IZunStream* stream) override;
  ZunResult FreeMedia() override { return kOk; }
  ZunResult GetMediaSize(int64_t& size) override { return GetStreamOutMediaSize(size); }
  ZunResult GetStreamOutMediaSize(int64_t& size) override;

  ZunResult StreamOutProps(IZunStream& stream) override;
  ZunResult StreamInProps(IZunStream& stream) override;
  ZunResult GetPropsSize(int64_t& size) override { return GetStreamOutPropsSize(size); }
  ZunResult GetStreamOutPropsSize(int64_t& size) override;

  ZunResult Close() override { return kOk; }
  ZunResult NewSpriteActor(Ref<IZunUnknown>&) override { return kErrAccessNotSupported; }

 protected:
  virtual Bytes saveProps() { return {}; }
  virtual ZunResult loadProps(ByteSpan) { return kOk; }
  virtual Bytes saveMedia() { return {}; }
  virtual ZunResult loadMedia(ByteSpan) { return kOk; }

  // Null for an asset that is no member's.
  IZunMmAssetCallback* member() const { return member_.get(); }
  // Both do nothing without a member.
  void noteChange(uint32_t changes) const;
  ZunResult ensureMedia() const;

 private:
  Ref<IZunMmAssetCallback> member_;
};

}  // namespace ruvi
