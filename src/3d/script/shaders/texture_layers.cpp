/*
 * Reads and writes the texture settings of a lit-texture shader for scripts, which name a setting
 * by property index and a layer by a number from 1 to 8. An index is looked up first among the
 * shortcut maps and then among the layer rows, which tell the setting and whether the singular or
 * the list property was meant. Both forms end in getSetting or setSetting with a layer from 0 to
 * 7. The values live in the engine's shader, where flag bits decide whether a layer's texture
 * counts as present. Transforms can also be handed out as live values that read and write their
 * layer.
 */
#include "3d/script/shaders/texture_layers.h"

#include <array>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/palette/palette.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/values/held_transform.h"
#include "3d/script/values/transform_value.h"

namespace ruvi {
namespace {

constexpr uint32_t kLayers = 8;

// The bits of a layer's channel in the shader's flags: the layer bit and, for layers 1 to 5, its shortcut's bit.
constexpr uint32_t kLayerChannels[kLayers] = {0x10002,  0x20020,  0x40040,  0x80010,
                                              0x100080, 0x200000, 0x400000, 0x800000};

// The shortcut maps and the channels they fill.
struct Shortcut {
  // The channel serves twice: as the mask tested and set in the shader's flags, and as the name
  // under which the engine keeps the texture.
  int32_t index;
  uint32_t channel;
};
// Four of these channels are also layer channels: 22 is layer 2, 20 is layer 3, 21 is layer 4 and
// 23 is layer 5. Writing shortcut 22 therefore sets the same flag bits, 0x20020, as writing layer
// 2 of the texture list. The channel of 19 belongs to no layer.
constexpr Shortcut kShortcuts[] = {{19, 0x4}, {20, 0x40040}, {21, 0x80010}, {22, 0x20020}, {23, 0x100080}};

// A new setting needs a row in kLayerRows and a case in both getSetting and setSetting.
enum class Setting {
  Texture,
  Transform,
  WrapTransform,
  Mode,
  Repeat,
  RepeatU,
  RepeatV,
  BlendFunction,
  BlendSource,
  BlendConstant,
  CoordGen
};

// A singular property for layer 1; the list property of every layer follows it in the table.
struct LayerRow {
  // The list property is found as singular + 1, so a row owns two indexes: 7 is the transform of
  // layer 1 and 8 the list of transforms.
  int32_t singular;
  Setting setting;
  // What a read of the list answers for a layer outside 1 to 8.
  ZunResult badIndex;
};
// Singular indexes must stay at least two apart, and neither index of a row may be one of the
// shortcuts', which are looked up first. badIndex counts for reads only; a write outside 1 to 8
// answers kErrInternal whatever the row.
constexpr LayerRow kLayerRows[] = {
    {3, Setting::Texture, kErrBadParam},      {5, Setting::Mode, kErrInternal},
    {7, Setting::Transform, kErrBadParam},    {9, Setting::WrapTransform, kErrInternal},
    {11, Setting::Repeat, kErrInternal},      {13, Setting::BlendFunction, kErrInternal},
    {15, Setting::BlendSource, kErrInternal}, {17, Setting::BlendConstant, kErrInternal},
    {36, Setting::RepeatU, kErrInternal},     {38, Setting::RepeatV, kErrInternal},
    {42, Setting::CoordGen, kErrBadParam},
};

// In these four arrays a name's place is the number the engine uses, for reading and writing
// alike, so their order must not change.
constexpr std::string_view kModes[] = {"none",       "wrapPlanar",   "wrapCylindrical", "wrapSpherical",
                                       "reflection", "diffuseLight", "specularLight"};
constexpr std::string_view kBlendFunctions[] = {"replace", "add", "multiply", "blend"};
constexpr std::string_view kBlendSources[] = {"alpha", "constant"};
constexpr std::string_view kCoordGenModes[] = {"reflection", "normal"};

// The place of a symbol among names; the count of names when it is none of them.
uint32_t placeOf(std::span<const std::string_view> names, Symbol symbol) {
  // The result doubles as the "not found" sign, so callers compare it with the size before use:
  // "multiply" gives 2 among the blend functions, an unknown symbol gives 4.
  uint32_t place = 0;
  while (place < names.size() && ModuleServices::symbolFor(names[place]) != symbol) ++place;
  return place;
}

// Index 10 gives the row of 9 with list true. When no row fits, list is left as the caller set it.
const LayerRow* rowOf(int32_t index, bool& list) {
  for (const LayerRow& row : kLayerRows) {
    if (row.singular == index || row.singular + 1 == index) {
      list = row.singular + 1 == index;
      return &row;
    }
  }
  return nullptr;
}

const Shortcut* shortcutOf(int32_t index) {
  for (const Shortcut& shortcut : kShortcuts) {
    if (shortcut.index == index) return &shortcut;
  }
  return nullptr;
}

// A texture id as the script value of its texture; void for an id that names none. `strict` reports that.
ZunResult textureValue(const TextureLayerAccess& access, uint32_t id, bool strict, ScriptValue& out) {
  // Void is put in first, so the paths that return kOk without a texture already have their
  // answer.
  out = ScriptValue::makeVoid();
  QLXSceneGraph* graph = nullptr;
  Ref<QLXPalette> textures;
  // Failing to reach the graph or its palette is reported even when strict is false; strict
  // governs only the lookup of the id.
  if (const ZunResult result = MapEngineResult(access.shader.GetSceneGraph(&graph)); failed(result)) return result;
  if (!graph) return kErr3dGone;
  if (const ZunResult result = MapEngineResult(graph->GetPalette(QLXPaletteType::Textures, &textures));
      failed(result)) {
    return result;
  }
  Ref<QLXMarker> texture;
  const QLXRESULT found = textures->GetResourcePtr(id, &texture);
  // A strict read returns the engine's own error, or kErr3dNotFound if the lookup succeeded but
  // gave nothing. A lenient read turns both into void, which is how #texture and textureList
  // differ on a deleted texture.
  if (qlxFailed(found) || !texture) return strict ? (qlxFailed(found) ? MapEngineResult(found) : kErr3dNotFound) : kOk;
  return access.world.valueOf(Family3d::Textures, texture.get(), out);
}

// What a texture value written to a layer or channel asks for: clearing it, a texture of this world's palette, or
// nothing at all.
enum class TextureWrite { Clear, Set, Ignore };
// Sorts a script value into one of the three outcomes without touching the shader. The id is
// meaningful only when write comes back as Set.
ZunResult textureOf(const TextureLayerAccess& access, const ScriptValue& value, TextureWrite& write, uint32_t& id) {
  write = TextureWrite::Ignore;
  // The integer 0 clears just as VOID does; any other integer is a type mismatch.
  if (value.isVoid() || (value.isInteger() && value.integer() == 0)) return write = TextureWrite::Clear, kOk;
  if (value.isInteger()) return kErrTypeMismatch;
  // Only a module's object can be a texture. Any other value, a list of textures given as a whole, a rect or a
  // vector among them, leaves the layers as they were.
  if (!value.isObject() || access.services.utils().ValueType(value) != MmValueType::Other) return kOk;
  Ref<IZunMmXValue> object;
  if (const ZunResult result = access.services.unwrap(value, object); failed(result)) return result;
  Symbol ilk{};
  const auto wrapper = query<World3dWrapper>(*object);
  // The object must be a wrapper of this 3D layer, call itself a texture and still have an engine
  // object behind it.
  if (!wrapper || failed(object->GetIlk(ilk)) || ilk != KindSymbol(Kind3d::Texture) || !wrapper->object()) {
    return kErrTypeMismatch;
  }
  // The id is looked up in this shader's own world, because that is where the engine will resolve
  // it. A texture the world has no entry for is answered as gone.
  if (failed(access.world.entryId(Family3d::Textures, *wrapper->object(), id))) return kErr3dGone;
  write = TextureWrite::Set;
  return kOk;
}

// Changes only the bits of one channel and keeps the other flags: switching 0x20020 off in 0x30022
// leaves 0x10002.
void setBits(QLXShaderLitTexture& shader, uint32_t channel, bool on) {
  const uint32_t flags = shader.GetFlags();
  shader.SetFlags(on ? flags | channel : flags & ~channel);
}

// The layer counts from 0. The list argument says which property was asked, which matters for
// textures and blend sources, where the two forms answer differently.
ZunResult getSetting(const TextureLayerAccess& access, Setting setting, uint32_t layer, bool list, ScriptValue& out) {
  QLXShaderLitTexture& shader = access.shader;
  uint32_t number = 0;
  bool on = false;
  float fraction = 0;
  switch (setting) {
    case Setting::Texture:
      out = ScriptValue::makeVoid();
      if (!list) {
        // Without the flag the layer reads as void, even if the engine still keeps a texture id
        // for it. The singular form asks by channel, the list form by layer number.
        if (!(shader.GetFlags() & kLayerChannels[0])) return kOk;
        shader.GetChannelTexture(kLayerChannels[0], &number);
      } else {
        if (!(shader.GetFlags() & lit_flag::layer(layer))) return kOk;
        if (const ZunResult result = MapEngineResult(shader.GetTexture(layer, &number)); failed(result)) return result;
      }
      // The list argument is passed as strict, so an id that names no texture fails in the list
      // form and is void in the singular one.
      return textureValue(access, number, list, out);
    case Setting::Transform:
    case Setting::WrapTransform: {
      // A copy: changing it leaves the layer as it is.
      QLXMatrix4x4* matrix = nullptr;
      const QLXRESULT read = setting == Setting::Transform ? shader.GetTextureTransform(layer, &matrix)
                                                           : shader.GetWrapTransform(layer, &matrix);
      if (const ZunResult result = MapEngineResult(read); failed(result)) return result;
      // The engine can succeed and still give no matrix, so the pointer is checked before it is
      // read.
      if (!matrix) return kErrInternal;
      return CZun3dTransform::Make(access.services.callback(), QLXSGMatrix::fromMatrix4x4(*matrix), out);
    }
    case Setting::Mode:
      if (const ZunResult result = MapEngineResult(shader.GetTextureMode(layer, &number)); failed(result))
        return result;
      // A mode number past the end of the table reads as "reflection", the entry at place 4.
      out = ModuleServices::symbolValue(number < std::size(kModes) ? kModes[number] : kModes[4]);
      return kOk;
    case Setting::Repeat:
    case Setting::RepeatU:
    case Setting::RepeatV: {
      const QLXRESULT read = setting == Setting::Repeat    ? shader.GetTextureRepeat(layer, &on)
                             : setting == Setting::RepeatU ? shader.GetTextureRepeatU(layer, &on)
                                                           : shader.GetTextureRepeatV(layer, &on);
      if (const ZunResult result = MapEngineResult(read); failed(result)) return result;
      out = on ? 1 : 0;
      return kOk;
    }
    case Setting::BlendFunction:
      if (const ZunResult result = MapEngineResult(shader.GetBlendFunction(layer, &number)); failed(result)) {
        return result;
      }
      // Numbers from 3 upward read as "blend".
      out = ModuleServices::symbolValue(number < 3 ? kBlendFunctions[number] : kBlendFunctions[3]);
      return kOk;
    case Setting::BlendSource:
      if (const ZunResult result = MapEngineResult(shader.GetBlendSource(layer, &number)); failed(result)) {
        return result;
      }
      if (number < std::size(kBlendSources)) {
        out = ModuleServices::symbolValue(kBlendSources[number]);
      } else if (list) {
        // A list read gives void for a source number that has no name, so the list still gets an
        // element for that layer.
        out = ScriptValue::makeVoid();
      }
      return kOk;
    case Setting::BlendConstant:
      if (const ZunResult result = MapEngineResult(shader.GetBlendConstant(layer, &fraction)); failed(result)) {
        return result;
      }
      // Scripts see a percentage: 0.25 in the engine reads as 25, and setSetting multiplies by
      // 0.01 on the way back.
      out = static_cast<double>(fraction * 100.0f);
      return kOk;
    case Setting::CoordGen:
      if (const ZunResult result = MapEngineResult(shader.GetTexCoordGenMode(layer, &number)); failed(result)) {
        return result;
      }
      // Unlike the texture mode, a number without a name is an error here and not replaced by
      // another symbol.
      if (number >= std::size(kCoordGenModes)) return kErrInternal;
      out = ModuleServices::symbolValue(kCoordGenModes[number]);
      return kOk;
  }
  return kErrNoSuchProperty;
}

// Each case converts and checks the value before it calls a setter, so a value that is refused
// leaves this layer unchanged.
ZunResult setSetting(const TextureLayerAccess& access, Setting setting, uint32_t layer, bool list,
                     const ScriptValue& value) {
  QLXShaderLitTexture& shader = access.shader;
  IZunMmUtils& utils = access.services.utils();
  Symbol symbol{};
  int64_t integer = 0;
  double number = 0;
  switch (setting) {
    case Setting::Texture: {
      TextureWrite write = TextureWrite::Ignore;
      uint32_t id = 0;
      if (const ZunResult result = textureOf(access, value, write, id); failed(result)) return result;
      // A value that asks for nothing counts as a successful write, with texture and flags both
      // kept.
      if (write == TextureWrite::Ignore) return kOk;
      // The id is stored before the bits are switched on. Clearing stores no id and only drops the
      // bits, which is enough for reads to answer void.
      if (write == TextureWrite::Set)
        list ? shader.SetTexture(layer, id) : shader.SetChannelTexture(kLayerChannels[0], id);
      setBits(shader, kLayerChannels[list ? layer : 0], write == TextureWrite::Set);
      return kOk;
    }
    case Setting::Transform:
    case Setting::WrapTransform: {
      Ref<IZun3dTransformMatrix> transform;
      auto* held =
          failed(access.services.unwrap(value, transform)) ? nullptr : dynamic_cast<CZun3dTransform*>(transform.get());
      // The matrix is taken from the concrete transform class, so other values, and values that
      // cannot be unwrapped, end here as a bad parameter.
      if (!held) return kErrBadParam;
      // The setters are given a pointer into this local matrix, which lasts only until the return.
      const QLXMatrix4x4 matrix = held->matrix().toMatrix4x4();
      setting == Setting::Transform ? shader.SetTextureTransform(layer, matrix.m.data())
                                    : shader.SetWrapTransform(layer, matrix.m.data());
      return kOk;
    }
    case Setting::Mode: {
      if (const ZunResult result = utils.ValueToSymbol(value, symbol); failed(result)) return result;
      const uint32_t mode = placeOf(kModes, symbol);
      if (mode == std::size(kModes)) return kErrBadParam;
      return MapEngineResult(shader.SetTextureMode(layer, mode));
    }
    case Setting::Repeat:
    case Setting::RepeatU:
    case Setting::RepeatV: {
      if (failed(utils.ValueToInteger(value, integer))) return kErrTypeMismatch;
      // Only the low 8 bits count; the stored pair follows the pair that draws.
      const bool on = (integer & 0xff) != 0;
      if (setting == Setting::Repeat) shader.SetTextureRepeat(layer, on), shader.SetStoredRepeat(layer, on);
      if (setting == Setting::RepeatU) shader.SetTextureRepeatU(layer, on), shader.SetStoredRepeatU(layer, on);
      if (setting == Setting::RepeatV) shader.SetTextureRepeatV(layer, on), shader.SetStoredRepeatV(layer, on);
      return kOk;
    }
    case Setting::BlendFunction: {
      if (const ZunResult result = utils.ValueToSymbol(value, symbol); failed(result)) return result;
      const uint32_t function = placeOf(kBlendFunctions, symbol);
      if (function == std::size(kBlendFunctions)) return kErrBadParam;
      return MapEngineResult(shader.SetBlendFunction(layer, function));
    }
    case Setting::BlendSource: {
      if (const ZunResult result = utils.ValueToSymbol(value, symbol); failed(result)) return result;
      const uint32_t source = placeOf(kBlendSources, symbol);
      if (source == std::size(kBlendSources)) return kErrBadParam;
      return MapEngineResult(shader.SetBlendSource(layer, source));
    }
    case Setting::BlendConstant:
      if (const ZunResult read = ReadFiniteNumber(utils, value, number); failed(read))
        return read == kErrOutOfRange ? read : kErrTypeMismatch;
      // 50 is stored as 0.5. Nothing is clamped here, so 150 goes to the engine as 1.5.
      shader.SetBlendConstant(layer, static_cast<float>(number) * 0.01f);
      return kOk;
    case Setting::CoordGen: {
      if (const ZunResult result = utils.ValueToSymbol(value, symbol); failed(result)) return result;
      const uint32_t mode = placeOf(kCoordGenModes, symbol);
      // An unknown symbol is a type mismatch here, where the mode, blend function and blend source
      // answer kErrBadParam.
      if (mode == std::size(kCoordGenModes)) return kErrTypeMismatch;
      shader.SetTexCoordGenMode(layer, mode);
      return kOk;
    }
  }
  return kErrNoSuchProperty;
}

// The layer of a list property's one index, 0 to 7.
ZunResult layerOf(const TextureLayerAccess& access, const ScriptValue& index, ZunResult outside, uint32_t& layer) {
  // Takes the script's number from 1 to 8 down to 0 to 7: 1 gives 0 and 8 gives 7, while 0 and 9
  // return the caller's error for outside.
  int64_t number = 0;
  if (const ZunResult result = access.services.utils().ValueToInteger(index, number); failed(result)) return result;
  // The range is checked on the full 64 bits before the cast, so a huge number cannot wrap round
  // into a layer.
  if (number < 1 || number > kLayers) return outside;
  layer = static_cast<uint32_t>(number - 1);
  return kOk;
}

// The shader that a layer's texture or wrap transform lives in, or none once the shader is gone.
Ref<QLXShaderLitTexture> litShader(World3dWrapper& shader) {
  // alive is asked first, so a detached wrapper's object is not queried.
  return shader.alive() ? qlxQuery<QLXShaderLitTexture>(shader.object()) : nullptr;
}

// Where one transform of one layer lives: the shader's wrapper is held, so that a shader gone says so.
std::shared_ptr<const CZun3dHeldTransform::Home> layerTransformHome(World3dWrapper& shader, uint32_t layer, bool wrap) {
  // The two functions stored below, one to read the matrix and one to write it, capture this
  // reference, so the wrapper lives at least as long as a transform handed to a script.
  const Ref<World3dWrapper> held(&shader);
  return std::make_shared<const CZun3dHeldTransform::Home>(CZun3dHeldTransform::Home{
      [held, layer, wrap](QLXSGMatrix& out) -> ZunResult {
        // The shader is looked up at each read, not once at the start, so a transform kept by a
        // script answers kErr3dGone after the shader goes.
        const Ref<QLXShaderLitTexture> lit = litShader(*held);
        if (!lit) return kErr3dGone;
        QLXMatrix4x4* matrix = nullptr;
        const QLXRESULT read = wrap ? lit->GetWrapTransform(layer, &matrix) : lit->GetTextureTransform(layer, &matrix);
        if (const ZunResult result = MapEngineResult(read); failed(result)) return result;
        if (!matrix) return kErrInternal;
        out = QLXSGMatrix::fromMatrix4x4(*matrix);
        return kOk;
      },
      [held, layer, wrap](const QLXSGMatrix& changed) -> ZunResult {
        const Ref<QLXShaderLitTexture> lit = litShader(*held);
        if (!lit) return kErr3dGone;
        // The changed matrix is written back whole; the engine is not told which part of it a
        // script altered.
        const QLXMatrix4x4 matrix = changed.toMatrix4x4();
        wrap ? lit->SetWrapTransform(layer, matrix.m.data()) : lit->SetTextureTransform(layer, matrix.m.data());
        return kOk;
      }});
}

}  // namespace

// Gives a transform that changes its layer in place, where a plain read gives a copy.
// kErrNoSuchProperty means the property is no transform, and the standard shader's AccessPropRef
// then tries its other kinds of reference.
ZunResult LayerTransformReference(const TextureLayerAccess& access, World3dWrapper& shader, int32_t index,
                                  ValueSpan indexes, ScriptValue& out) {
  bool list = false;
  const LayerRow* row = rowOf(index, list);
  if (!row || (row->setting != Setting::Transform && row->setting != Setting::WrapTransform)) {
    return kErrNoSuchProperty;
  }
  // Stays 0 for the singular property, which means layer 1; indexes given with a singular are not
  // looked at.
  uint32_t layer = 0;
  if (list) {
    // Without an index, the list of copies; with more than one, nothing.
    if (indexes.empty()) return GetTextureLayerProperty(access, index, indexes, out), kOk;
    if (indexes.size() > 1) return kOk;
    if (const ZunResult result = layerOf(access, indexes[0], kErrBadParam, layer); failed(result)) return result;
  }
  // The held transform has no matrix of its own passed in, only the means to read and write the
  // layer's.
  const auto part = makeRef<CZun3dHeldTransform>(
      access.services.callback(), layerTransformHome(shader, layer, row->setting == Setting::WrapTransform));
  return part->wrap(*part, out);
}

// Must cover the same indexes as the two tables: 3 to 18 are rows, 19 to 23 shortcuts, and the
// rest the later rows. The standard shader uses this to decide whether to come here, so a new row
// outside these ranges would not be reached through getOwn or setOwn.
bool IsTextureLayerProperty(int32_t index) {
  return (index >= 3 && index <= 23) || (index >= 36 && index <= 39) || index == 42 || index == 43;
}

// True for 4, false for 3 and for the shortcuts, which have no row. rowOf has to run before list
// is read, and the order of && sees to that.
bool IsTextureListProperty(int32_t index) {
  bool list = false;
  return rowOf(index, list) && list;
}

ZunResult GetTextureLayerProperty(const TextureLayerAccess& access, int32_t index, ValueSpan indexes,
                                  ScriptValue& out) {
  if (const Shortcut* shortcut = shortcutOf(index)) {
    out = ScriptValue::makeVoid();
    uint32_t id = 0;
    // The whole channel is tested as a mask, so one set bit of it is enough to go on and ask for
    // the texture.
    if (!(access.shader.GetFlags() & shortcut->channel)) return kOk;
    access.shader.GetChannelTexture(shortcut->channel, &id);
    // Read leniently: a shortcut whose texture was deleted is void, not an error.
    return textureValue(access, id, false, out);
  }
  bool list = false;
  const LayerRow* row = rowOf(index, list);
  if (!row) return kErrNoSuchProperty;
  // A singular read ignores indexes; a singular write refuses them.
  if (!list) return getSetting(access, row->setting, 0, false, out);
  // More than one index succeeds and leaves out as the caller passed it.
  if (indexes.size() > 1) return kOk;
  if (indexes.size() == 1) {
    uint32_t layer = 0;
    if (const ZunResult result = layerOf(access, indexes[0], row->badIndex, layer); failed(result)) return result;
    return getSetting(access, row->setting, layer, true, out);
  }
  if (const ZunResult result = access.services.lists().NewList(out); failed(result)) return result;
  for (uint32_t layer = 0; layer < kLayers; ++layer) {
    ScriptValue element = ScriptValue::makeVoid();
    // One failing layer ends the whole read with its error. The error does not say which layer it
    // was, so LayerOfDeletedTexture exists to find it.
    if (const ZunResult result = getSetting(access, row->setting, layer, true, element); failed(result)) return result;
    if (const ZunResult result = access.services.lists().Append(out, element); failed(result)) return result;
  }
  return kOk;
}

// Repeats the reads of the texture list to find the first layer that fails, counted from 1, or 0
// for none. Any failure of such a read counts, so the answer makes sense only after textureList
// itself has failed, which is when getOwn calls it.
uint32_t LayerOfDeletedTexture(const TextureLayerAccess& access, ValueSpan indexes) {
  const auto deleted = [&](uint32_t layer) {
    ScriptValue texture;
    return failed(getSetting(access, Setting::Texture, layer, true, texture));
  };
  if (indexes.size() == 1) {
    uint32_t layer = 0;
    // An index that is no number or lies outside 1 to 8 gives 0, because then the index was at
    // fault and not a texture.
    return succeeded(layerOf(access, indexes[0], kErrBadParam, layer)) && deleted(layer) ? layer + 1 : 0;
  }
  // The test on indexes stands in the loop's condition, so with two or more indexes no layer is
  // tried and the answer is 0.
  for (uint32_t layer = 0; indexes.empty() && layer < kLayers; ++layer) {
    if (deleted(layer)) return layer + 1;
  }
  return 0;
}

ZunResult SetTextureLayerProperty(const TextureLayerAccess& access, int32_t index, ValueSpan indexes,
                                  const ScriptValue& value) {
  if (const Shortcut* shortcut = shortcutOf(index)) {
    if (!indexes.empty()) return kErrNoSuchProperty;
    TextureWrite write = TextureWrite::Ignore;
    uint32_t id = 0;
    if (const ZunResult result = textureOf(access, value, write, id); failed(result)) return result;
    if (write == TextureWrite::Ignore) return kOk;
    if (write == TextureWrite::Set) access.shader.SetChannelTexture(shortcut->channel, id);
    // Set switches on all the channel's bits, so for a shortcut shared with a layer, the layer's
    // bit comes on along with it.
    setBits(access.shader, shortcut->channel, write == TextureWrite::Set);
    return kOk;
  }
  bool list = false;
  const LayerRow* row = rowOf(index, list);
  if (!row) return kErrNoSuchProperty;
  if (!list) return indexes.empty() ? setSetting(access, row->setting, 0, false, value) : kErrNoSuchProperty;
  if (indexes.size() > 1) return kOk;
  if (indexes.size() == 1) {
    uint32_t layer = 0;
    if (const ZunResult result = layerOf(access, indexes[0], kErrInternal, layer); failed(result)) return result;
    return setSetting(access, row->setting, layer, true, value);
  }
  // Without an index the one value goes to each of the eight layers. The first refusal ends the
  // loop, and layers already written keep the new value.
  for (uint32_t layer = 0; layer < kLayers; ++layer) {
    if (const ZunResult result = setSetting(access, row->setting, layer, true, value); failed(result)) return result;
  }
  return kOk;
}

}  // namespace ruvi
