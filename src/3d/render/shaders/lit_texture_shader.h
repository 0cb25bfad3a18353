// `CQLXShaderLitTexture`, the standard shader: it lights a model's meshes with one material of the material
// palette and lays up to eight texture layers over them, each with its texture, blend, coordinate mapping,
// transforms and repeat flags. It sets eight logical texture units whatever the hardware has; the render layer
// plans them into passes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "3d/base/material.h"
#include "3d/geometry/mapping/uv_generator.h"
#include "3d/render/shaders/layer_coordinates.h"
#include "3d/render/shaders/shader_base.h"
#include "3d/scene/palette/palette.h"
#include "3d/scene/views/view_layers.h"

namespace ruvi {

// A forward declaration is enough here because the header names the type in pointers and `Ref`
// parameters alone; a source file that calls into a texture needs the full definition.
class QLXTextureObject;

// Bits of the flags word.
namespace lit_flag {
inline constexpr uint32_t kLighting = 1u << 0;
// Lives in the same word as the layer bits, so it goes away with a `SetFlags` call whose argument
// lacks it, for instance one that passes `kLighting` alone.
inline constexpr uint32_t kDiffuseWithTexture = 1u << 12;
inline constexpr uint32_t kFlat = 1u << 13;
inline constexpr uint32_t kWire = 1u << 14;
inline constexpr uint32_t kPoints = 1u << 15;
// Enable bit of a texture layer: layer 0 is bit 16 and layer 7 is bit 23, so `layer(2)` is
// 0x00040000. The index must stay below 16, since a shift by 32 or more is undefined. Channel keys
// name their layers with the same bits 16 to 23.
constexpr uint32_t layer(uint32_t index) { return 1u << (16 + index); }
}  // namespace lit_flag

// Bits 0, 1 and 16: lighting, a bit with no constant in `lit_flag`, and `layer(0)`. A new shader
// therefore has its first texture layer switched on and the other seven off.
inline constexpr uint32_t kLitTextureDefaultFlags = 0x00010003;

// Callers reach a layer in two ways: by its index, or by a channel key that is first turned into
// an index. `QLXShader` is a virtual base so that a class arriving at it along several virtual
// paths still holds one copy of it.
class QLXShaderLitTexture : public virtual QLXShader {
 public:
  virtual uint32_t GetFlags() = 0;
  virtual void SetFlags(uint32_t flags) = 0;
  virtual uint32_t GetAlphaLayers() = 0;
  virtual void SetAlphaLayers(uint32_t layers) = 0;
  virtual uint32_t GetMaterialId() = 0;
  virtual void SetMaterialId(uint32_t id) = 0;
  virtual QLXRESULT GetTexture(uint32_t layer, uint32_t* out) = 0;
  virtual QLXRESULT SetTexture(uint32_t layer, uint32_t id) = 0;
  // The lowest bit among 16 to 23 decides, so the key 0x00060000, with bits 17 and 18 set, means
  // layer 1 and leaves layer 2 alone.
  virtual QLXRESULT GetChannelTexture(uint32_t key, uint32_t* out) = 0;
  virtual QLXRESULT SetChannelTexture(uint32_t key, uint32_t id) = 0;
  virtual QLXRESULT GetTextureIntensity(uint32_t layer, float* out) = 0;
  virtual QLXRESULT SetTextureIntensity(uint32_t layer, float intensity) = 0;
  virtual QLXRESULT GetChannelIntensity(uint32_t key, float* out) = 0;
  virtual QLXRESULT SetChannelIntensity(uint32_t key, float intensity) = 0;
  virtual QLXRESULT GetBlendFunction(uint32_t layer, uint32_t* out) = 0;
  virtual QLXRESULT SetBlendFunction(uint32_t layer, uint32_t function) = 0;
  virtual QLXRESULT GetChannelBlendFunction(uint32_t key, uint32_t* out) = 0;
  virtual QLXRESULT SetChannelBlendFunction(uint32_t key, uint32_t function) = 0;
  virtual QLXRESULT GetBlendSource(uint32_t layer, uint32_t* out) = 0;
  virtual QLXRESULT SetBlendSource(uint32_t layer, uint32_t source) = 0;
  virtual QLXRESULT GetChannelBlendSource(uint32_t key, uint32_t* out) = 0;
  virtual QLXRESULT SetChannelBlendSource(uint32_t key, uint32_t source) = 0;
  virtual QLXRESULT GetBlendConstant(uint32_t layer, float* out) = 0;
  virtual QLXRESULT SetBlendConstant(uint32_t layer, float constant) = 0;
  virtual QLXRESULT GetChannelBlendConstant(uint32_t key, float* out) = 0;
  virtual QLXRESULT SetChannelBlendConstant(uint32_t key, float constant) = 0;
  virtual QLXRESULT GetTextureMode(uint32_t layer, uint32_t* out) = 0;
  // Also chooses the layer's mapper; a mode above 6 is kept but refused, and the mapper stays.
  virtual QLXRESULT SetTextureMode(uint32_t layer, uint32_t mode) = 0;
  virtual QLXRESULT GetChannelTextureMode(uint32_t key, uint32_t* out) = 0;
  virtual QLXRESULT SetChannelTextureMode(uint32_t key, uint32_t mode) = 0;
  virtual QLXRESULT GetTextureTransform(uint32_t layer, QLXMatrix4x4** out) = 0;
  virtual QLXRESULT SetTextureTransform(uint32_t layer, const float* values) = 0;
  virtual QLXRESULT GetChannelTextureTransform(uint32_t key, QLXMatrix4x4** out) = 0;
  virtual QLXRESULT SetChannelTextureTransform(uint32_t key, const float* values) = 0;
  virtual QLXRESULT GetWrapTransform(uint32_t layer, QLXMatrix4x4** out) = 0;
  virtual QLXRESULT SetWrapTransform(uint32_t layer, const float* values) = 0;
  virtual QLXRESULT GetChannelWrapTransform(uint32_t key, QLXMatrix4x4** out) = 0;
  virtual QLXRESULT SetChannelWrapTransform(uint32_t key, const float* values) = 0;
  // True only while both axes repeat.
  virtual QLXRESULT GetTextureRepeat(uint32_t layer, bool* out) = 0;
  virtual QLXRESULT SetTextureRepeat(uint32_t layer, bool repeat) = 0;
  virtual QLXRESULT GetTextureRepeatU(uint32_t layer, bool* out) = 0;
  virtual QLXRESULT SetTextureRepeatU(uint32_t layer, bool repeat) = 0;
  virtual QLXRESULT GetTextureRepeatV(uint32_t layer, bool* out) = 0;
  virtual QLXRESULT SetTextureRepeatV(uint32_t layer, bool repeat) = 0;
  virtual QLXRESULT GetChannelTextureRepeat(uint32_t key, bool* out) = 0;
  virtual QLXRESULT SetChannelTextureRepeat(uint32_t key, bool repeat) = 0;
  virtual QLXRESULT GetChannelTextureRepeatU(uint32_t key, bool* out) = 0;
  virtual QLXRESULT SetChannelTextureRepeatU(uint32_t key, bool repeat) = 0;
  virtual QLXRESULT GetChannelTextureRepeatV(uint32_t key, bool* out) = 0;
  virtual QLXRESULT SetChannelTextureRepeatV(uint32_t key, bool repeat) = 0;
  virtual bool GetUseDiffuseWithTexture() = 0;
  virtual void SetUseDiffuseWithTexture(bool use) = 0;
  virtual QLXRESULT GetSceneGraph(QLXSceneGraph** out) = 0;
  // A second pair of repeat flags kept for files and scripts; the draw does not read them.
  virtual QLXRESULT GetStoredRepeat(uint32_t layer, bool* out) = 0;
  virtual QLXRESULT SetStoredRepeat(uint32_t layer, bool repeat) = 0;
  virtual QLXRESULT GetStoredRepeatU(uint32_t layer, bool* out) = 0;
  virtual QLXRESULT SetStoredRepeatU(uint32_t layer, bool repeat) = 0;
  virtual QLXRESULT GetStoredRepeatV(uint32_t layer, bool* out) = 0;
  virtual QLXRESULT SetStoredRepeatV(uint32_t layer, bool repeat) = 0;
  // Takes the multitexturing state over from the render layer's own for this shader's draws.
  virtual void SetMultiTexturing(bool on) = 0;
  // Starts out true, so a true result does not show that `SetMultiTexturing` was ever called.
  virtual bool GetMultiTexturing() = 0;
  virtual QLXRESULT GetTexCoordGenMode(uint32_t unit, uint32_t* out) = 0;
  virtual QLXRESULT SetTexCoordGenMode(uint32_t unit, uint32_t source) = 0;
};

// Layer state sits in parallel arrays that share one index, so a layer is the same slot across all
// of them. Setters mostly just store; palette entries are looked up later from the stored ids. The
// `QLXLayerShader` side lets an overlay or backdrop drive the same state through layer 0 and the
// material id.
class CQLXShaderLitTexture final : public QLXShaderLitTexture, public QLXLayerShader, public CQLXShader {
 public:
  CQLXShaderLitTexture();
  ~CQLXShaderLitTexture() override;

  QLXRESULT SetSceneGraph(QLXSceneGraph* graph) override;
  // A programmable shader set here keeps an uncounted pointer back to this one. When it is
  // replaced, that link has to be cut through `ForgetAsSource`, or it could outlive this object
  // and dangle.
  QLXRESULT SetNextShader(QLXShader* next) override;
  QLXRESULT Mark() override;
  QLXRESULT SetPriority(uint32_t priority, bool recursive, bool promoteOnly) override;
  bool IsTransparent() override;
  QLXRESULT Render(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXView* view) override;

  uint32_t GetFlags() override { return flags_; }
  // Replaces the whole word, layer bits included. To switch on one more layer, combine it with the
  // current value: the default 0x00010003 with `layer(2)` added becomes 0x00050003.
  void SetFlags(uint32_t flags) override { flags_ = flags; }
  uint32_t GetAlphaLayers() override { return alphaLayers_; }
  void SetAlphaLayers(uint32_t layers) override { alphaLayers_ = layers; }
  uint32_t GetMaterialId() override { return materialId_; }
  // Stores the number without looking it up, so an id with no palette entry is accepted here and
  // shows up as missing at a later look-up.
  void SetMaterialId(uint32_t id) override { materialId_ = id; }
  QLXRESULT GetTexture(uint32_t layer, uint32_t* out) override { return get(textureIds_, layer, out); }
  // Changes the id alone. The layer's enable bit in `flags_` and its bit in `alphaLayers_` stay as
  // they were, so a texture set on layer 3 also needs `layer(3)` in the flags.
  QLXRESULT SetTexture(uint32_t layer, uint32_t id) override { return set(textureIds_, layer, id); }
  // An overlay or backdrop shows the texture of the first layer.
  QLXRESULT GetLayerTexture(uint32_t* textureId) override { return GetTexture(0, textureId); }
  // Index 0 always passes the range check, so this returns `kOk` whatever the id is.
  QLXRESULT SetLayerTexture(uint32_t textureId) override { return SetTexture(0, textureId); }
  void SetLayerMaterial(uint32_t materialId) override { SetMaterialId(materialId); }
  void SetLayerItemShader(bool itemShader) override { layerItem_ = itemShader; }
  bool IsLayerItemShader() const override { return layerItem_; }
  QLXRESULT GetChannelTexture(uint32_t key, uint32_t* out) override;
  QLXRESULT SetChannelTexture(uint32_t key, uint32_t id) override;
  QLXRESULT GetTextureIntensity(uint32_t layer, float* out) override { return get(intensities_, layer, out); }
  // The value is not clamped: 2.5 is stored and read back as 2.5.
  QLXRESULT SetTextureIntensity(uint32_t layer, float value) override { return set(intensities_, layer, value); }
  QLXRESULT GetChannelIntensity(uint32_t key, float* out) override;
  QLXRESULT SetChannelIntensity(uint32_t key, float intensity) override;
  QLXRESULT GetBlendFunction(uint32_t layer, uint32_t* out) override { return get(blendFunctions_, layer, out); }
  // `kOk` means that the layer index was in range; the function value itself is not checked.
  QLXRESULT SetBlendFunction(uint32_t layer, uint32_t value) override { return set(blendFunctions_, layer, value); }
  QLXRESULT GetChannelBlendFunction(uint32_t key, uint32_t* out) override;
  QLXRESULT SetChannelBlendFunction(uint32_t key, uint32_t function) override;
  QLXRESULT GetBlendSource(uint32_t layer, uint32_t* out) override { return get(blendSources_, layer, out); }
  QLXRESULT SetBlendSource(uint32_t layer, uint32_t value) override { return set(blendSources_, layer, value); }
  QLXRESULT GetChannelBlendSource(uint32_t key, uint32_t* out) override;
  QLXRESULT SetChannelBlendSource(uint32_t key, uint32_t source) override;
  QLXRESULT GetBlendConstant(uint32_t layer, float* out) override { return get(blendConstants_, layer, out); }
  QLXRESULT SetBlendConstant(uint32_t layer, float value) override { return set(blendConstants_, layer, value); }
  QLXRESULT GetChannelBlendConstant(uint32_t key, float* out) override;
  QLXRESULT SetChannelBlendConstant(uint32_t key, float constant) override;
  QLXRESULT GetTextureMode(uint32_t layer, uint32_t* out) override { return get(textureModes_, layer, out); }
  // Not a plain `set`, because the mapper in `coordinates_` has to follow the mode. After mode 7
  // is refused, `GetTextureMode` returns 7 while the layer still maps with its earlier mapper, so
  // the stored mode alone does not tell which mapper is in use.
  QLXRESULT SetTextureMode(uint32_t layer, uint32_t mode) override;
  QLXRESULT GetChannelTextureMode(uint32_t key, uint32_t* out) override;
  QLXRESULT SetChannelTextureMode(uint32_t key, uint32_t mode) override;
  QLXRESULT GetTextureTransform(uint32_t layer, QLXMatrix4x4** out) override;
  QLXRESULT SetTextureTransform(uint32_t layer, const float* values) override;
  QLXRESULT GetChannelTextureTransform(uint32_t key, QLXMatrix4x4** out) override;
  QLXRESULT SetChannelTextureTransform(uint32_t key, const float* values) override;
  QLXRESULT GetWrapTransform(uint32_t layer, QLXMatrix4x4** out) override;
  QLXRESULT SetWrapTransform(uint32_t layer, const float* values) override;
  QLXRESULT GetChannelWrapTransform(uint32_t key, QLXMatrix4x4** out) override;
  QLXRESULT SetChannelWrapTransform(uint32_t key, const float* values) override;
  // False covers three states: no repeat, U alone and V alone. Use the getters for each axis to
  // tell them apart.
  QLXRESULT GetTextureRepeat(uint32_t layer, bool* out) override;
  QLXRESULT SetTextureRepeat(uint32_t layer, bool repeat) override;
  QLXRESULT GetTextureRepeatU(uint32_t layer, bool* out) override { return get(repeatU_, layer, out); }
  QLXRESULT SetTextureRepeatU(uint32_t layer, bool repeat) override { return set(repeatU_, layer, repeat); }
  QLXRESULT GetTextureRepeatV(uint32_t layer, bool* out) override { return get(repeatV_, layer, out); }
  QLXRESULT SetTextureRepeatV(uint32_t layer, bool repeat) override { return set(repeatV_, layer, repeat); }
  QLXRESULT GetChannelTextureRepeat(uint32_t key, bool* out) override;
  QLXRESULT SetChannelTextureRepeat(uint32_t key, bool repeat) override;
  QLXRESULT GetChannelTextureRepeatU(uint32_t key, bool* out) override;
  QLXRESULT SetChannelTextureRepeatU(uint32_t key, bool repeat) override;
  QLXRESULT GetChannelTextureRepeatV(uint32_t key, bool* out) override;
  QLXRESULT SetChannelTextureRepeatV(uint32_t key, bool repeat) override;
  bool GetUseDiffuseWithTexture() override { return flags_ & lit_flag::kDiffuseWithTexture; }
  void SetUseDiffuseWithTexture(bool use) override;
  QLXRESULT GetSceneGraph(QLXSceneGraph** out) override;
  QLXRESULT GetStoredRepeat(uint32_t layer, bool* out) override;
  QLXRESULT SetStoredRepeat(uint32_t layer, bool repeat) override;
  QLXRESULT GetStoredRepeatU(uint32_t layer, bool* out) override { return get(storedRepeatU_, layer, out); }
  // Writes the stored pair and leaves `repeatU_` untouched, so the picture does not change.
  QLXRESULT SetStoredRepeatU(uint32_t layer, bool repeat) override { return set(storedRepeatU_, layer, repeat); }
  QLXRESULT GetStoredRepeatV(uint32_t layer, bool* out) override { return get(storedRepeatV_, layer, out); }
  QLXRESULT SetStoredRepeatV(uint32_t layer, bool repeat) override { return set(storedRepeatV_, layer, repeat); }
  void SetMultiTexturing(bool on) override;
  bool GetMultiTexturing() override { return multiTexturing_; }
  QLXRESULT GetTexCoordGenMode(uint32_t unit, uint32_t* out) override { return get(coordinateSources_, unit, out); }
  // Units are checked against `kQlxTextureLayers` like layers, not against what the hardware
  // offers.
  QLXRESULT SetTexCoordGenMode(uint32_t unit, uint32_t value) override { return set(coordinateSources_, unit, value); }

  // Makes no range check of its own, unlike the accessors that return a `QLXRESULT`; pass an index
  // below `kQlxTextureLayers`.
  const QLXUVMapSettings& mapping(uint32_t layer) const { return coordinates_.mapping(layer); }

 private:
  // A programmable shader drawn after this one takes this one as its source, uncounted: it forgets it when this
  // one lets it go or goes.
  void ForgetAsSource(QLXShader* shader);
  template <class T>
  using PerLayer = std::array<T, kQlxTextureLayers>;

  // The index is tested before the pointer, so a bad layer with a null `out` gives `kOutOfRange`.
  // On either failure `*out` is not written, and a caller that ignores the result reads its own
  // old value.
  template <class T, class V>
  static QLXRESULT get(const PerLayer<T>& values, uint32_t layer, V* out) {
    // The index is unsigned, so a -1 passed by mistake arrives as 4294967295 and is refused by
    // this one test.
    if (layer >= kQlxTextureLayers) return qlx::kOutOfRange;
    if (!out) return qlx::kNullPointer;
    *out = values[layer];
    return qlx::kOk;
  }
  // `T` is deduced from both the array and the value, so the two types must match exactly: passing
  // an int for a float layer does not compile.
  template <class T>
  static QLXRESULT set(PerLayer<T>& values, uint32_t layer, T value) {
    // Also turns away the index 8 that `channelLayer` reports for a key without a layer bit.
    if (layer >= kQlxTextureLayers) return qlx::kOutOfRange;
    values[layer] = value;
    return qlx::kOk;
  }
  // The layer that a channel key names: its lowest bit among bits 16 to 23, or 8 for none; kOutOfRange for the
  // keys that name no layer of these operations.
  static QLXRESULT channelLayer(uint32_t key, uint32_t* layer);
  // The body is not in this header, so a source file that calls it must see the template's
  // definition.
  template <class Operation>
  QLXRESULT byChannel(uint32_t key, Operation operation);

  // The material and each layer texture in the palettes, visited until one fails; a missing entry counts as done.
  template <class Visit>
  QLXRESULT eachReferenced(Visit visit);
  Ref<QLXMaterialResource> material(uint32_t id);
  // `found` carries the look-up's result beside the texture, because a missing entry and a real
  // failure both leave no texture, yet only the failure may stop a draw.
  Ref<QLXTextureObject> texture(QLXPalette* palette, uint32_t layer, QLXRESULT* found);
  // Looks the layer's texture up unless it was found already.
  void detectAlpha(QLXPalette* palette, uint32_t layer, QLXTextureObject* found);
  // The alpha bits of the enabled layers as their textures are now, without drawing.
  void refreshAlphaLayers();
  bool transparentWith(QLXMaterialResource* material);

  // A draw is its own pass: the material, then each layer's texture and coordinates, then the meshes.
  struct DrawList;
  // Incomplete here, which is enough for declaring return types and reference parameters. The
  // source file must define both structs before the functions that return or read them.
  struct SentMaterial;
  // Bundles arguments of `Render` for the steps of one draw. The pointers are raw and hold no
  // count, so do not keep this past the call. The view comes first here but last in `Render`,
  // which matters when it is filled by position.
  struct SceneLights {
    QLXView* view;
    uint32_t count;
    QLXLight** lights;
  };
  static DrawList drawList(QLXShaderData* data);
  SentMaterial sendMaterial(QLXRenderLayer2* layer);
  // Binds the layer's texture and its blend and wrap; a failed look-up other than a missing entry fails the draw.
  bool bindLayer(QLXRenderLayer2* layer, QLXPalette* textures, uint32_t unit, Ref<QLXTextureObject>* image,
                 QLXRESULT* result);
  QLXRESULT mapLayer(QLXRenderLayer2* layer, uint32_t unit, QLXMaterialResource* used, const SceneLights& scene,
                     const DrawList& draws);
  // Receives the result so far and returns one, so the outcome of the texture steps can be carried
  // past the drawing.
  QLXRESULT drawMeshes(QLXRenderLayer2* layer, const SentMaterial& sent, bool bound, const DrawList& draws,
                       QLXRESULT result);
  // The signatures fix the order: `drawList` must run before `mapLayer` and `drawMeshes`, which
  // both take its result, and `sendMaterial` before `drawMeshes`, which takes what was sent.
  QLXRESULT renderOwnPass(QLXRenderLayer2* layer, const SceneLights& scene);

  uint32_t flags_ = kLitTextureDefaultFlags;
  bool layerItem_ = false;
  uint32_t alphaLayers_ = 0;
  uint32_t materialId_ = 0;
  PerLayer<uint32_t> textureIds_{};
  // No initializer here, as with the blend arrays and the drawn repeat flags, so the constructor
  // has to fill them; a slot it skipped would hold an indeterminate value.
  PerLayer<float> intensities_;
  PerLayer<uint32_t> blendFunctions_;
  PerLayer<uint32_t> blendSources_;
  PerLayer<uint32_t> textureModes_{};
  PerLayer<float> blendConstants_;
  // Has to stay in step with `textureModes_`, so change a mode through `SetTextureMode` and not by
  // writing the array.
  QLXLayerCoordinates coordinates_;
  PerLayer<bool> repeatU_;
  PerLayer<bool> repeatV_;
  PerLayer<bool> storedRepeatU_{};
  PerLayer<bool> storedRepeatV_{};
  PerLayer<uint32_t> coordinateSources_{};
  // One value for the whole shader, not a slot per layer; writing it alters no entry of
  // `textureIds_`.
  uint32_t channelTextureId_ = 0;
  float channelIntensity_ = 1.0f;
  bool multiTexturing_ = true;
  // Kept apart from `multiTexturing_`, whose starting value of true would look the same as a true
  // set by a caller.
  bool multiTexturingOverride_ = false;
};

}  // namespace ruvi
