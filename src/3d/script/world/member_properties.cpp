#include "3d/script/world/member_properties.h"

#include <algorithm>
#include <cmath>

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
#include "3d/script/world/member_methods.h"
#include "3d/script/world/texture_kinds.h"
#include "3d/script/world/world_files.h"
#include "3d/worldfile/manager/load_manager.h"
#include "graphics/color/color_record.h"
#include "interfaces/host/lists.h"
#include "interfaces/host/player.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/host/values.h"
#include "registry/files/path_name.h"

namespace ruvi {
namespace {

enum Row : size_t {
  kImageEnabled,
  kPausedAtStart,
  kLoop,
  kAnimationEnabled,
  kStartAnimation,
  kRootLockOld,
  kRefLock,
  kBroadcastProps,
  kEventsEnabled,
  kClickMode,
  kDirectToStage,
  kRegPoint,
  kDefaultRect,
  kPreload,
  kBufferSize,
  kStreamMode,
  kActiveModel,
  kModelScale,
  kModelPosition,
  kModelRotation,
  kDiffuseColor,
  kBgColor,
  kAmbientColor,
  kSpecularColor,
  kReflectivity,
  kDirectionalColor,
  kDirectionalPreset,
  kTextureMember,
  kDefaultCamera,
  kCameraPosition,
  kCameraRotation,
  kNoop,
  kTextureType,
  kStereoscopyValue,
  kUserData,
  kDuration,
  kCurrentAnimations,
  kPercentStreamed,
  kBytesStreamed,
  kStreamSize,
  kState,
  kPathName,
  kLinked,
  kModelList,
  kCameraList,
  kFileSaveMode,
  kPrimitiveOrientation,
  kDebugFlags,
  kRootLock,
  kImage,
  kFirstPaletteRow,
  kLastPaletteRow = kFirstPaletteRow + 7,
};

constexpr uint8_t kShown = kPropertyReadable | kPropertyWritable;
constexpr uint8_t kHidden = kShown | kPropertyInternal;
constexpr uint8_t kReadOnly = kPropertyReadable;
constexpr uint8_t kMemberOnly = 0;
constexpr double kLargest = 9.2e18;

constexpr std::string_view kClickModes[] = {"boundingBox", "object"};
constexpr std::string_view kStreamModes[] = {"frame", "idle", "manual"};
constexpr std::string_view kPresets[] = {"none",         "topLeft",     "topCenter",  "topRight",     "middleLeft",
                                         "middleCenter", "middleRight", "bottomLeft", "bottomCenter", "bottomRight"};
constexpr std::string_view kNoops[] = {"tib_my_cat"};
constexpr std::string_view kTextureTypes[] = {"none", "Default", "Member"};

constexpr PropertyDefault same(int64_t number) { return {.number = number}; }
constexpr std::array<PropertyDefault, 2> both(int64_t number) { return {same(number), same(number)}; }
constexpr std::array<PropertyDefault, 2> text(std::string_view value) {
  return {PropertyDefault{.text = value}, PropertyDefault{.text = value}};
}

constexpr PropertyRow flag(std::string_view name, bool on, uint8_t access, uint8_t variant = kEveryVariant) {
  return {.name = name,
          .kind = PropertyKind::Boolean,
          .access = access,
          .variant = variant,
          .defaults = both(on),
          .minimum = 0,
          .maximum = 1};
}
constexpr PropertyRow value(std::string_view name, std::string_view initial, uint8_t access, bool literal = false,
                            bool typeLocked = true) {
  return {.name = name,
          .kind = PropertyKind::Value,
          .access = access,
          .defaults = text(initial),
          .literal = literal,
          .typeLocked = typeLocked};
}
constexpr PropertyRow choice(std::string_view name, std::span<const std::string_view> names, int64_t initial,
                             uint8_t access, uint8_t variant = kEveryVariant) {
  return {.name = name,
          .kind = PropertyKind::Enumeration,
          .access = access,
          .variant = variant,
          .defaults = both(initial),
          .enumeration = names};
}
constexpr PropertyRow computed(std::string_view name, PropertyKind kind, uint8_t access, double minimum = -kLargest,
                               double maximum = kLargest) {
  return {.name = name,
          .kind = kind,
          .access = access,
          .variant = kMemberOnly,
          .computed = true,
          .size = kind == PropertyKind::String ? 1024u : 0u,
          .minimum = minimum,
          .maximum = maximum};
}

constexpr PropertyRow kMemberRows[] = {
    flag("imageEnabled", true, kHidden),
    flag("pausedAtStart", false, kShown, kMemberOnly),
    flag("loop", true, kShown, kMemberOnly),
    flag("animationEnabled", true, kShown, kMemberOnly),
    {.name = "startAnimation",
     .kind = PropertyKind::Value,
     .variant = kMemberOnly,
     .defaults = text("Default"),
     .literal = true,
     .typeLocked = true},
    flag("rootLock_Old", false, kHidden, kMemberOnly),
    flag("refLock", false, kHidden, kMemberOnly),
    flag("broadcastProps", true, kHidden),
    flag("eventsEnabled", true, kHidden),
    choice("clickMode", kClickModes, 1, kHidden),
    flag("directToStage", true, kShown),
    {.name = "regPoint",
     .kind = PropertyKind::Point,
     .defaults = {{{.coordinates = {120, 160}}, {.coordinates = {120, 160}}}}},
    {.name = "defaultRect",
     .kind = PropertyKind::Rect,
     .defaults = {{{.coordinates = {0, 0, 240, 320}}, {.coordinates = {0, 0, 240, 320}}}}},
    flag("preload", false, kShown, kMemberOnly),
    {.name = "bufferSize",
     .kind = PropertyKind::Integer,
     .access = kHidden,
     .variant = kMemberOnly,
     .defaults = both(32768),
     .minimum = 0},
    choice("streamMode", kStreamModes, 0, kHidden, kMemberOnly),
    value("activeModel", "World", kHidden, true),
    {.name = "modelScale", .kind = PropertyKind::Float, .access = kHidden, .defaults = both(100), .minimum = 0},
    value("modelPosition", "vector(0.0, 0.0, 0.0)", kHidden),
    value("modelRotation", "vector(0.0, 0.0, 0.0)", kHidden),
    value("diffuseColor", "rgb( 255, 255, 255 )", kShown),
    value("bgColor", "rgb( 0, 0, 0)", kShown),
    value("ambientColor", "rgb( 0, 0, 0 )", kShown),
    value("specularColor", "rgb( 255, 255, 255 )", kShown),
    {.name = "reflectivity", .kind = PropertyKind::Float, .minimum = 0, .maximum = 100},
    value("directionalColor", "rgb( 255, 255, 255 )", kShown),
    choice("directionalPreset", kPresets, 0, kShown),
    value("textureMember", "NoTexture", kShown, true),
    value("defaultCamera", "DefaultView", kHidden, true),
    value("cameraPosition", "vector(0.0, 0.0, 250.0)", kShown),
    value("cameraRotation", "vector(0.0, 0.0, 0.0)", kShown),
    choice("noop", kNoops, 0, kShown),
    choice("textureType", kTextureTypes, 1, kShown),
    {.name = "stereosocpyValue", .kind = PropertyKind::Value, .typeLocked = true},
    value("userData", "void", kShown, false, false),
    computed("duration", PropertyKind::Integer, kReadOnly, 0),
    computed("currentAnimations", PropertyKind::Value, kReadOnly),
    computed("percentStreamed", PropertyKind::Integer, kReadOnly, 0, 100),
    computed("bytesStreamed", PropertyKind::Integer, kReadOnly, 0),
    computed("streamSize", PropertyKind::Integer, kReadOnly, 0),
    computed("state", PropertyKind::Integer, kReadOnly, 0, 0x7FFFFFFF),
    computed("pathName", PropertyKind::String, kShown),
    computed("linked", PropertyKind::Boolean, kShown, 0, 1),
    computed("modelList", PropertyKind::Value, kReadOnly | kPropertyInternal),
    computed("cameraList", PropertyKind::Value, kReadOnly | kPropertyInternal),
    computed("FileSaveMode", PropertyKind::Value, kShown),
    computed("PrimitiveOrientation", PropertyKind::Value, kShown),
    computed("debugFlags", PropertyKind::Integer, kShown, 0, 0xFFFF),
    computed("rootLock", PropertyKind::Boolean, kShown, 0, 1),
    {.name = "image", .kind = PropertyKind::Value, .access = kReadOnly, .computed = true},
    computed("modelResource", PropertyKind::Value, kShown),
    computed("model", PropertyKind::Value, kShown),
    computed("light", PropertyKind::Value, kShown),
    computed("shader", PropertyKind::Value, kShown),
    computed("texture", PropertyKind::Value, kShown),
    computed("camera", PropertyKind::Value, kShown),
    computed("motion", PropertyKind::Value, kShown),
    computed("group", PropertyKind::Value, kShown),
};
static_assert(std::size(kMemberRows) == kLastPaletteRow + 1);

// The load state from which a world has settings to give back: its first blocks are in.
constexpr int32_t kLoadedEnoughToRevert = 2;

// A linked file's path as the member answers it.
constexpr size_t kLongestPath = 1024;

// The texture types, and the texture that #Default names.
constexpr int64_t kTextureTypeNone = 0;
constexpr int64_t kTextureTypeDefault = 1;
constexpr int64_t kTextureTypeMember = 2;
constexpr std::string_view kDefaultTextureName = "DefaultTexture";

// The lights that the member's colours make.
constexpr std::string_view kAmbientLightName = "UIAmbient";
constexpr std::string_view kDirectionalLightName = "UIDirectional";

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

uint32_t readBigEndian(ByteSpan bytes, size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

void appendBigEndian(Bytes& out, uint32_t word) {
  for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(word >> shift));
}

}  // namespace

CZun3dMemberProperties::CZun3dMemberProperties(IZunCallback& callback, std::function<CZun3dWorld*()> world)
    : callback_(callback), world_(std::move(world)) {
  set_ = std::make_unique<PropertySet>(kMemberRows, kMemberPropertiesVersion, callback);
  set_->setChangeCallback(
      [this](size_t row, PropertyChange change, PropertyValue& value) { return changed(row, change, value); });
  set_->resetAll();
}

CZun3dMemberProperties::~CZun3dMemberProperties() { set_->setChangeCallback({}); }

Symbol CZun3dMemberProperties::alias(Symbol name) const {
  return name == sym_NameStoreFind("URL") || name == sym_NameStoreFind("fileName") ? sym_NameStoreFind("pathName")
                                                                                   : name;
}

ZunResult CZun3dMemberProperties::get(Symbol name, ScriptValue& out) { return set_->get(alias(name), out); }
ZunResult CZun3dMemberProperties::set(Symbol name, const ScriptValue& value) { return set_->set(alias(name), value); }

void CZun3dMemberProperties::reset() {
  quiet_ = true;
  set_->resetAll();
  quiet_ = false;
}

Bytes CZun3dMemberProperties::save() const {
  const Bytes stream = set_->streamOut();
  Bytes chunk;
  appendBigEndian(chunk, kMemberPropertiesTag);
  appendBigEndian(chunk, static_cast<uint32_t>(stream.size() + 8));
  chunk.insert(chunk.end(), stream.begin(), stream.end());
  return chunk;
}

ZunResult CZun3dMemberProperties::load(ByteSpan chunk) {
  if (chunk.size() < 8 || readBigEndian(chunk, 0) != kMemberPropertiesTag) return kErrBadParam;
  quiet_ = true;
  const ZunResult result = set_->streamIn(chunk.subspan(8));
  quiet_ = false;
  if (failed(result)) return result;
  // Files of the first versions kept worlds that faced the other way.
  constexpr int32_t kLastOldOrientation = 5;
  if (CZun3dWorld* world = world_ ? world_() : nullptr; world && set_->streamVersion() <= kLastOldOrientation) {
    world->setOrientation(ConstantSymbol(constant3d::kPreRelease));
  }
  return kOk;
}

ZunResult CZun3dMemberProperties::changed(size_t row, PropertyChange change, PropertyValue& value) {
  switch (change) {
    case PropertyChange::GetComputed: return computed(row, value);
    case PropertyChange::SetComputed: return setComputed(row, value);
    case PropertyChange::Set:
    case PropertyChange::Copied:
    case PropertyChange::Announced: return quiet_ ? kOk : apply(row);
    default: return kOk;
  }
}

ZunResult CZun3dMemberProperties::computed(size_t row, PropertyValue& value) {
  CZun3dWorld* world = world_ ? world_() : nullptr;
  const auto lists = query<IZunMmList>(callback_);
  switch (row) {
    case kDuration:
    case kBytesStreamed:
    case kStreamSize: value = int64_t{0}; return kOk;
    case kPercentStreamed: value = int64_t{world && world->loadState() == 4 ? 100 : 0}; return kOk;
    case kState: value = int64_t{world ? world->loadState() : 4}; return kOk;
    case kPathName: {
      const Ref<IZunMmAssetFile> file = links_.file ? links_.file() : nullptr;
      const Ref<IZunPathName> path = newPathName();
      value = std::string();
      if (file && linked() && succeeded(file->GetLinkedFile(*path))) {
        value = path->GetString().substr(0, kLongestPath);
      }
      return kOk;
    }
    case kLinked: value = int64_t{linked()}; return kOk;
    case kRootLock: value = std::get<int64_t>(set_->stored(kRootLockOld)); return kOk;
    case kImage: {
      // As large as the member's default rectangle.
      const auto rect = std::get<GfxRect>(set_->stored(kDefaultRect));
      ScriptValue image = ScriptValue::makeVoid();
      if (image_) {
        if (const ZunResult result = image_(rect.right - rect.left, rect.bottom - rect.top, image); failed(result)) {
          return result;
        }
      }
      return value = image, kOk;
    }
    case kFileSaveMode:
    case kPrimitiveOrientation:
    case kDebugFlags: {
      if (!world) return kErr3dGone;
      ScriptValue answer;
      if (const ZunResult result = GetWorldProperty(*world, sym_NameStoreFind(kMemberRows[row].name), answer);
          failed(result)) {
        return result;
      }
      if (answer.isInteger()) return value = answer.integer(), kOk;
      return value = answer, kOk;
    }
    default: {
      // The current animations, and the palette rows, which scripts reach through the member's own lookups.
      ScriptValue list;
      if (!lists) return kErrNoInterface;
      if (const ZunResult result = lists->NewList(list); failed(result)) return result;
      return value = list, kOk;
    }
  }
}

ZunResult CZun3dMemberProperties::setComputed(size_t row, PropertyValue& value) {
  CZun3dWorld* world = world_ ? world_() : nullptr;
  switch (row) {
    case kFileSaveMode:
    case kPrimitiveOrientation:
    case kDebugFlags: {
      if (!world) return kErr3dGone;
      ScriptValue given;
      if (const auto* number = std::get_if<int64_t>(&value)) given = *number;
      if (const auto* held = std::get_if<ScriptValue>(&value)) given = *held;
      const ZunResult result = SetWorldProperty(*world, sym_NameStoreFind(kMemberRows[row].name), given);
      // The movie writes the member's media again, in the mode chosen.
      if (!failed(result) && row == kFileSaveMode && links_.mediaChanged) links_.mediaChanged();
      return result;
    }
    case kRootLock: {
      const int64_t on = std::get<int64_t>(value) ? 1 : 0;
      set_->setStoredWord(kRootLockOld, on);
      return applyToPlayers("rootLock", on);
    }
    case kPathName: return std::get<std::string>(value).empty() ? kOk : linkTo(std::get<std::string>(value));
    case kLinked: return setLinked(std::get<int64_t>(value) != 0);
    default: return kOk;
  }
}

ZunResult CZun3dMemberProperties::apply(size_t row) {
  CZun3dWorld* world = world_ ? world_() : nullptr;
  if (row == kPreload) {
    // A member that is not linked has nothing to preload but always has its world.
    if (!std::get<int64_t>(set_->stored(kPreload)) && !linked()) return set_->setStoredWord(kPreload, 1);
    return kOk;
  }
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
      MmVector position, rotation;
      Ref<QLXMarker> camera;
      if (!vectorOf(kCameraPosition, position) || !vectorOf(kCameraRotation, rotation) ||
          failed(world->byName(Family3d::Cameras, kDefaultViewName3d, camera))) {
        return kOk;
      }
      QLXSGMatrix placement;
      placement.preRotateEuler(rotation[0] * kRadians, rotation[1] * kRadians, rotation[2] * kRadians);
      placement.setTranslation(position[0], position[1], position[2]);
      if (const ZunResult result = MapEngineResult(qlxQuery<QLXNode>(camera)->SetLocalMatrix(&placement));
          failed(result)) {
        return result;
      }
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

bool CZun3dMemberProperties::linked() const {
  const Ref<IZunMmAssetFile> file = links_.file ? links_.file() : nullptr;
  return file && file->IsMediaLinked();
}

// The member takes its world from the file, which the player finds as it finds a script's files, and keeps the link.
ZunResult CZun3dMemberProperties::linkTo(const std::string& name) {
  const Ref<IZunMmAssetFile> file = links_.file ? links_.file() : nullptr;
  if (!file || !links_.load) return kErrNotSupported;
  PathRef path;
  if (const ZunResult result = ScriptFilePath(callback_, name, true, path); failed(result)) return result;
  if (const ZunResult result = links_.load(path); failed(result)) return result;
  const Ref<IZunPathName> linkedPath = newPathName(path);
  if (const ZunResult result = file->SetLinkedFile(*linkedPath); failed(result)) return result;
  if (const ZunResult result = file->SetMediaLinked(true); failed(result)) return result;
  if (links_.mediaChanged) links_.mediaChanged();
  return kOk;
}

// Unlinking keeps the world in the movie, so only a world that is whole may be unlinked; it is preloaded from then on.
ZunResult CZun3dMemberProperties::setLinked(bool on) {
  const Ref<IZunMmAssetFile> file = links_.file ? links_.file() : nullptr;
  if (!file) return on ? kErrNotSupported : kOk;
  if (on == file->IsMediaLinked()) return kOk;
  // Linked without a file, the member would keep its world nowhere: a link is made by naming the file.
  if (on) return kErrBadParam;
  if (!on) {
    CZun3dWorld* world = world_ ? world_() : nullptr;
    if (!world || world->loadState() != loadstate::kComplete) return kErr3dNotSupported;
  }
  if (const ZunResult result = file->SetMediaLinked(on); failed(result)) return result;
  if (!on) set_->setStoredWord(kPreload, 1);
  if (links_.mediaChanged) links_.mediaChanged();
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
      colors && !failed(world.byName(Family3d::Cameras, kDefaultViewName3d, view)) ? qlxQuery<QLXView>(view) : nullptr;
  if (!node || qlxFailed(node->GetClearValue(clearvalue::kColor, clear))) return ScriptValue::makeVoid();
  const auto byte = [](float level) { return static_cast<uint8_t>(std::lround(std::clamp(level, 0.0f, 1.0f) * 255)); };
  return colors->ColorToValue(ColorRecord::fromRgb(byte(clear[0]), byte(clear[1]), byte(clear[2])));
}

// The member's settings as its world has them now, kept in the member for a save of the whole world: the default
// camera's place and background, the first shader's colours, reflectivity and kind of texture, and the colours of
// the member's own ambient and directional lights. The world is left as it is.
void CZun3dMemberProperties::readWorldDefaults() {
  CZun3dWorld* world = world_ ? world_() : nullptr;
  if (!world || !world->alive()) return;
  quiet_ = true;
  const auto take = [&](size_t row, const ScriptValue& value) {
    if (!value.isVoid()) set_->set(row, value);
  };
  const ScriptValue transform = readOf(valueIn(*world, Family3d::Cameras, kDefaultViewName3d), "transform");
  take(kCameraPosition, readOf(transform, "position"));
  take(kCameraRotation, readOf(transform, "rotation"));
  take(kBgColor, backgroundOf(*world));
  if (const ScriptValue shader = valueIn(*world, Family3d::Shaders, {}, 0); !shader.isVoid()) {
    take(kDiffuseColor, readOf(shader, "diffuse"));
    take(kSpecularColor, readOf(shader, "specular"));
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

// The member takes its settings back from its world: the default camera's place and background, the first shader's
// colours, the ambient colour of the world's own first ambient light once the member's is gone, and the colour of
// its directional light. The world itself is left as it is.
ZunResult CZun3dMemberProperties::revertToWorldDefaults() {
  CZun3dWorld* world = world_ ? world_() : nullptr;
  if (!world || world->loadState() < kLoadedEnoughToRevert) return kOk;
  quiet_ = true;
  const auto take = [&](size_t row, const ScriptValue& value) {
    if (!value.isVoid()) set_->set(row, value);
  };
  const ScriptValue camera = valueIn(*world, Family3d::Cameras, kDefaultViewName3d);
  const ScriptValue transform = readOf(camera, "transform");
  take(kCameraPosition, readOf(transform, "position"));
  take(kCameraRotation, readOf(transform, "rotation"));
  take(kBgColor, backgroundOf(*world));
  const ScriptValue shader = valueIn(*world, Family3d::Shaders, {}, 0);
  take(kDiffuseColor, readOf(shader, "diffuse"));
  take(kSpecularColor, readOf(shader, "specular"));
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
  take(kDirectionalColor, readOf(valueIn(*world, Family3d::Lights, kDirectionalLightName), "color"));
  quiet_ = false;
  // The rows taken are given to the world again, as rows read from a movie are.
  for (const size_t row : {kDiffuseColor, kSpecularColor, kBgColor, kAmbientColor, kTextureType, kDirectionalPreset}) {
    if (const ZunResult result = apply(row); failed(result)) return result;
  }
  return kOk;
}

// #none takes the first shader's texture away and #Default gives it the world's default texture; a texture from
// a cast member is the texture loading's to make.
ZunResult CZun3dMemberProperties::applyTextureType() {
  CZun3dWorld* world = world_ ? world_() : nullptr;
  if (!world) return kOk;
  const auto type = std::get<int64_t>(set_->stored(kTextureType));
  if (type == kTextureTypeNone) return setOnFirstShader("texture", ScriptValue::makeVoid());
  if (type == kTextureTypeMember) return applyTextureMember(*world);
  if (type != kTextureTypeDefault) return kOk;
  Ref<QLXMarker> texture;
  if (failed(world->byName(Family3d::Textures, kDefaultTextureName, texture))) return kOk;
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
      if (!player || failed(world->valueOf(Family3d::ModelResources, player.get(), wrapped)) ||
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

}  // namespace ruvi
