/*
 * Makes a texture by finding its kind in a table of names, argument counts and maker functions,
 * creating an empty texture in the world, and letting the row's maker fill it. Makers work either
 * on the engine's texture object or on its script value, which is why both exist before a maker
 * runs. A maker that fails may leave the texture half set, since the caller then deletes it. The
 * failure words are worked out afterwards from the same kind, arguments and result, so they depend
 * on which result each maker answers for which mistake.
 */
#include "3d/script/world/texture_kinds.h"

#include <algorithm>

#include <fmt/core.h>

#include "3d/render/textures/texture_object.h"
#include "3d/script/shaders/rendered_texture.h"
#include "3d/script/shaders/texture_loading.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "interfaces/host/images.h"
#include "interfaces/kit/module_object.h"

namespace ruvi {
namespace {

// Answered before any texture is created, and recognised by the failure words ahead of every other
// case.
inline constexpr ZunResult kErrUnknownTextureKind = 0x800407da;

// The render layer's limit on a texture's side.
constexpr double kLargestSide = 4096;

using Maker = ZunResult (*)(CZun3dWorld& world, QLXTextureObject& texture, ValueSpan arguments, ScriptValue& value);

// One row of the table of kinds. Makers index their arguments without checking how many there are,
// so `fewest` has to cover each index that a maker reads unasked.
struct TextureKind {
  std::string_view name;
  size_t fewest, most;  // arguments after the kind
  Maker make;
};

// Reads a side in pixels, answering different errors for a value that is no number and for one out
// of range; `out` is written only on success.
ZunResult sideOf(const ScriptValue& value, uint32_t& out) {
  if (!value.isNumber()) return kErrIntegerExpected;
  // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
  // check comes before the conversion, which therefore sees only values from 1 to 4096.
  if (!(value.number() >= 1 && value.number() <= kLargestSide)) return kErrBadParam;
  out = WholeNumber<uint32_t>(value);
  return kOk;
}

// A render target draws into its first level only.
void setSource(QLXTextureObject& texture, uint8_t kind, uint32_t width, uint32_t height) {
  const uint32_t noMipmaps = 0;
  texture.SetAttribute(texture_key::kMipMode, 4, &noMipmaps);
  texture.SetAttribute(texture_key::kSource, 1, &kind);
  texture.SetAttribute(texture_key::kWidth, 4, &width);
  texture.SetAttribute(texture_key::kHeight, 4, &height);
}

// The texture's image starts as a new image of its size, which each rendering into it replaces.
ZunResult giveImage(CZun3dWorld& world, uint32_t width, uint32_t height, ScriptValue& value) {
  const auto images = query<IZunMmImage>(world.callback());
  const auto services = query<IZunMmXValueServices>(world.callback());
  Ref<IZunMmXValue> wrapped;
  // The image belongs to the script object behind the texture's value, not to the engine's
  // texture, so the value is unwrapped first.
  if (!images || !services || failed(services->ValueToXValue(value, wrapped))) return kErrNoInterface;
  ScriptValue image;
  if (const ZunResult result =
          images->NewImage(static_cast<int32_t>(width), static_cast<int32_t>(height), 32, 8, nullptr, image);
      failed(result)) {
    return result;
  }
  // A value of another class keeps no image, and the call still succeeds.
  if (auto* holder = dynamic_cast<RenderedTextureImage*>(wrapped.get())) holder->setRenderedImage(image);
  return kOk;
}

// A render target's side is the nearest power of two, a tie going to the larger: 96 gives 128 and 5 gives 4. Images
// loaded into other textures round their ties down instead.
uint32_t renderTargetSide(uint32_t side) {
  // `above` becomes the smallest power of two that is not below the side. For 96 it is 128, and 96
  // - 64 equals 128 - 96, so the tie keeps 128; for 5 it is 8, and 5 - 4 is less than 8 - 5, which
  // gives 4. An exact power, 1 included, has a distance of 0 above it and stays as it is.
  uint32_t above = 1;
  while (above < side) above *= 2;
  return side - above / 2 < above - side ? above / 2 : above;
}

// Both sides are read before anything is set. The target gets the rounded sides while the script's
// image keeps those asked for: 96 by 5 draws into 128 by 4 and starts with an image of 96 by 5.
ZunResult makeRenderTexture(CZun3dWorld& world, QLXTextureObject& texture, ValueSpan arguments, ScriptValue& value) {
  uint32_t width = 0, height = 0;
  if (const ZunResult result = sideOf(arguments[0], width); failed(result)) return result;
  if (const ZunResult result = sideOf(arguments[1], height); failed(result)) return result;
  setSource(texture, texture_source_kind::kRenderTarget, renderTargetSide(width), renderTargetSide(height));
  return giveImage(world, width, height, value);
}

constexpr size_t kCubeFaces = 6;

// (edge [, six faces]): each face an image object of the edge's size, loaded after the kind is set.
ZunResult makeCube(CZun3dWorld& world, QLXTextureObject& texture, uint8_t kind, ValueSpan arguments) {
  // The row of the render target lets 1 to 7 arguments through, so 2 to 6, a cube with some of its
  // faces, are turned away here.
  if (arguments.size() != 1 && arguments.size() != 1 + kCubeFaces) return kErrArguments5;
  uint32_t edge = 0;
  if (const ZunResult result = sideOf(arguments[0], edge); failed(result)) return result;
  if (kind == texture_source_kind::kCubeRenderTarget) {
    setSource(texture, kind, edge, edge);
  } else {
    texture.SetAttribute(texture_key::kSource, 1, &kind);
    texture.SetAttribute(texture_key::kWidth, 4, &edge);
    texture.SetAttribute(texture_key::kHeight, 4, &edge);
  }
  if (const ZunResult result = MapEngineResult(texture.SetAttribute(texture_key::kCubeEdge, 4, &edge));
      failed(result)) {
    return result;
  }
  // With the edge alone the loop never runs; with seven arguments, faces 0 to 5 come from
  // arguments 1 to 6. The first face refused ends it, leaving the earlier ones loaded.
  for (uint32_t face = 0; face + 1 < arguments.size(); ++face) {
    ScriptValue image;
    if (const ZunResult result = CubeFaceSource(world, arguments[face + 1], image); failed(result)) return result;
    if (const ZunResult result = LoadCubeFaceImage(world, texture, face, image, false); failed(result)) return result;
  }
  return kOk;
}

ZunResult makeCubeRenderTexture(CZun3dWorld& world, QLXTextureObject& texture, ValueSpan arguments, ScriptValue&) {
  return makeCube(world, texture, texture_source_kind::kCubeRenderTarget, arguments);
}

ZunResult makeCubeTexture(CZun3dWorld& world, QLXTextureObject& texture, ValueSpan arguments, ScriptValue&) {
  if (arguments.size() != 1 + kCubeFaces) return kErrArguments5;
  return makeCube(world, texture, texture_source_kind::kCubeMap, arguments);
}

// (image [, options]): the texture of a script image object.
ZunResult makeImageTexture(CZun3dWorld& world, QLXTextureObject& texture, ValueSpan arguments, ScriptValue&) {
  return LoadTextureImage(world, texture, arguments[0], false);
}

// (member [, options]): the texture of a cast member's image, which the texture remembers as its member.
ZunResult makeMemberTexture(CZun3dWorld& world, QLXTextureObject&, ValueSpan arguments, ScriptValue& value) {
  if (arguments[0].isVoid()) return kErrBadParam;
  const auto services = query<IZunMmXValueServices>(world.callback());
  Ref<IZunMmXValue> wrapped;
  if (!services || failed(services->ValueToXValue(value, wrapped))) return kErrNoInterface;
  return wrapped->SetProp(sym_NameStoreFind("member"), {}, arguments[0]);
}

// (file): compressed PVR data read from a file.
ZunResult makePVRTexture(CZun3dWorld& world, QLXTextureObject& texture, ValueSpan arguments, ScriptValue&) {
  if (arguments[0].isVoid()) return kErrBadParam;
  const uint8_t kind = texture_source_kind::kPvr, keep = 1;
  texture.SetAttribute(texture_key::kSource, 1, &kind);
  texture.SetAttribute(texture_key::kKeepDecompressed, 1, &keep);
  return LoadPVRFile(world, texture, arguments[0]);
}

// The failure words compare some of these names as text, so a renamed row needs the same change
// there.
constexpr TextureKind kTextureKinds[] = {
    {"renderTexture", 2, 2, makeRenderTexture},  {"cubemapRenderTexture", 1, 7, makeCubeRenderTexture},
    {"cubemapTexture", 7, 7, makeCubeTexture},   {"fromImageObject", 1, 2, makeImageTexture},
    {"fromCastMember", 1, 2, makeMemberTexture}, {"pvrTexture", 1, 1, makePVRTexture},
};

}  // namespace

ZunResult NewTextureOfKind(CZun3dWorld& world, std::string_view name, Symbol kind, ValueSpan arguments,
                           ScriptValue& out) {
  const auto* row =
      std::ranges::find_if(kTextureKinds, [&](const TextureKind& k) { return sym_NameStoreFind(k.name) == kind; });
  if (row == std::end(kTextureKinds)) return kErrUnknownTextureKind;
  // Kind and count are settled before the world is touched, so neither mistake creates a texture.
  if (arguments.size() < row->fewest || arguments.size() > row->most) return kErrArguments5;
  Ref<QLXMarker> object;
  // Returning here keeps the deletion below, which goes by name, for a texture that this call
  // created.
  if (const ZunResult result = world.create(Family3d::Textures, name, object); failed(result)) return result;
  const auto texture = qlxQuery<QLXTextureObject>(object);
  ScriptValue value;
  ZunResult result = texture ? world.valueOf(Family3d::Textures, object.get(), value) : kErrNotSupported;
  // The comma drops the deletion's own result and answers the maker's. `out` is left untouched on
  // every failure.
  if (succeeded(result)) result = row->make(world, *texture, arguments, value);
  // A texture whose kind could not be given to it goes again.
  if (failed(result)) return world.deleteByName(Family3d::Textures, name), result;
  out = value;
  return kOk;
}

std::string NewTextureFailureText(std::string_view name, Symbol kind, ValueSpan arguments, ZunResult result) {
  const std::string_view kindName = sym_GetName(kind);
  if (result == kErrUnknownTextureKind) return fmt::format("#{} is not a kind of texture", kindName);
  // What each kind makes its texture from.
  constexpr std::pair<std::string_view, std::string_view> kSources[] = {
      {"fromCastMember", "a cast member"}, {"fromImageObject", "an image object"}, {"pvrTexture", "a PVR file"}};
  // Also tells, further down, the kinds made from a source from those made from sides.
  const auto* source = std::ranges::find(kSources, kindName, &std::pair<std::string_view, std::string_view>::first);
  if (source != std::end(kSources) && !arguments.empty() && arguments[0].isVoid()) {
    return fmt::format("A texture of #{} is made from {}, and texture \"{}\" was given none", kindName, source->second,
                       name);
  }
  // Reads the results of the PVR loader, of which a bad parameter speaks of the file's sides; a
  // void argument was dealt with above.
  if (kindName == "pvrTexture" && !arguments.empty() && arguments[0].isString()) {
    if (result == kErrFileNotFound) {
      return fmt::format("The PVR file \"{}\" of texture \"{}\" was not found", arguments[0].text(), name);
    }
    if (result == kErrUnknownFormat) {
      return fmt::format("The file \"{}\" of texture \"{}\" is no PVR file, or it is damaged", arguments[0].text(),
                         name);
    }
    if (result == kErrBadParam) {
      return fmt::format(
          "The PVR file \"{}\" of texture \"{}\" has sides that are not powers of two, which its "
          "compressed data cannot have",
          arguments[0].text(), name);
    }
  }
  if (kindName == "fromCastMember" && result == kErrNoSuchMember) {
    return fmt::format(
        "A texture of #fromCastMember is made from a cast member's image, and the member given to "
        "texture \"{}\" has none",
        name);
  }
  // A cube's edge in range leaves its faces to have been refused, each a square of that side.
  uint32_t edge = 0;
  // Reads the edge again to tell two causes of one result apart: an edge of 64 passes, so the
  // faces are blamed, while 5000 fails and falls through to the words about sides.
  if (kindName.starts_with("cubemap") && result == kErrBadParam && !arguments.empty() &&
      succeeded(sideOf(arguments[0], edge))) {
    return fmt::format("The faces of texture \"{}\" are square images whose sides are its edge, {} pixels", name, edge);
  }
  if (source == std::end(kSources) && result == kErrBadParam) {
    return fmt::format("The sides of texture \"{}\" are from 1 to {} pixels", name, kLargestSide);
  }
  return {};
}

}  // namespace ruvi
