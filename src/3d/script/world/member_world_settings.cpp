// What the member's settings change in its world: the cameras' background and the default camera's place, the
// lights that its colours make, the first shader's colours and texture, and every model's players.
#include <algorithm>
#include <array>
#include <vector>

#include "3d/animation/skeleton/skeleton_param.h"
#include "3d/base/sg_matrix.h"
#include "3d/scene/lights/light.h"
#include "3d/scene/lights/light_resource.h"
#include "3d/scene/models/model.h"
#include "3d/scene/nodes/node.h"
#include "3d/scene/views/view.h"
#include "3d/script/modifiers/attachment.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/member_reference.h"
#include "3d/script/support/results.h"
#include "3d/script/world/member_properties.h"
#include "3d/script/world/member_property_rows.h"
#include "3d/script/world/texture_kinds.h"
#include "graphics/color/color_record.h"
#include "interfaces/host/player.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/host/values.h"

namespace ruvi {
namespace {

using namespace member_row;

// The turn of the directional light from the first camera, by preset: degrees about x, then about y.
constexpr std::array<std::array<float, 2>, 10> kPresetAngles = {{
    {0, 0},
    {-45, -45},
    {-45, 0},
    {-45, 45},
    {0, -45},
    {0, 0},
    {0, 45},
    {45, -45},
    {45, 0},
    {45, 45},
}};
constexpr float kRadians = 0.017453292f;

}  // namespace

ZunResult CZun3dMemberProperties::apply(size_t row) {
  CZun3dWorld* world = world_ ? world_() : nullptr;
  if (row == kPreload) {
    // A member that is not linked has nothing to preload but always has its world.
    if (!std::get<int64_t>(set_->stored(kPreload)) && !linked()) return set_->setStoredWord(kPreload, 1);
    return kOk;
  }
  if (row == kRegPoint || row == kDefaultRect) return applyRect(row);
  if (!world) return kOk;
  const auto colors = query<IZunMmColor>(callback_);
  const auto vectors = query<IZunMmVectorServices>(callback_);
  const auto colorOf = [&](size_t from, std::array<float, 3>& out) {
    ColorRecord color;
    const auto* held = std::get_if<ScriptValue>(&set_->stored(from));
    if (!colors || !held || failed(colors->ValueToColor(*held, color))) return false;
    out = ColorToFloats(callback_, color);
    return true;
  };
  const auto vectorOf = [&](size_t from, MmVector& out) {
    const auto* held = std::get_if<ScriptValue>(&set_->stored(from));
    return vectors && held && !failed(vectors->ValueToVector(*held, out));
  };
  switch (row) {
    case kBgColor: {
      std::array<float, 3> rgb;
      if (!colorOf(kBgColor, rgb)) return kOk;
      const float clear[4] = {rgb[0], rgb[1], rgb[2], 0};
      for (int32_t at = 0;; ++at) {
        Ref<QLXMarker> camera;
        if (failed(world->byIndex(Family3d::Cameras, at, camera))) break;
        if (const auto view = qlxQuery<QLXView>(camera)) view->SetClearValue(clearvalue::kColor, clear);
      }
      return kOk;
    }
    case kAmbientColor: {
      std::array<float, 3> rgb;
      if (!colorOf(kAmbientColor, rgb)) return kOk;
      Ref<QLXMarker> light;
      if (failed(world->byName(Family3d::Lights, kAmbientLightName, light))) {
        if (const ZunResult result = world->newLight(kAmbientLightName, ConstantSymbol(constant3d::kAmbient), light);
            failed(result)) {
          return result;
        }
        if (const Ref<QLXNode> root = world->worldGroup()) qlxQuery<QLXNode>(light)->SetParent(root.get());
      }
      Ref<QLXLightResource> resource;
      if (const auto node = qlxQuery<QLXLight>(light); node && !qlxFailed(node->GetLightResource(&resource))) {
        resource->SetColor(rgb[0], rgb[1], rgb[2]);
      }
      return kOk;
    }
    case kCameraPosition:
    case kCameraRotation: {
      // Each moves or turns the camera where it stands now, which a script may have changed through its transform:
      // the position keeps the camera's rotation and scale, the rotation its position and scale.
      MmVector vector;
      Ref<QLXMarker> camera;
      if (!vectorOf(row, vector) || failed(world->byName(Family3d::Cameras, kDefaultViewName, camera))) return kOk;
      const auto node = qlxQuery<QLXNode>(camera);
      QLXSGMatrix placement;
      if (const ZunResult result = MapEngineResult(node->GetLocalMatrix(&placement)); failed(result)) return result;
      if (row == kCameraPosition) {
        placement.setTranslation(vector[0], vector[1], vector[2]);
      } else {
        placement.setEulerAngles(vector[0] * kRadians, vector[1] * kRadians, vector[2] * kRadians);
      }
      if (const ZunResult result = MapEngineResult(node->SetLocalMatrix(&placement)); failed(result)) return result;
      return applyDirectional();
    }
    case kDirectionalPreset:
    case kDirectionalColor: return applyDirectional();
    case kAnimationEnabled: return world->enableAnimation(std::get<int64_t>(set_->stored(kAnimationEnabled)) != 0);
    case kLoop:
      if (!std::get<int64_t>(set_->stored(kAnimationEnabled))) return kOk;
      return applyToPlayers("loop", std::get<int64_t>(set_->stored(kLoop)));
    case kDiffuseColor:
    case kSpecularColor:
      return setOnFirstShader(row == kDiffuseColor ? "diffuse" : "specular", std::get<ScriptValue>(set_->stored(row)));
    case kTextureType: return applyTextureType();
    case kTextureMember:
      return std::get<int64_t>(set_->stored(kTextureType)) == kTextureTypeMember ? applyTextureType() : kOk;
    default: return kOk;
  }
}

// The default rectangle keeps its corner at the origin; the registration point places it about the sprite's loc.
ZunResult CZun3dMemberProperties::applyRect(size_t row) {
  if (row == kDefaultRect) {
    auto rect = std::get<GfxRect>(set_->stored(kDefaultRect));
    if (rect.left != 0 || rect.top != 0) {
      rect.left = rect.top = 0;
      const auto values = query<IZunMmUtils>(callback_);
      // Setting it again comes back here with the corner at the origin.
      return values ? set_->set(kDefaultRect, values->RectToValue(rect)) : kErrNoInterface;
    }
  }
  if (links_.rectChanged) links_.rectChanged(row == kRegPoint);
  return kOk;
}

// The world's first shader, by its script value, takes a property as a script would set it.
ZunResult CZun3dMemberProperties::setOnFirstShader(std::string_view property, const ScriptValue& value) {
  CZun3dWorld* world = world_ ? world_() : nullptr;
  Ref<QLXMarker> shader;
  if (!world || failed(world->byIndex(Family3d::Shaders, 0, shader))) return kOk;
  ScriptValue wrapped;
  if (const ZunResult result = world->valueOf(Family3d::Shaders, shader.get(), wrapped); failed(result)) return result;
  const auto services = query<IZunMmXValueServices>(callback_);
  Ref<IZunMmXValue> object;
  if (!services || failed(services->ValueToXValue(wrapped, object))) return kErrNoInterface;
  return object->SetProp(sym_NameStoreFind(property), {}, value);
}

// #none takes the first shader's texture away and #Default gives it the texture that the member takes for the
// world's default: "DefaultTexture", or the first shader's own once the member has read a world; a texture from a
// cast member is the texture loading's to make.
ZunResult CZun3dMemberProperties::applyTextureType() {
  CZun3dWorld* world = world_ ? world_() : nullptr;
  if (!world) return kOk;
  const auto type = std::get<int64_t>(set_->stored(kTextureType));
  if (type == kTextureTypeNone) return setOnFirstShader("texture", ScriptValue::makeVoid());
  if (type == kTextureTypeMember) return applyTextureMember(*world);
  if (type != kTextureTypeDefault) return kOk;
  Ref<QLXMarker> texture;
  if (failed(world->byName(Family3d::Textures, defaultTexture_, texture))) return kOk;
  ScriptValue wrapped;
  if (const ZunResult result = world->valueOf(Family3d::Textures, texture.get(), wrapped); failed(result)) {
    return result;
  }
  return setOnFirstShader("texture", wrapped);
}

// The texture member's text names a member, never evaluated; its image becomes a texture of the world under that
// text, in place of one of that name, and the first shader's texture. A text that names no member changes nothing.
ZunResult CZun3dMemberProperties::applyTextureMember(CZun3dWorld& world) {
  const auto* held = std::get_if<ScriptValue>(&set_->stored(kTextureMember));
  const auto player = query<IZunVtPlayer>(callback_);
  if (!held || !held->isString() || !player) return kOk;
  const std::string text(held->text());
  const std::optional<MemberReferenceText> named = ParseMemberReference(text);
  if (!named) return kOk;
  std::vector<ScriptValue> arguments;
  arguments.push_back(named->number ? ScriptValue(*named->number) : ScriptValue(named->name));
  if (named->castNumber) arguments.push_back(ScriptValue(*named->castNumber));
  if (!named->castNumber && !named->castName.empty()) arguments.push_back(ScriptValue(named->castName));
  ScriptValue member;
  if (failed(player->CallHandler(sym_NameStoreFind("member"), arguments, &member)) || member.isVoid()) return kOk;
  world.deleteByName(Family3d::Textures, text);
  ScriptValue texture;
  const ScriptValue source[] = {member};
  if (const ZunResult result = NewTextureOfKind(world, text, sym_NameStoreFind("fromCastMember"), source, texture);
      failed(result)) {
    return result;
  }
  return setOnFirstShader("texture", texture);
}

// Every model's keyframe and bones players take the setting, as scripts set it on each.
ZunResult CZun3dMemberProperties::applyToPlayers(std::string_view property, int64_t on) {
  CZun3dWorld* world = world_ ? world_() : nullptr;
  const auto services = query<IZunMmXValueServices>(callback_);
  if (!world || !services) return kOk;
  const Symbol name = sym_NameStoreFind(property);
  for (int32_t at = 0;; ++at) {
    Ref<QLXMarker> found;
    if (failed(world->byIndex(Family3d::Models, at, found))) return kOk;
    const auto model = qlxQuery<QLXModel>(found);
    if (!model) continue;
    for (const std::string_view kind : {"keyframePlayer", "bonesPlayer"}) {
      const Ref<QLXMarker> player = FindModifierObject(*world, *model, sym_NameStoreFind(kind));
      ScriptValue wrapped;
      Ref<IZunMmXValue> modifier;
      // A model without a player of its own finds the player's modifier on a resource that it shares with a model
      // that has one: that modifier keeps no loop or root lock, and the model has nothing to set.
      if (!dynamic_cast<CQLXSkeletonModifierParam*>(player.get()) ||
          failed(world->valueOf(Family3d::ModelResources, player.get(), wrapped)) ||
          failed(services->ValueToXValue(wrapped, modifier))) {
        continue;
      }
      if (const ZunResult result = modifier->SetProp(name, {}, ScriptValue(on)); failed(result)) return result;
    }
  }
}

// The directional light of a preset faces as the first camera does, turned by the preset's angles; with no preset,
// the light that the member made goes.
ZunResult CZun3dMemberProperties::applyDirectional() {
  CZun3dWorld* world = world_ ? world_() : nullptr;
  if (!world) return kOk;
  const auto preset = static_cast<size_t>(std::get<int64_t>(set_->stored(kDirectionalPreset)));
  Ref<QLXMarker> light;
  const bool present = !failed(world->byName(Family3d::Lights, kDirectionalLightName, light));
  if (preset == 0 || preset >= kPresetAngles.size()) {
    if (present && madeDirectional_) world->deleteByName(Family3d::Lights, kDirectionalLightName);
    madeDirectional_ = false;
    return kOk;
  }
  if (!present) {
    if (const ZunResult result =
            world->newLight(kDirectionalLightName, ConstantSymbol(constant3d::kDirectional), light);
        failed(result)) {
      return result;
    }
    if (const Ref<QLXNode> root = world->worldGroup()) qlxQuery<QLXNode>(light)->SetParent(root.get());
    madeDirectional_ = true;
  }
  QLXSGMatrix placement;
  Ref<QLXMarker> camera;
  if (!failed(world->byIndex(Family3d::Cameras, 0, camera))) qlxQuery<QLXNode>(camera)->GetLocalMatrix(&placement);
  placement.preRotateZ(0);
  placement.preRotateY(kPresetAngles[preset][1] * kRadians);
  placement.preRotateX(kPresetAngles[preset][0] * kRadians);
  const auto node = qlxQuery<QLXLight>(light);
  if (!node) return kOk;
  node->SetLocalMatrix(&placement);
  ColorRecord color;
  const auto colors = query<IZunMmColor>(callback_);
  const auto* held = std::get_if<ScriptValue>(&set_->stored(kDirectionalColor));
  Ref<QLXLightResource> resource;
  if (colors && held && !failed(colors->ValueToColor(*held, color)) && !qlxFailed(node->GetLightResource(&resource))) {
    const auto rgb = ColorToFloats(callback_, color);
    resource->SetColor(rgb[0], rgb[1], rgb[2]);
  }
  return kOk;
}

namespace {

// The parts of a world that the rows withRowsAsBefore takes back give it, as they stand, so that they can be put back
// exactly.
struct RowsInWorld {
  std::vector<std::pair<Ref<QLXView>, std::array<float, 4>>> clears;
  std::vector<std::pair<Ref<QLXNode>, QLXSGMatrix>> placements;
  std::vector<std::pair<Ref<QLXLightResource>, QLXColor>> lightColors;
  ScriptValue diffuse, specular;
};

}  // namespace

bool CZun3dMemberProperties::changesWorldBeyondRows(Symbol name, const ScriptValue& value) const {
  const int32_t row = set_->findRow(alias(name));
  if (row < 0) return false;
  constexpr size_t kBeyond[] = {kDirectionalPreset, kAnimationEnabled, kLoop, kTextureType, kTextureMember};
  const bool beyond = std::ranges::find(kBeyond, static_cast<size_t>(row)) != std::end(kBeyond);
  // The member's ambient light is made by the first colour given to it.
  CZun3dWorld* world = world_ ? world_() : nullptr;
  Ref<QLXMarker> light;
  if (!beyond && (row != static_cast<int32_t>(kAmbientColor) || !world ||
                  !failed(world->byName(Family3d::Lights, kAmbientLightName, light)))) {
    return false;
  }
  // A set that leaves the setting as it was gives the world what it had from it, as the movie's world is given it
  // again when it loads; a set that is refused changes nothing.
  return !set_->keeps(static_cast<size_t>(row), value);
}

ZunResult CZun3dMemberProperties::withRowsAsBefore(ByteSpan before, const std::function<ZunResult()>& digest) {
  CZun3dWorld* world = world_ ? world_() : nullptr;
  if (!world || before.size() < 8) return digest();
  PropertySet old(MemberPropertyRows(), kMemberPropertiesVersion, callback_);
  old.resetAll();
  if (failed(old.streamIn(before.subspan(8)))) return digest();
  PropertySet now(MemberPropertyRows(), kMemberPropertiesVersion, callback_);
  now.copyAll(*set_);
  // A row differs when taking the old one changes what the rows stream.
  const Bytes current = now.streamOut();
  constexpr size_t kTakenBack[] = {kBgColor,          kCameraPosition, kCameraRotation, kAmbientColor,
                                   kDirectionalColor, kDiffuseColor,   kSpecularColor};
  std::vector<size_t> differ;
  for (const size_t row : kTakenBack) {
    PropertySet trial(MemberPropertyRows(), kMemberPropertiesVersion, callback_);
    trial.copyAll(*set_);
    trial.copyRow(old, row);
    if (trial.streamOut() != current) differ.push_back(row);
  }
  // Giving these rows to a world without the member's lights would make the lights; the world keeps them as they are.
  Ref<QLXMarker> light;
  if (failed(world->byName(Family3d::Lights, kAmbientLightName, light))) std::erase(differ, kAmbientColor);
  if (std::get<int64_t>(set_->stored(kDirectionalPreset)) != 0 &&
      failed(world->byName(Family3d::Lights, kDirectionalLightName, light))) {
    std::erase_if(differ, [](size_t row) { return row != kBgColor && row != kDiffuseColor && row != kSpecularColor; });
  }
  if (differ.empty()) return digest();

  RowsInWorld kept;
  for (int32_t at = 0;; ++at) {
    Ref<QLXMarker> camera;
    if (failed(world->byIndex(Family3d::Cameras, at, camera))) break;
    const auto view = qlxQuery<QLXView>(camera);
    std::array<float, 4> clear{};
    if (view && !qlxFailed(view->GetClearValue(clearvalue::kColor, clear.data())))
      kept.clears.emplace_back(view, clear);
    if (const auto node = qlxQuery<QLXNode>(camera)) {
      QLXSGMatrix placement;
      if (!qlxFailed(node->GetLocalMatrix(&placement))) kept.placements.emplace_back(node, placement);
    }
  }
  for (const std::string_view name : {kAmbientLightName, kDirectionalLightName}) {
    Ref<QLXMarker> light;
    if (failed(world->byName(Family3d::Lights, name, light))) continue;
    const auto node = qlxQuery<QLXLight>(light);
    if (!node) continue;
    QLXSGMatrix placement;
    if (!qlxFailed(node->GetLocalMatrix(&placement))) kept.placements.emplace_back(node, placement);
    Ref<QLXLightResource> resource;
    if (!qlxFailed(node->GetLightResource(&resource)) && resource) {
      kept.lightColors.emplace_back(resource, resource->GetColor());
    }
  }
  const ScriptValue shader = valueIn(*world, Family3d::Shaders, {}, 0);
  kept.diffuse = readOf(shader, "diffuse");
  kept.specular = readOf(shader, "specular");

  // The old rows are given to the world, quietly taken into the set so that only the apply below reaches the world.
  const auto give = [&](const PropertySet& from) {
    for (const size_t row : differ) {
      quiet_ = true;
      set_->copyRow(from, row);
      quiet_ = false;
    }
  };
  give(old);
  for (const size_t row : differ) (void)apply(row);
  const ZunResult result = digest();
  give(now);
  for (auto& [view, clear] : kept.clears) view->SetClearValue(clearvalue::kColor, clear.data());
  for (auto& [node, placement] : kept.placements) node->SetLocalMatrix(&placement);
  for (auto& [resource, color] : kept.lightColors) resource->SetColor(color[0], color[1], color[2]);
  // The first shader's colours came from the rows as colours of the movie, which they go back as exactly.
  const auto taken = [&](size_t row) { return std::ranges::find(differ, row) != differ.end(); };
  if (taken(kDiffuseColor) && !kept.diffuse.isVoid()) (void)setOnFirstShader("diffuse", kept.diffuse);
  if (taken(kSpecularColor) && !kept.specular.isVoid()) (void)setOnFirstShader("specular", kept.specular);
  return result;
}

}  // namespace ruvi
