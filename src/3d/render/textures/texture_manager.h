// `CQLXTextureManager`, the one factory of texture objects and their image sources while it lives, and the
// periodic pass that turns the use counts of resident textures into residency priorities.
#pragma once

#include <cstdint>

#include "3d/base/render_layer.h"
#include "3d/render/textures/compressed_source.h"
#include "3d/render/textures/texture_object.h"

namespace ruvi {

inline constexpr uint32_t kCompressedSourceKind = 5;

class QLXTextureManager : public virtual QLXUnknown {
 public:
  // Counts calls; every interval-th runs the residency pass.
  virtual QLXRESULT Tick(const void* context) = 0;
  virtual QLXRESULT DisableTexturing(QLXRenderLayer2* layer) = 0;
  virtual QLXRESULT SetTickInterval(uint32_t interval) = 0;
  virtual QLXRESULT CreateTexture(Ref<QLXTextureObject>* out) = 0;
  // No source of an unnamed kind is made: the checks, then kTextureSourceKindUnknown.
  virtual QLXRESULT CreateImageSource(QLXTextureObject* texture, Ref<QLXTextureSource>* out) = 0;
  // Kind 5 makes a compressed texture source and attaches it to the texture's next free slot.
  virtual QLXRESULT CreateImageSourceOfKind(QLXTextureObject* texture, uint32_t kind, Ref<QLXTextureSource>* out) = 0;
};

class CQLXTextureManager final : public QLXTextureManager {
 public:
  // The manager alive, or a new one.
  static Ref<QLXTextureManager> Get();
  ~CQLXTextureManager() override;

  QLXRESULT Tick(const void* context) override;
  QLXRESULT DisableTexturing(QLXRenderLayer2* layer) override;
  QLXRESULT SetTickInterval(uint32_t interval) override;
  QLXRESULT CreateTexture(Ref<QLXTextureObject>* out) override;
  QLXRESULT CreateImageSource(QLXTextureObject* texture, Ref<QLXTextureSource>* out) override;
  QLXRESULT CreateImageSourceOfKind(QLXTextureObject* texture, uint32_t kind, Ref<QLXTextureSource>* out) override;

  // Halves every resident texture's counters when a sum nears overflow, then gives each its share of the first
  // counter.
  static QLXRESULT ResidencyPass(const void* context);

 private:
  CQLXTextureManager() = default;
  QLXRESULT freeSlot(QLXTextureObject* texture, void* out, uint32_t* slot);

  uint32_t interval_ = 30;
  uint32_t calls_ = 0;
};

}  // namespace ruvi
