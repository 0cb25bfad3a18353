#include "3d/worldfile/blocks/shader_blocks.h"

#include <algorithm>
#include <array>
#include <typeinfo>

#include "3d/base/blocks/block_types.h"
#include "3d/render/shaders/lit_texture_shader.h"
#include "3d/render/shaders/material_resource.h"
#include "3d/render/shaders/programmable_shader.h"
#include "3d/render/shaders/stylised/inker_shader.h"
#include "3d/render/shaders/stylised/painter_shader.h"
#include "3d/render/shaders/stylised/particle_shader.h"
#include "3d/render/shaders/stylised/print_shaders.h"
#include "3d/render/textures/texture_object.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/style.h"
#include "3d/scene/modifiers/modifier.h"
#include "3d/scene/views/view_layers.h"

namespace ruvi {

namespace {

constexpr uint32_t kShaders = uint32_t(QLXPaletteType::Shaders);
constexpr uint32_t kMaterials = uint32_t(QLXPaletteType::Materials);
constexpr uint32_t kTextures = uint32_t(QLXPaletteType::Textures);
// Flag bit 0 says a material follows; bit 16 + n that texture layer n does.
constexpr uint32_t kMaterialBit = 1u << 0;
constexpr uint32_t kFirstLayoutFlags = 0x10003;
constexpr uint32_t kFirstLayerChannel = 0x10002;
// The channel of the shader's own texture slot, the opacity map, and the flag that says it holds one.
constexpr uint32_t kOpacityChannel = 0x4;
// No chain in a file is longer than this; a longer walk means the chain loops.
constexpr uint32_t kMaxChain = 4096;

// The inker's line flags.
namespace line {
inline constexpr uint8_t kAntiAlias = 1u << 0, kSilhouettes = 1u << 3, kUseOffset = 1u << 4;
inline constexpr uint8_t kBoundary = 1u << 5, kCreases = 1u << 6;
}  // namespace line

// Reads fields one after another; after the first failure nothing more is read and every later step is skipped,
// so that the failure is the block's result.
class Fields {
 public:
  explicit Fields(CQLXBitStream& in) : in_(in) {}
  uint8_t u8() { return read<uint8_t>(&CQLXBitStream::ReadU8); }
  uint32_t u32() { return read<uint32_t>(&CQLXBitStream::ReadU32); }
  float f32() { return read<float>(&CQLXBitStream::ReadF32); }
  std::string text() { return read<std::string>(&CQLXBitStream::ReadString); }
  std::array<float, 16> matrix() {
    std::array<float, 16> values{};
    for (float& value : values) value = f32();
    return values;
  }
  // Takes a setter's answer as the next step's.
  Fields& operator<<(QLXRESULT step) {
    if (ok()) result = step;
    return *this;
  }
  bool ok() const { return qlxSucceeded(result); }
  QLXRESULT result = qlx::kOk;

 private:
  template <class T>
  T read(QLXRESULT (CQLXBitStream::*reader)(T*)) {
    T value{};
    if (ok()) result = (in_.*reader)(&value);
    return value;
  }
  CQLXBitStream& in_;
};

// Writes fields one after another, stopping at the first failure.
class Writer {
 public:
  explicit Writer(CQLXBitStream& out) : out_(out) {}
  Writer& u8(uint8_t v) {
    return step([&] { return out_.WriteU8(v); });
  }
  Writer& u32(uint32_t v) {
    return step([&] { return out_.WriteU32(v); });
  }
  Writer& f32(float v) {
    return step([&] { return out_.WriteF32(v); });
  }
  Writer& text(const std::string& v) {
    return step([&] { return out_.WriteString(v); });
  }
  Writer& matrix(const QLXMatrix4x4* m) {
    if (!m) return *this << qlx::kNullPointer;
    for (const float value : m->m) f32(value);
    return *this;
  }
  Writer& operator<<(QLXRESULT step) {
    if (qlxSucceeded(result)) result = step;
    return *this;
  }
  QLXRESULT result = qlx::kOk;

 private:
  template <class Step>
  Writer& step(Step write) {
    if (qlxSucceeded(result)) result = write();
    return *this;
  }
  CQLXBitStream& out_;
};

QLXRESULT store(QLXPalette& palette, uint32_t id, QLXUnknown* object) {
  return id == 0 ? palette.SetDefaultResourcePtr(object) : palette.SetResourcePtr(id, object);
}

// The entry of the palette under the name, found or added; one that holds nothing yet is given an object of its kind
// to hold, which the block of its own kind, coming later, fills in place.
template <class Object>
QLXRESULT placeholderEntry(QLXSceneGraph& graph, uint32_t palette, const std::string& name, uint32_t* id) {
  Ref<QLXPalette> entries;
  if (const QLXRESULT found = graph.GetPalette(palette, &entries); qlxFailed(found)) return found;
  if (qlxSucceeded(entries->Find(name, id))) {
    Ref<QLXUnknown> held;
    if (entries->GetResourcePtr(*id, &held) != qlx::kPaletteEntryEmpty) return qlx::kOk;
  } else if (const QLXRESULT added = entries->Add(name, id); qlxFailed(added)) {
    return added;
  }
  const auto made = makeRef<Object>();
  made->SetSceneGraph(&graph);
  return store(*entries, *id, static_cast<QLXMarker*>(made.get()));
}

// The standard shader of the entry: the one there, or a new one stored there.
QLXRESULT standardShader(QLXSceneGraph& graph, const std::string& name, bool drawsItsOwn, Ref<QLXShaderLitTexture>* out,
                         bool* held) {
  uint32_t id = 0;
  if (const QLXRESULT found = qlxFindOrAdd(graph, kShaders, name, &id); qlxFailed(found)) return found;
  Ref<QLXPalette> shaders;
  graph.GetPalette(kShaders, &shaders);
  shaders->GetResourcePtr(id, out);
  *held = *out != nullptr;
  if (*out) return qlx::kOk;
  const auto made = makeRef<CQLXShaderLitTexture>();
  made->SetSceneGraph(&graph);
  made->SetOwnPass(drawsItsOwn);
  if (const QLXRESULT stored = store(*shaders, id, static_cast<QLXShader*>(made.get())); qlxFailed(stored)) {
    return stored;
  }
  *out = made.get();
  return qlx::kOk;
}

// The name of an entry of the world's palette.
QLXRESULT entryName(QLXCoreServices* services, uint32_t palette, uint32_t id, std::string* name) {
  Ref<QLXSceneGraph> graph;
  Ref<QLXPalette> entries;
  QLXRESULT result = services->GetSceneGraph(&graph);
  if (qlxSucceeded(result)) result = graph->GetPalette(palette, &entries);
  if (qlxSucceeded(result)) result = entries->GetName(id, name);
  return result;
}

}  // namespace

QLXRESULT CQLXShaderLoader::QueueBlock(QLXDataBlock* block) {
  if (!block) return qlx::kNullPointer;
  if (!services()) return qlx::kNotInitialised;
  uint32_t type = 0;
  const QLXRESULT read = block->GetBlockType(&type);
  Queue queue;
  switch (type) {
    case block::kLitTextureFirst:
    case block::kLitTextureSecond:
    case block::kLitTexture: queue = kStandard; break;
    case block::kInkerFirst:
    case block::kInker: queue = kInkerQueue; break;
    case block::kPainter: queue = kPainterQueue; break;
    case block::kEngraver: queue = kEngraverQueue; break;
    case block::kNewsprint: queue = kNewsprintQueue; break;
    case block::kParticleShader: queue = kParticleQueue; break;
    default: return read;
  }
  queues_[queue].emplace_back(block);
  return qlx::kOk;
}

namespace {

// The shaders that the chained blocks of a file carry for an entry, as scripts make them with a kind: not the lines
// and tones of models' modifiers, which are tagged, nor a programmable shader or another entry's standard one, which
// no block can hold.
bool carriedByBlocks(QLXShader& shader) {
  return shader.GetChainTag() == 0 && !qlxQuery<QLXShaderLitTexture>(&shader) &&
         (qlxQuery<QLXShaderInker>(&shader) || qlxQuery<QLXShaderPainter>(&shader) ||
          qlxQuery<QLXShaderEngraver>(&shader) || qlxQuery<QLXShaderNewsprint>(&shader) ||
          qlxQuery<QLXShaderParticle>(&shader));
}

// A shader after which the surfaces before it stop drawing: a model's tones, or a programmable shader, which draws
// the surface itself. A model's lines draw over the surface.
bool takesTheSurface(QLXShader& shader) {
  if (shader.GetChainTag() != 0) return !qlxQuery<QLXShaderInker>(&shader);
  return qlxQuery<QLXShaderProgrammable>(&shader) != nullptr;
}

}  // namespace

// A file read into a world that holds a shader of a name it gives brings that shader whole, its chain as the file
// gives it: the shaders of other kinds that hung after it, which the file's blocks say anew, leave the chain, and it
// draws its own surface unless a block of the file hangs one there. What no block can say comes back after the
// file's chain: the lines and tones that models' modifiers hung there (unless the file hangs the same ones), a
// programmable shader and the standard shaders that scripts linked after it.
void CQLXShaderLoader::beginEntry(QLXShaderLitTexture& base, bool held) {
  // By the entry's shader, as the palette finds names whatever their case.
  if (!begun_.insert(&base).second || !held) return;
  Renewed renewed{Ref<QLXShader>(static_cast<QLXShader*>(&base)), {}};
  Ref<QLXShader> member;
  renewed.base->GetNextShader(&member);
  for (uint32_t walked = 0; member && member != renewed.base && walked < kMaxChain; ++walked) {
    Ref<QLXShader> next;
    member->GetNextShader(&next);
    if (!carriedByBlocks(*member)) renewed.kept.push_back(member);
    member->SetNextShader(nullptr);
    member = next;
  }
  renewed.base->SetNextShader(nullptr);
  renewed.base->SetOwnPass(true);
  renewed_.push_back(std::move(renewed));
}

void CQLXShaderLoader::putBackKeptShaders() {
  for (const Renewed& renewed : renewed_) {
    for (const Ref<QLXShader>& shader : renewed.kept) {
      Ref<QLXShader> last = renewed.base;
      bool present = false;
      for (uint32_t walked = 0; walked < kMaxChain && !present; ++walked) {
        Ref<QLXShader> next;
        last->GetNextShader(&next);
        if (!next) break;
        const QLXShader& met = *next;
        const QLXShader& joined = *shader;
        present = next == shader || (shader->GetChainTag() != 0 && next->GetChainTag() == shader->GetChainTag() &&
                                     typeid(met) == typeid(joined));
        last = next;
      }
      if (present) continue;
      last->SetNextShader(shader.get());
      if (!takesTheSurface(*shader)) continue;
      for (Ref<QLXShader> member = renewed.base; member && member != shader;) {
        if (member->GetChainTag() != shader->GetChainTag()) member->SetOwnPass(false);
        Ref<QLXShader> next;
        member->GetNextShader(&next);
        member = next;
      }
    }
  }
  renewed_.clear();
}

QLXRESULT CQLXShaderLoader::Process() {
  if (!services()) return qlx::kNotInitialised;
  struct PutBack {
    CQLXShaderLoader& loader;
    ~PutBack() { loader.putBackKeptShaders(); }
  } putBack{*this};
  if (std::all_of(std::begin(queues_), std::end(queues_), [](const auto& queue) { return queue.empty(); }))
    return qlx::kOk;
  Ref<QLXSceneGraph> graph;
  if (const QLXRESULT found = services()->GetSceneGraph(&graph); qlxFailed(found)) return found;
  Ref<QLXNameConverter> names;
  services()->GetLanguageTools(&names);
  for (std::deque<Ref<QLXDataBlock>>& queue : queues_) {
    while (!queue.empty()) {
      const Ref<QLXDataBlock> block = queue.front();
      CQLXBitStream in;
      in.SetNameMap(names.get());
      in.SetDataBlock(block.get());
      queue.pop_front();
      if (const QLXRESULT decoded = decode(*block, in, *graph); qlxFailed(decoded)) return decoded;
    }
  }
  return qlx::kOk;
}

QLXRESULT CQLXShaderLoader::decode(QLXDataBlock& block, CQLXBitStream& in, QLXSceneGraph& graph) {
  uint32_t type = 0;
  block.GetBlockType(&type);
  switch (type) {
    case block::kLitTextureFirst: return decodeFirstStandard(in, graph);
    case block::kLitTextureSecond: return decodeStandard(in, graph, false);
    case block::kLitTexture: return decodeStandard(in, graph, true);
    default: return decodeChained(type, in, graph);
  }
}

QLXRESULT CQLXShaderLoader::decodeStandard(CQLXBitStream& in, QLXSceneGraph& graph, bool secondRepeat) {
  Fields f(in);
  std::string name = f.text();
  f << mapName(kShaders, &name);
  Ref<QLXShaderLitTexture> shader;
  bool held = false;
  if (f.ok()) f << standardShader(graph, name, true, &shader, &held);
  if (!f.ok()) return f.result;
  beginEntry(*shader, held);
  const uint32_t flags = f.u32();
  if (f.ok()) shader->SetFlags(flags);
  const uint32_t layerMask = f.u32();
  if (f.ok()) shader->SetAlphaLayers(layerMask);
  if (f.ok() && (flags & kMaterialBit)) {
    std::string material = f.text();
    f << mapName(kMaterials, &material);
    uint32_t id = 0;
    if (f.ok()) f << placeholderEntry<CQLXMaterialResource>(graph, kMaterials, material, &id);
    if (f.ok()) shader->SetMaterialId(id);
  }
  for (uint32_t layer = 0; layer < kQlxTextureLayers && f.ok(); ++layer) {
    if (!(flags & lit_flag::layer(layer))) continue;
    std::string texture = f.text();
    f << mapName(kTextures, &texture);
    uint32_t id = 0;
    if (f.ok()) f << qlxFindOrAdd(graph, kTextures, texture, &id);
    if (f.ok()) f << shader->SetTexture(layer, id);
    const float intensity = f.f32();
    if (f.ok()) f << shader->SetTextureIntensity(layer, intensity);
    const uint8_t blendFunction = f.u8();
    if (f.ok()) f << shader->SetBlendFunction(layer, blendFunction);
    const uint8_t blendSource = f.u8();
    if (f.ok()) f << shader->SetBlendSource(layer, blendSource);
    const float blendConstant = f.f32();
    if (f.ok()) f << shader->SetBlendConstant(layer, blendConstant);
    const uint8_t mode = f.u8();
    if (f.ok()) f << shader->SetTextureMode(layer, mode);
    const std::array<float, 16> textureTransform = f.matrix();
    if (f.ok()) f << shader->SetTextureTransform(layer, textureTransform.data());
    const std::array<float, 16> wrapTransform = f.matrix();
    if (f.ok()) f << shader->SetWrapTransform(layer, wrapTransform.data());
    const uint8_t repeat = f.u8();
    if (f.ok()) f << shader->SetTextureRepeat(layer, repeat != 0);
    if (secondRepeat) {
      const uint8_t stored = f.u8();
      if (f.ok()) f << shader->SetStoredRepeat(layer, stored != 0);
    }
  }
  return f.result;
}

QLXRESULT CQLXShaderLoader::decodeFirstStandard(CQLXBitStream& in, QLXSceneGraph& graph) {
  Fields f(in);
  std::string name = f.text();
  f << mapName(kShaders, &name);
  if (!f.ok()) return f.result;
  Ref<QLXPalette> shaders;
  if (const QLXRESULT found = graph.GetPalette(kShaders, &shaders); qlxFailed(found)) return found;
  uint32_t id = 0;
  Ref<QLXShaderLitTexture> shader;
  if (qlxSucceeded(shaders->Find(name, &id))) {
    // An entry of that name must hold a standard shader, unless it holds nothing yet: the node blocks, read before
    // the shaders, add the name of every model's shader without an object, and the block fills that entry.
    QLXRESULT held = shaders->GetResourcePtr(id, &shader);
    bool existed = qlxSucceeded(held) && shader;
    if (held == qlx::kPaletteEntryEmpty) held = standardShader(graph, name, true, &shader, &existed);
    if (qlxFailed(held)) return held;
    beginEntry(*shader, existed);
  } else {
    const auto made = makeRef<CQLXShaderLitTexture>();
    made->SetSceneGraph(&graph);
    if (const QLXRESULT added = shaders->Add(name, &id); qlxFailed(added)) return added;
    if (const QLXRESULT stored = store(*shaders, id, static_cast<QLXShader*>(made.get())); qlxFailed(stored)) {
      return stored;
    }
    shader = made.get();
    beginEntry(*shader, false);
  }
  const uint32_t flags = f.u32();
  if (f.ok()) shader->SetFlags(flags & kFirstLayoutFlags);
  if (f.ok() && (flags & kMaterialBit)) {
    std::string material = f.text();
    f << mapName(kMaterials, &material);
    uint32_t materialId = 0;
    if (f.ok()) f << placeholderEntry<CQLXMaterialResource>(graph, kMaterials, material, &materialId);
    if (f.ok()) shader->SetMaterialId(materialId);
  }
  if (f.ok() && (flags & (1u << 1 | lit_flag::layer(0)))) {
    std::string texture = f.text();
    f << mapName(kTextures, &texture);
    uint32_t textureId = 0;
    if (f.ok()) f << placeholderEntry<CQLXTextureObject>(graph, kTextures, texture, &textureId);
    if (f.ok()) f << shader->SetChannelTexture(kFirstLayerChannel, textureId);
    const float intensity = f.f32();
    if (f.ok()) f << shader->SetChannelIntensity(kFirstLayerChannel, intensity);
  }
  return f.result;
}

QLXRESULT CQLXShaderLoader::decodeChained(uint32_t type, CQLXBitStream& in, QLXSceneGraph& graph) {
  Fields f(in);
  std::string name = f.text();
  f << mapName(kShaders, &name);
  const uint32_t position = f.u32();
  Ref<QLXShaderLitTexture> base;
  bool held = false;
  if (f.ok()) f << standardShader(graph, name, false, &base, &held);
  if (!f.ok()) return f.result;
  beginEntry(*base, held);

  Ref<QLXShader> added;
  switch (type) {
    case block::kInkerFirst:
    case block::kInker: added = makeRef<CQLXShaderInker>().get(); break;
    case block::kPainter: added = makeRef<CQLXShaderPainter>().get(); break;
    case block::kEngraver: added = makeRef<CQLXShaderEngraver>().get(); break;
    case block::kNewsprint: added = makeRef<CQLXShaderNewsprint>().get(); break;
    case block::kParticleShader: added = makeRef<CQLXShaderParticle>().get(); break;
    default: return qlx::kNotSupported;
  }
  added->SetSceneGraph(&graph);

  // The new shader goes before the first of a later place, or takes the place of the one at its own. The shader it
  // follows stops drawing its surface, unless the new one is the lines of a model's inker, drawn over that surface.
  Ref<QLXShader> current(static_cast<QLXShader*>(base.get()));
  for (uint32_t walked = 0;; ++walked) {
    if (walked == kMaxChain) return qlx::kBadFileData;
    Ref<QLXShader> next;
    current->GetNextShader(&next);
    int32_t place = 0;
    if (next) next->GetChainOrder(&place);
    if (!next || int64_t{position} <= int64_t{place}) {
      Ref<QLXShader> after = next;
      if (next && int64_t{position} == int64_t{place}) next->GetNextShader(&after);
      added->SetNextShader(after.get());
      current->SetNextShader(added.get());
      break;
    }
    current = next;
  }
  added->SetChainOrder(static_cast<int32_t>(position));
  const uint32_t tag = f.u32();
  if (f.ok()) added->SetChainTag(static_cast<int32_t>(tag));
  if (!f.ok() || tag == 0 || !qlxQuery<QLXShaderInker>(added)) current->SetOwnPass(false);

  if (const auto engraver = qlxQuery<QLXShaderEngraver>(added)) {
    const float brightness = f.f32();
    if (f.ok()) f << engraver->SetBrightness(brightness);
    const float density = f.f32();
    if (f.ok()) f << engraver->SetDensity(density);
    const float rotation = f.f32();
    if (f.ok()) f << engraver->SetRotation(rotation);
  } else if (const auto newsprint = qlxQuery<QLXShaderNewsprint>(added)) {
    const float brightness = f.f32();
    if (f.ok()) f << newsprint->SetBrightness(brightness);
    const float density = f.f32();
    if (f.ok()) f << newsprint->SetDensity(density);
  } else if (const auto painter = qlxQuery<QLXShaderPainter>(added)) {
    const uint32_t steps = f.u32();
    if (f.ok()) f << painter->SetColorSteps(steps);
    const float shadow = f.f32();
    if (f.ok()) f << painter->SetShadowStrength(shadow);
    const float highlight = f.f32();
    if (f.ok()) f << painter->SetHighlightStrength(highlight);
    const uint32_t style = f.u32();
    if (f.ok()) f << painter->SetStyle(style);
    const uint32_t shadowShare = f.u32();
    if (f.ok()) f << painter->SetShadowPercentage(shadowShare);
    const uint32_t highlightShare = f.u32();
    if (f.ok()) f << painter->SetHighlightPercentage(highlightShare);
  } else if (const auto inker = qlxQuery<QLXShaderInker>(added)) {
    const uint8_t flags = f.u8();
    if (f.ok()) {
      inker->SetAntiAlias(flags & line::kAntiAlias);
      inker->SetCreases(flags & line::kCreases);
      inker->SetBoundary(flags & line::kBoundary);
      inker->SetUseLineOffset(flags & line::kUseOffset);
      if (type == block::kInker) inker->SetSilhouettes(flags & line::kSilhouettes);
    }
    const float offset = f.f32();
    if (f.ok()) f << inker->SetLineOffset(offset);
    const float offsetValue = f.f32();
    if (f.ok()) f << inker->SetOffsetValue(offsetValue);
    const float size = f.f32();
    if (f.ok()) f << inker->SetLineSize(size);
    std::array<float, 4> colour{};
    for (float& channel : colour) channel = f.f32();
    if (f.ok()) f << inker->SetLineColor(&colour);
  }
  return f.result;
}

QLXRESULT CQLXWriterShader::Encode(QLXUnknown* object, const std::string& name) {
  const Ref<QLXShader> first = qlxQuery<QLXShader>(object);
  if (!first) return qlx::kNullPointer;
  if (!services()) return qlx::kNotInitialised;
  // An overlay's or backdrop's shader is left out with its item, unless a script gave it to a model too.
  if (const auto layered = qlxQuery<QLXLayerShader>(first); layered && layered->IsLayerItemShader()) {
    Ref<QLXSceneGraph> graph;
    Ref<QLXPalette> shaders;
    uint32_t id = 0;
    if (qlxFailed(services()->GetSceneGraph(&graph)) || !graph || qlxFailed(graph->GetPalette(kShaders, &shaders)) ||
        qlxFailed(shaders->Find(name, &id)) || !wornByAModel(*graph, id)) {
      return qlx::kOk;
    }
  }
  Ref<QLXShader> current = first;
  // A shader that no block can carry is left out, and the chain closes up behind it: the shaders after it keep
  // their order and take its place.
  uint32_t position = 0;
  for (uint32_t walked = 0; current && walked < kMaxChain; ++walked) {
    const bool standard = qlxQuery<QLXShaderLitTexture>(current) != nullptr;
    // A standard shader's block fills the entry's own shader, so only the entry's may be written: one further down
    // the chain, as a script links another entry's shader there, would take the place of the entry's settings. It
    // is left out like a shader of no block, and named when it draws a surface of its own.
    if (standard && walked > 0) {
      if (current->GetOwnPass()) leftOut_.push_back(describeFollowingStandard(*current, name));
    } else if (const QLXRESULT written =
                   standard ? encodeStandard(*current, name) : encodeChained(*current, name, position);
               written == qlx::kNotSupported) {
      leftOut_.push_back(describeLeftOut(*current, name));
    } else if (qlxFailed(written)) {
      return written;
    } else {
      // The reader turns off the surface of the shader that the first chained block follows, unless that block is
      // the lines of a model's inker: no field of the standard block says that it drew one.
      if (!standard && position == 1 && first->GetOwnPass() &&
          (current->GetChainTag() == 0 || !qlxQuery<QLXShaderInker>(current))) {
        leftOut_.push_back("the surface of shader \"" + name + "\" below its next shader");
      }
      ++position;
    }
    Ref<QLXShader> next;
    current->GetNextShader(&next);
    current = next;
  }
  return qlx::kOk;
}

std::string CQLXWriterShader::describeFollowingStandard(QLXShader& shader, const std::string& entry) {
  Ref<QLXSceneGraph> graph;
  Ref<QLXPalette> shaders;
  std::string own;
  if (qlxSucceeded(services()->GetSceneGraph(&graph)) && qlxSucceeded(graph->GetPalette(kShaders, &shaders))) {
    uint32_t id = 0;
    for (QLXRESULT step = shaders->First(&id); !qlxFailed(step) && step != qlx::kPaletteEnd;
         step = shaders->Next(&id)) {
      Ref<QLXShader> held;
      if (qlxSucceeded(shaders->GetResourcePtr(id, &held)) && held.get() == &shader) {
        shaders->GetName(id, &own);
        break;
      }
    }
  }
  return own.empty() ? "a standard shader in the chain of shader \"" + entry + "\""
                     : "the standard shader \"" + own + "\" in the chain of shader \"" + entry + "\"";
}

std::string CQLXWriterShader::describeLeftOut(QLXShader& shader, const std::string& entry) {
  std::string kind = "programmable";
  Ref<QLXSceneGraph> graph;
  Ref<QLXPalette> effects;
  const Ref<QLXShaderProgrammable> programmable = qlxQuery<QLXShaderProgrammable>(&shader);
  std::string effect;
  if (programmable && qlxSucceeded(services()->GetSceneGraph(&graph)) &&
      qlxSucceeded(graph->GetPalette(uint32_t(QLXPaletteType::MaterialEffects), &effects)) &&
      qlxSucceeded(effects->GetName(programmable->GetMaterialEffectId(), &effect)) && !effect.empty()) {
    // The world names each kind's effect after the kind, behind an underscore.
    kind = effect.front() == '_' ? effect.substr(1) : effect;
  }
  return "the " + kind + " shader of shader \"" + entry + "\"";
}

namespace {

// What a script can set on a layer, as the shader holds it.
struct LayerSettings {
  uint32_t blendFunction = 0, blendSource = 0, mode = 0, coordinates = 0;
  float blendConstant = 0, intensity = 0;
  QLXMatrix4x4 textureTransform, wrapTransform;
  std::array<bool, 4> repeats{};
};

LayerSettings layerSettings(QLXShaderLitTexture& shader, uint32_t layer) {
  LayerSettings out;
  QLXMatrix4x4 *textureTransform = nullptr, *wrapTransform = nullptr;
  shader.GetBlendFunction(layer, &out.blendFunction);
  shader.GetBlendSource(layer, &out.blendSource);
  shader.GetTextureMode(layer, &out.mode);
  shader.GetTexCoordGenMode(layer, &out.coordinates);
  shader.GetBlendConstant(layer, &out.blendConstant);
  shader.GetTextureIntensity(layer, &out.intensity);
  if (qlxSucceeded(shader.GetTextureTransform(layer, &textureTransform)) && textureTransform) {
    out.textureTransform = *textureTransform;
  }
  if (qlxSucceeded(shader.GetWrapTransform(layer, &wrapTransform)) && wrapTransform) out.wrapTransform = *wrapTransform;
  shader.GetTextureRepeatU(layer, &out.repeats[0]);
  shader.GetTextureRepeatV(layer, &out.repeats[1]);
  shader.GetStoredRepeatU(layer, &out.repeats[2]);
  shader.GetStoredRepeatV(layer, &out.repeats[3]);
  return out;
}

// The settings in the words that scripts set them by.
constexpr struct {
  const char* name;
  bool (*same)(const LayerSettings&, const LayerSettings&);
} kLayerSettings[] = {
    {"blendFunction",
     [](const LayerSettings& a, const LayerSettings& b) { return a.blendFunction == b.blendFunction; }},
    {"blendSource", [](const LayerSettings& a, const LayerSettings& b) { return a.blendSource == b.blendSource; }},
    {"blendConstant",
     [](const LayerSettings& a, const LayerSettings& b) { return a.blendConstant == b.blendConstant; }},
    {"textureMode", [](const LayerSettings& a, const LayerSettings& b) { return a.mode == b.mode; }},
    {"textureCoordGenMode",
     [](const LayerSettings& a, const LayerSettings& b) { return a.coordinates == b.coordinates; }},
    {"textureTransform",
     [](const LayerSettings& a, const LayerSettings& b) { return a.textureTransform == b.textureTransform; }},
    {"wrapTransform",
     [](const LayerSettings& a, const LayerSettings& b) { return a.wrapTransform == b.wrapTransform; }},
    {"textureRepeat", [](const LayerSettings& a, const LayerSettings& b) { return a.repeats == b.repeats; }},
    {"intensity", [](const LayerSettings& a, const LayerSettings& b) { return a.intensity == b.intensity; }},
};

}  // namespace

// A layer that holds no texture has no record, and comes back as a new shader's layer: the settings that differ from
// those are named.
void CQLXWriterShader::noteUnusedLayer(QLXShaderLitTexture& shader, QLXShaderLitTexture& fresh, uint32_t layer,
                                       const std::string& name) {
  const LayerSettings own = layerSettings(shader, layer), other = layerSettings(fresh, layer);
  std::string settings;
  for (const auto& row : kLayerSettings) {
    if (!row.same(own, other)) settings += (settings.empty() ? "the " : ", ") + std::string(row.name);
  }
  if (settings.empty()) return;
  leftOut_.push_back(settings + " of layer " + std::to_string(layer + 1) + " of shader \"" + name +
                     "\", which holds no texture (a new shader's come back)");
}

QLXRESULT CQLXWriterShader::encodeStandard(QLXShader& shader, const std::string& name) {
  const Ref<QLXShaderLitTexture> lit = qlxQuery<QLXShaderLitTexture>(&shader);
  CQLXBitStream out;
  Writer w(out);
  const uint32_t flags = lit->GetFlags();
  w.text(name).u32(flags).u32(lit->GetAlphaLayers());
  if (flags & kMaterialBit) {
    std::string material;
    w << entryName(services(), kMaterials, lit->GetMaterialId(), &material);
    w.text(material);
  }
  const Ref<CQLXShaderLitTexture> fresh = makeRef<CQLXShaderLitTexture>();
  for (uint32_t layer = 0; layer < kQlxTextureLayers; ++layer) {
    if (!(flags & lit_flag::layer(layer))) {
      noteUnusedLayer(*lit, *fresh, layer, name);
      continue;
    }
    uint32_t textureId = 0, blendFunction = 0, blendSource = 0, mode = 0;
    float intensity = 0, blendConstant = 0;
    QLXMatrix4x4 *textureTransform = nullptr, *wrapTransform = nullptr;
    bool repeat = false, stored = false;
    std::string texture;
    w << lit->GetTexture(layer, &textureId);
    w << entryName(services(), kTextures, textureId, &texture);
    w << lit->GetTextureIntensity(layer, &intensity) << lit->GetBlendFunction(layer, &blendFunction)
      << lit->GetBlendSource(layer, &blendSource) << lit->GetBlendConstant(layer, &blendConstant)
      << lit->GetTextureMode(layer, &mode) << lit->GetTextureTransform(layer, &textureTransform)
      << lit->GetWrapTransform(layer, &wrapTransform) << lit->GetTextureRepeat(layer, &repeat)
      << lit->GetStoredRepeat(layer, &stored);
    w.text(texture).f32(intensity).u8(uint8_t(blendFunction)).u8(uint8_t(blendSource)).f32(blendConstant);
    w.u8(uint8_t(mode)).matrix(textureTransform).matrix(wrapTransform).u8(repeat ? 1 : 0).u8(stored ? 1 : 0);
    // A layer record holds one repeat flag for both directions and no way of making texture coordinates.
    const std::string layerOf = " of layer " + std::to_string(layer + 1) + " of shader \"" + name + "\"";
    bool repeatU = false, repeatV = false;
    uint32_t coordinates = 0;
    if (qlxSucceeded(lit->GetTextureRepeatU(layer, &repeatU)) &&
        qlxSucceeded(lit->GetTextureRepeatV(layer, &repeatV)) && repeatU != repeatV) {
      leftOut_.push_back(std::string("the textureRepeatU ") + (repeatU ? "1" : "0") + " and textureRepeatV " +
                         (repeatV ? "1" : "0") + layerOf + " (both come back 0)");
    }
    if (qlxSucceeded(lit->GetTexCoordGenMode(layer, &coordinates)) && coordinates != 0) {
      leftOut_.push_back("the textureCoordGenMode #normal" + layerOf + " (it comes back #reflection)");
    }
  }
  // Nor has it a field that names the opacity map's texture: the flag alone comes back, with the default texture.
  uint32_t opacity = 0;
  if (qlxSucceeded(w.result) && (flags & kOpacityChannel) &&
      qlxSucceeded(lit->GetChannelTexture(kOpacityChannel, &opacity)) && opacity != 0) {
    std::string texture;
    entryName(services(), kTextures, opacity, &texture);
    leftOut_.push_back("the opacityMap texture \"" + texture + "\" of shader \"" + name +
                       "\" (the world's default texture comes back)");
  }
  // The block has no field for sorting faces or for multitexturing: a shader comes back with neither changed.
  if (qlxSucceeded(w.result) && lit->GetAlphaSort()) {
    leftOut_.push_back("the alphaSort 1 of shader \"" + name + "\" (it comes back 0)");
  }
  if (qlxSucceeded(w.result) && !lit->GetMultiTexturing()) {
    leftOut_.push_back("the multiTexturing 0 of shader \"" + name + "\" (it comes back 1)");
  }
  return qlxFailed(w.result) ? w.result : finish(out, block::kLitTexture, 0);
}

QLXRESULT CQLXWriterShader::encodeChained(QLXShader& shader, const std::string& name, uint32_t position) {
  CQLXBitStream out;
  Writer w(out);
  w.text(name).u32(position).u32(static_cast<uint32_t>(shader.GetChainTag()));
  uint32_t type = 0;
  if (const auto inker = qlxQuery<QLXShaderInker>(&shader)) {
    type = block::kInker;
    bool antiAlias = false, creases = false, boundary = false, useOffset = false, silhouettes = false;
    float offset = 0, offsetValue = 0, size = 0;
    std::array<float, 4> colour{};
    w << inker->GetAntiAlias(&antiAlias) << inker->GetCreases(&creases) << inker->GetBoundary(&boundary)
      << inker->GetUseLineOffset(&useOffset) << inker->GetSilhouettes(&silhouettes) << inker->GetLineOffset(&offset)
      << inker->GetOffsetValue(&offsetValue) << inker->GetLineSize(&size) << inker->GetLineColor(&colour);
    w.u8(uint8_t((antiAlias ? line::kAntiAlias : 0) | (creases ? line::kCreases : 0) |
                 (boundary ? line::kBoundary : 0) | (useOffset ? line::kUseOffset : 0) |
                 (silhouettes ? line::kSilhouettes : 0)));
    w.f32(offset).f32(offsetValue).f32(size);
    for (const float channel : colour) w.f32(channel);
  } else if (const auto painter = qlxQuery<QLXShaderPainter>(&shader)) {
    type = block::kPainter;
    uint32_t steps = 0, style = 0, shadowShare = 0, highlightShare = 0;
    float shadow = 0, highlight = 0;
    w << painter->GetColorSteps(&steps) << painter->GetShadowStrength(&shadow)
      << painter->GetHighlightStrength(&highlight) << painter->GetStyle(&style)
      << painter->GetShadowPercentage(&shadowShare) << painter->GetHighlightPercentage(&highlightShare);
    w.u32(steps).f32(shadow).f32(highlight).u32(style).u32(shadowShare).u32(highlightShare);
  } else if (const auto engraver = qlxQuery<QLXShaderEngraver>(&shader)) {
    type = block::kEngraver;
    float brightness = 0, density = 0, rotation = 0;
    w << engraver->GetBrightness(&brightness) << engraver->GetDensity(&density) << engraver->GetFullRotation(&rotation);
    w.f32(brightness).f32(density).f32(rotation);
  } else if (const auto newsprint = qlxQuery<QLXShaderNewsprint>(&shader)) {
    type = block::kNewsprint;
    float brightness = 0, density = 0;
    w << newsprint->GetBrightness(&brightness) << newsprint->GetDensity(&density);
    w.f32(brightness).f32(density);
  } else if (qlxQuery<QLXShaderParticle>(&shader)) {
    type = block::kParticleShader;
  } else {
    return qlx::kNotSupported;
  }
  return qlxFailed(w.result) ? w.result : finish(out, type, 0);
}

}  // namespace ruvi
