// The scene graph is the root object of one 3D world. It owns eleven palettes, one per kind of scene object, each
// with a default entry so that every kind has an object to fall back on, the mark counter by which clients find
// what is still reachable, the world's debug drawing flags, and the shared helpers that modifier chains draw with.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "3d/mesh/interleaved/mesh.h"
#include "3d/scene/core/services.h"
#include "3d/scene/palette/marker.h"
#include "3d/scene/palette/palette.h"

namespace ruvi {

class CQLXNode;

// Palette types, the index given to GetPalette.
enum class QLXPaletteType : uint32_t {
  LightResources = 0,
  Materials = 1,
  ModelResources = 2,
  Shaders = 3,
  Textures = 4,
  Motions = 5,
  Nodes = 6,
  Mixers = 7,
  MaterialEffects = 10,
};
inline constexpr uint32_t kPaletteTypeCount = 11;

// Debug drawing flags of a world.
namespace qlx_debug {
inline constexpr uint32_t kNodeAxes = 0x2;
inline constexpr uint32_t kLightShapes = 0x4;
inline constexpr uint32_t kLightRanges = 0x8;
inline constexpr uint32_t kLightAxes = 0x10;
inline constexpr uint32_t kModelSphere = 0x40;
inline constexpr uint32_t kModelAxes = 0x80;
inline constexpr uint32_t kNodeSpheres = 0x100;
inline constexpr uint32_t kViewAxes = 0x200;
inline constexpr uint32_t kViewFrustum = 0x400;
}  // namespace qlx_debug

class QLXSceneGraph : virtual public QLXMarker {
 public:
  virtual QLXRESULT GetPalette(uint32_t type, Ref<QLXPalette>* out) = 0;
  virtual QLXRESULT GetDebugFlags(uint32_t* out) = 0;
  virtual QLXRESULT SetDebugFlags(uint32_t flags) = 0;
  virtual uint32_t GetCurrentMark() = 0;
  virtual QLXRESULT AdvanceMark() = 0;
  // Every object that took the current mark since the mark last advanced, as the palettes hold it, so that a writer
  // visits what was marked rather than every entry. A pointer may stand for an object gone since: it is only
  // compared, never followed.
  virtual void NoteMarked(const QLXUnknown* object) = 0;
  virtual std::span<const QLXUnknown* const> MarkedNow() = 0;
  // The factory of the world's interleaved meshes; not counted, the scene graph keeps it.
  virtual QLXRESULT GetMeshFactory(QLXMeshInterleavedFactory** out) = 0;
  virtual QLXRESULT Initialize(QLXCoreServices* services) = 0;
  virtual QLXRESULT GetParticleShader(Ref<QLXUnknown>* out) = 0;
  virtual QLXRESULT GetCoreServices(Ref<QLXCoreServices>* out) = 0;
  virtual QLXRESULT GetTextureManager(Ref<QLXUnknown>* out) = 0;
  // The world's animation switch: while it is off, no motion player advances.
  virtual QLXRESULT GetSceneFlag(bool* out) = 0;
  virtual QLXRESULT SetSceneFlag(bool value) = 0;

  QLXRESULT GetPalette(QLXPaletteType type, Ref<QLXPalette>* out) {
    return GetPalette(static_cast<uint32_t>(type), out);
  }
  // The shared particle shader as one of its interfaces; 0x80000001 and null for another.
  template <class I>
  QLXRESULT GetParticleShader(Ref<I>* out) {
    if (!out) return qlx::kNullPointer;
    Ref<QLXUnknown> shader;
    const QLXRESULT result = GetParticleShader(&shader);
    if (qlxFailed(result)) return result;
    *out = qlxQuery<I>(shader);
    return *out ? qlx::kOk : qlx::kNotSupported;
  }
};

class CQLXSceneGraph final : public QLXSceneGraph {
 public:
  CQLXSceneGraph() = default;
  ~CQLXSceneGraph() override;

  QLXRESULT SetSceneGraph(QLXSceneGraph*) override { return qlx::kOk; }
  QLXRESULT Mark() override;
  QLXRESULT Marked(bool* out) override;
  uint32_t GetPriority() override { return priority_; }
  QLXRESULT SetPriority(uint32_t priority, bool recursive, bool promoteOnly) override;
  void* GetUserData() override { return userData_; }
  QLXRESULT SetUserData(void* data) override {
    userData_ = data;
    return qlx::kOk;
  }

  using QLXSceneGraph::GetPalette;
  using QLXSceneGraph::GetParticleShader;
  QLXRESULT GetPalette(uint32_t type, Ref<QLXPalette>* out) override;
  QLXRESULT GetDebugFlags(uint32_t* out) override;
  QLXRESULT SetDebugFlags(uint32_t flags) override;
  uint32_t GetCurrentMark() override { return currentMark_; }
  QLXRESULT AdvanceMark() override;
  void NoteMarked(const QLXUnknown* object) override { marked_.push_back(object); }
  std::span<const QLXUnknown* const> MarkedNow() override { return marked_; }
  QLXRESULT GetMeshFactory(QLXMeshInterleavedFactory** out) override;
  QLXRESULT Initialize(QLXCoreServices* services) override;
  QLXRESULT GetParticleShader(Ref<QLXUnknown>* out) override;
  QLXRESULT GetCoreServices(Ref<QLXCoreServices>* out) override;
  QLXRESULT GetTextureManager(Ref<QLXUnknown>* out) override;
  QLXRESULT GetSceneFlag(bool* out) override;
  QLXRESULT SetSceneFlag(bool value) override;

  // The nodes that take this graph as theirs, each told when it goes. A list through the nodes themselves, so that
  // a node joins and leaves in constant time however many there are.
  void linkNode(CQLXNode& node);
  void unlinkNode(CQLXNode& node);

 private:
  QLXRESULT makePalettes();
  QLXRESULT makeDefaults();
  QLXRESULT defaultStyle(QLXMarker* model);
  QLXRESULT setDefault(QLXPaletteType type, const char* name, QLXMarker* object);
  // Visits the marker of every object of every palette, in palette order; false from `visit` stops that palette.
  template <class Visit>
  QLXRESULT eachObject(Visit&& visit);

  uint32_t currentMark_ = 1;
  uint32_t ownMark_ = 0;
  std::vector<const QLXUnknown*> marked_;
  uint32_t priority_ = kQlxNewObjectPriority;
  void* userData_ = nullptr;
  bool initialised_ = false;
  std::array<Ref<QLXPalette>, kPaletteTypeCount> palettes_;
  uint32_t debugFlags_ = 0;
  std::unique_ptr<QLXMeshInterleavedFactory> meshFactory_ = std::make_unique<QLXMeshInterleavedFactory>();
  Ref<QLXUnknown> textureManager_;
  Ref<QLXMarker> particleShader_;
  Ref<QLXCoreServices> coreServices_;
  bool sceneFlag_ = true;
  CQLXNode* firstNode_ = nullptr;
};

}  // namespace ruvi
