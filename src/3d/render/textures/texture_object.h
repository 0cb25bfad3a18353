// `CQLXTextureObject`, the engine's texture: an entry of the texture palette that names its image through one
// image source (six for a cube map), keeps its settings in a table of named attributes, may hold compressed
// levels read from a PVR file, and owns a copy in each render layer that draws it, under that layer's own id: layers
// with contexts of their own share no texture names. It uploads lazily: every bind checks whether its layer still
// holds an up-to-date copy and uploads there again when not. Changing a setting that changes the uploaded image
// drops the copies in every layer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "3d/base/render_layer.h"
#include "3d/render/textures/attributes.h"
#include "3d/render/textures/pvr_file.h"
#include "3d/render/textures/texture_map.h"
#include "3d/scene/palette/marker.h"
#include "3d/scene/views/view_layers.h"

namespace ruvi {

class QLXSceneGraph;

// Attribute keys of a texture object.
namespace texture_key {
inline constexpr int32_t kWidth = 1;
inline constexpr int32_t kHeight = 2;
inline constexpr int32_t kAnimated = 3;
inline constexpr int32_t kFormat = 4;
inline constexpr int32_t kMagMode = 5;
inline constexpr int32_t kMinMode = 6;
inline constexpr int32_t kMipMode = 7;
inline constexpr int32_t kSource = 8;
inline constexpr int32_t kMemberId = 9;
inline constexpr int32_t kRenderFormat = 10;
inline constexpr int32_t kKeepDecompressed = 11;
inline constexpr int32_t kRenderTargetFlags = 12;
inline constexpr int32_t kCubeEdge = 13;
}  // namespace texture_key

// What "zunsource" says a texture is.
namespace texture_source_kind {
inline constexpr uint8_t kCastMember = 2;
inline constexpr uint8_t kImageObject = 3;
inline constexpr uint8_t kRenderTarget = 4;
inline constexpr uint8_t kCubeMap = 5;
inline constexpr uint8_t kCubeRenderTarget = 6;
inline constexpr uint8_t kPvr = 8;
}  // namespace texture_source_kind

// Texture-object failures.
namespace qlx {
inline constexpr QLXRESULT kTextureSourceKindUnknown = code(0x8202000A);
inline constexpr QLXRESULT kTextureSourcesFull = code(0x8202000C);
inline constexpr QLXRESULT kTextureMissing = code(0x8202000D);
inline constexpr QLXRESULT kTextureSourceIndex = code(0x8202000E);
inline constexpr QLXRESULT kTextureNoSource = code(0x8202000F);
inline constexpr QLXRESULT kTextureSourceTaken = code(0x82020010);
inline constexpr QLXRESULT kTextureSourceOutMissing = code(0x82020011);
inline constexpr QLXRESULT kTextureSourceEmpty = code(0x82020012);
inline constexpr QLXRESULT kTextureNotResident = code(0x8202001A);
inline constexpr QLXRESULT kTextureNotRenderTarget = code(0x8202001D);
}  // namespace qlx

class QLXTextureParent : public virtual QLXUnknown {};
class QLXTextureChild : public virtual QLXUnknown {};

// What hands a texture its pixels.
class QLXTextureMapSrc : public virtual QLXUnknown {
 public:
  // Width, height and format go in as wishes and come out as what the map holds; with a render layer the image is
  // fitted to its limits. The map comes with a reference when asked for.
  virtual QLXRESULT GetImage(uint32_t* width, uint32_t* height, uint32_t* format, Ref<QLXTextureMap>* map,
                             QLXRenderLayer2* layer) = 0;
  // 1 when the image must be uploaded again.
  virtual int32_t IsImageChanged(QLXRenderLayer2* layer) = 0;
};

// The use counts from which the residency pass works out a texture's share of the binds.
class QLXTexturePriority : public virtual QLXUnknown {
 public:
  virtual QLXRESULT GetUseCounters(uint32_t* a, uint32_t* b, uint32_t* c) = 0;
  virtual QLXRESULT SetUseCounters(uint32_t a, uint32_t b, uint32_t c) = 0;
  virtual QLXRESULT AddUseCounters(uint32_t a, uint32_t b, uint32_t c) = 0;
  virtual QLXRESULT SetResidencyPriority(float priority) = 0;
  // Forgets the copy held by the layer of that serial, which went with it; true while copies in other layers remain.
  virtual bool ForgetLayerCopy(uint64_t layerSerial) = 0;
};

class QLXTextureObject : public virtual QLXTextureParent,
                         public virtual QLXTextureChild,
                         public virtual QLXTextureMapSrc,
                         public virtual QLXMarker,
                         public virtual QLXAttributes {
 public:
  virtual QLXRESULT RemoveAllImageSources() = 0;
  virtual QLXRESULT GetMinImageSourceCount(uint32_t* out) = 0;
  virtual QLXRESULT GetMaxImageSourceCount(uint32_t* out) = 0;
  virtual QLXRESULT GetImageSourceCount(uint32_t* out) = 0;
  virtual QLXRESULT SetImageSource(uint32_t index, QLXTextureChild* source) = 0;
  virtual QLXRESULT GetImageSource(uint32_t index, Ref<QLXTextureChild>* out) = 0;
  // Uploads when needed and selects the texture on a unit; the upload's own failure leaves it not resident.
  virtual QLXRESULT Bind(QLXRenderLayer2* layer, uint32_t unit) = 0;
  virtual QLXRESULT Purge(QLXRenderLayer2* layer) = 0;
  virtual QLXRESULT GetSceneGraph(QLXSceneGraph** out) = 0;
  virtual QLXRESULT BindRenderTarget(QLXRenderLayer2* layer) = 0;
  virtual QLXRESULT ReadRenderTargetPixels(QLXRenderLayer2* layer, void* buffer, uint32_t size) = 0;
  virtual bool HasAlpha() = 0;
  virtual QLXRESULT ReadCubeRenderTargetPixels(QLXRenderLayer2* layer, uint32_t face, void* buffer, uint32_t size) = 0;
  virtual QLXRESULT BindCubeRenderTarget(QLXRenderLayer2* layer, uint32_t face) = 0;
  // Reads a PVR file image of `length` bytes; a refused file changes nothing and still answers 0.
  virtual QLXRESULT LoadPVR(uint32_t flags, uint32_t length, const void* file) = 0;
  virtual QLXRESULT GetPVRStatus() = 0;
  virtual bool HasPVRData() = 0;
  // The id of the copy made last, in whichever layer; 0 when there is none.
  virtual uint32_t GetTextureId() = 0;
  // The id of the copy in `layer`; 0 when it holds none.
  virtual uint32_t GetTextureIdIn(QLXRenderLayer2* layer) = 0;
};

class CQLXTextureObject final : public QLXTextureObject,
                                public QLXTexturePriority,
                                public QLXTextureSize,
                                public CQLXMarker,
                                public CQLXTableAttributes {
 public:
  CQLXTextureObject();
  ~CQLXTextureObject() override;

  QLXRESULT RemoveAllImageSources() override;
  QLXRESULT GetMinImageSourceCount(uint32_t* out) override;
  QLXRESULT GetMaxImageSourceCount(uint32_t* out) override;
  QLXRESULT GetImageSourceCount(uint32_t* out) override;
  QLXRESULT SetImageSource(uint32_t index, QLXTextureChild* source) override;
  QLXRESULT GetImageSource(uint32_t index, Ref<QLXTextureChild>* out) override;
  QLXRESULT GetImage(uint32_t* width, uint32_t* height, uint32_t* format, Ref<QLXTextureMap>* map,
                     QLXRenderLayer2* layer) override;
  int32_t IsImageChanged(QLXRenderLayer2* layer) override;
  QLXRESULT Bind(QLXRenderLayer2* layer, uint32_t unit) override;
  QLXRESULT Purge(QLXRenderLayer2* layer) override;
  QLXRESULT GetSceneGraph(QLXSceneGraph** out) override;
  QLXRESULT GetAttribute(int32_t key, uint32_t size, void* buffer) override;
  QLXRESULT SetAttribute(int32_t key, uint32_t size, const void* value) override;
  QLXRESULT BindRenderTarget(QLXRenderLayer2* layer) override;
  QLXRESULT ReadRenderTargetPixels(QLXRenderLayer2* layer, void* buffer, uint32_t size) override;
  bool HasAlpha() override { return format_ == 4 || format_ == 5; }
  QLXRESULT ReadCubeRenderTargetPixels(QLXRenderLayer2* layer, uint32_t face, void* buffer, uint32_t size) override;
  QLXRESULT BindCubeRenderTarget(QLXRenderLayer2* layer, uint32_t face) override;
  QLXRESULT LoadPVR(uint32_t flags, uint32_t length, const void* file) override;
  QLXRESULT GetPVRStatus() override { return pvr_ ? qlx::kOk : qlx::kNullPointer; }
  bool HasPVRData() override { return pvr_ != nullptr; }
  uint32_t GetTextureId() override { return copies_.empty() ? 0 : copies_.back().id; }
  uint32_t GetTextureIdIn(QLXRenderLayer2* layer) override { return idIn(layer); }

  QLXRESULT GetUseCounters(uint32_t* a, uint32_t* b, uint32_t* c) override;
  QLXRESULT SetUseCounters(uint32_t a, uint32_t b, uint32_t c) override;
  QLXRESULT AddUseCounters(uint32_t a, uint32_t b, uint32_t c) override;
  QLXRESULT SetResidencyPriority(float priority) override;
  bool ForgetLayerCopy(uint64_t layerSerial) override;

  // The size of the image as its source was given it, before any rounding to powers of two; a texture whose source
  // says nothing of it, as a render target, answers its own size.
  QLXRESULT GetOriginalSize(uint32_t* width, uint32_t* height) override;

  bool isCube() const { return cube_; }
  bool isRenderTarget() const { return rtFlags_.has_value(); }
  // A copy in a render layer; almost always one.
  struct LayerCopy {
    uint64_t layer = 0;  // the layer's serial; 0 for a layer outside the core's registry
    uint32_t id = 0;
  };
  // The copies, in the order they were made.
  const std::vector<LayerCopy>& copies() const { return copies_; }
  const PVRTextureInfo* pvr() const { return pvr_.get(); }

 private:
  friend struct TextureUpload;

  uint32_t sourceSlots() const { return cube_ ? 6 : 1; }
  // Gives a texture that has no size yet the size that its image will be uploaded at.
  QLXRESULT fetchSize();
  // The size of the image as the first source was given it, when it knows one.
  bool sourceSize(uint32_t& width, uint32_t& height);
  bool resident(QLXRenderLayer2* layer) const;
  uint32_t idIn(QLXRenderLayer2* layer) const;
  // Records the id of the copy in `layer`; 0 drops the record.
  void setIdIn(QLXRenderLayer2* layer, uint32_t id);
  // Deletes the copy in `layer` from that layer alone.
  void dropCopyIn(QLXRenderLayer2* layer);
  // Deletes the copies in every layer, so that each one's next bind uploads again.
  void dropCopies();

  std::vector<LayerCopy> copies_;
  std::array<Ref<QLXTextureChild>, 6> sources_;
  std::array<Ref<QLXTextureMapSrc>, 6> mapSources_;
  std::array<uint32_t, 3> counters_{};
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  bool animated_ = false;
  uint32_t format_ = 4;
  uint32_t magMode_ = 1;
  uint32_t minMode_ = 1;
  uint32_t mipMode_ = 1;
  uint8_t sourceKind_ = 1;
  std::optional<std::string> memberId_;
  uint8_t renderFormat_ = 0;
  bool keepDecompressed_ = false;
  uint32_t rtFlagsRow_ = 0;  // the table's place for "RTFlags"; the value is served from rtFlags_
  uint32_t cubeEdge_ = 0;
  std::optional<uint32_t> rtFlags_;
  bool cube_ = false;
  std::unique_ptr<PVRTextureInfo> pvr_;
  bool changed_ = false;
};

}  // namespace ruvi
