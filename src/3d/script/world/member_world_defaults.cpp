// The member's settings read back from its world, as a script would read them from the world's objects.
#include <algorithm>
#include <cmath>

#include "3d/scene/views/view.h"
#include "3d/script/support/conversions.h"
#include "3d/script/world/member_methods.h"
#include "3d/script/world/member_properties.h"
#include "3d/script/world/member_property_rows.h"
#include "graphics/color/color_record.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/host/values.h"

namespace ruvi {
namespace {

using namespace member_row;

// The load state from which a world has settings to give back: its first blocks are in.
constexpr int32_t kLoadedEnoughToRevert = 2;

}  // namespace

// A property of a script value of the world, as a script reads it; void when there is none.
ScriptValue CZun3dMemberProperties::readOf(const ScriptValue& object, std::string_view property) {
  const auto services = query<IZunMmXValueServices>(callback_);
  Ref<IZunMmXValue> value;
  ScriptValue out = ScriptValue::makeVoid();
  if (!services || failed(services->ValueToXValue(object, value)) ||
      failed(value->GetProp(object, sym_NameStoreFind(property), {}, out))) {
    return ScriptValue::makeVoid();
  }
  return out;
}

// The script value of an object of the world by family and name, or by place from 0; void without one.
ScriptValue CZun3dMemberProperties::valueIn(CZun3dWorld& world, Family3d family, std::string_view name, int32_t at) {
  Ref<QLXMarker> found;
  const ZunResult result = name.empty() ? world.byIndex(family, at, found) : world.byName(family, name, found);
  ScriptValue out = ScriptValue::makeVoid();
  if (failed(result) || failed(world.valueOf(family, found.get(), out))) return ScriptValue::makeVoid();
  return out;
}

// The default camera's background as a colour of the movie; void without the camera.
ScriptValue CZun3dMemberProperties::backgroundOf(CZun3dWorld& world) {
  Ref<QLXMarker> view;
  const auto colors = query<IZunMmColor>(callback_);
  float clear[4] = {};
  const auto node =
      colors && !failed(world.byName(Family3d::Cameras, kDefaultViewName, view)) ? qlxQuery<QLXView>(view) : nullptr;
  if (!node || qlxFailed(node->GetClearValue(clearvalue::kColor, clear))) return ScriptValue::makeVoid();
  const auto byte = [](float level) { return static_cast<uint8_t>(std::lround(std::clamp(level, 0.0f, 1.0f) * 255)); };
  return colors->ColorToValue(ColorRecord::fromRgb(byte(clear[0]), byte(clear[1]), byte(clear[2])));
}

void CZun3dMemberProperties::take(size_t row, const ScriptValue& value) {
  if (!value.isVoid()) set_->set(row, value);
}

ScriptValue CZun3dMemberProperties::takeViewAndColours(CZun3dWorld& world) {
  const ScriptValue transform = readOf(valueIn(world, Family3d::Cameras, kDefaultViewName), "transform");
  take(kCameraPosition, readOf(transform, "position"));
  take(kCameraRotation, readOf(transform, "rotation"));
  take(kBgColor, backgroundOf(world));
  const ScriptValue shader = valueIn(world, Family3d::Shaders, {}, 0);
  take(kDiffuseColor, readOf(shader, "diffuse"));
  take(kSpecularColor, readOf(shader, "specular"));
  return shader;
}

// The member's settings as its world has them now, kept in the member for a save of the whole world: the default
// camera's place and background, the first shader's colours, reflectivity and kind of texture, and the colours of
// the member's own ambient and directional lights. The world is left as it is.
void CZun3dMemberProperties::readWorldDefaults() {
  CZun3dWorld* world = world_ ? world_() : nullptr;
  if (!world || !world->alive()) return;
  quiet_ = true;
  if (const ScriptValue shader = takeViewAndColours(*world); !shader.isVoid()) {
    if (const ScriptValue reflectivity = readOf(shader, "reflectivity"); reflectivity.isNumber()) {
      take(kReflectivity, ScriptValue(reflectivity.number() * 100));
    }
    const ScriptValue texture = readOf(shader, "texture");
    const ScriptValue name = readOf(texture, "name");
    set_->setStoredWord(kTextureType, texture.isVoid()                                        ? kTextureTypeNone
                                      : name.isString() && name.text() == kDefaultTextureName ? kTextureTypeDefault
                                                                                              : kTextureTypeMember);
  }
  const auto lightColor = [&](std::string_view name, int32_t type) {
    const ScriptValue light = valueIn(*world, Family3d::Lights, name);
    const ScriptValue kind = readOf(light, "type");
    return kind.isSymbol() && LookupConstant(kind.symbol()) == type ? readOf(light, "color") : ScriptValue::makeVoid();
  };
  take(kAmbientColor, lightColor(kAmbientLightName, constant3d::kAmbient));
  take(kDirectionalColor, lightColor(kDirectionalLightName, constant3d::kDirectional));
  quiet_ = false;
}

void CZun3dMemberProperties::worldRead() {
  revertPreset_ = 0;
  CZun3dWorld* world = world_ ? world_() : nullptr;
  if (!world || !world->alive()) return;
  const ScriptValue shader = valueIn(*world, Family3d::Shaders, {}, 0);
  if (shader.isVoid()) return;
  // A first shader without a texture leaves #Default naming none, which changes nothing.
  const ScriptValue name = readOf(readOf(shader, "texture"), "name");
  defaultTexture_ = name.isString() ? std::string(name.text()) : std::string();
}

// The member takes its settings back from its world: the default camera's place and background, the first shader's
// colours, the ambient colour of the world's own first ambient light once the member's is gone, and the colour of
// its directional light. The preset is the one last set, none for a world read since, whose directional light the
// member made then goes; #Default gives the first shader the texture it had when the world was read. The world is
// otherwise left as it is.
ZunResult CZun3dMemberProperties::revertToWorldDefaults() {
  CZun3dWorld* world = world_ ? world_() : nullptr;
  if (!world || world->loadState() < kLoadedEnoughToRevert) return kOk;
  quiet_ = true;
  takeViewAndColours(*world);
  if (failed(world->deleteByName(Family3d::Lights, kAmbientLightName))) {
    for (int32_t at = 0;; ++at) {
      const ScriptValue light = valueIn(*world, Family3d::Lights, {}, at);
      if (light.isVoid()) break;
      const ScriptValue type = readOf(light, "type");
      if (type.isSymbol() && LookupConstant(type.symbol()) == constant3d::kAmbient) {
        take(kAmbientColor, readOf(light, "color"));
        break;
      }
    }
  }
  set_->setStoredWord(kTextureType, kTextureTypeDefault);
  set_->setStoredWord(kDirectionalPreset, revertPreset_);
  take(kDirectionalColor, readOf(valueIn(*world, Family3d::Lights, kDirectionalLightName), "color"));
  quiet_ = false;
  // The rows taken are given to the world again, as rows read from a movie are.
  for (const size_t row : {kDiffuseColor, kSpecularColor, kBgColor, kAmbientColor, kTextureType, kDirectionalPreset}) {
    if (const ZunResult result = apply(row); failed(result)) return result;
  }
  return kOk;
}

}  // namespace ruvi
