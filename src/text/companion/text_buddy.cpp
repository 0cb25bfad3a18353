#include "text/companion/text_buddy.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "graphics/color/color_record.h"
#include "interfaces/host/cast.h"
#include "interfaces/host/movie.h"
#include "interfaces/host/player.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/host/values.h"
#include "interfaces/kit/module_object.h"
#include "registry/keys.h"
#include "registry/reg_cache.h"
#include "text/companion/uber_sprite.h"
#include "text/engine/zun_text.h"
#include "text/member/text_asset.h"

namespace ruvi {

namespace {

// The member type that the hidden 3D member is registered as.
constexpr std::string_view kThreeDMemberType = "Quellarin3D";
constexpr int64_t kFixedScale = 0x10000;
constexpr int64_t kLeastSmoothness = 1;
constexpr int64_t kMostSmoothness = 10;

enum FaceBit : int64_t { kFaceFront = 1, kFaceTunnel = 2, kFaceBack = 4 };
// The stored texture member's name holds this many bytes before its terminating zero.
constexpr size_t kLongestTextureName = 255;
enum CameraOverride : int64_t { kCameraPositionSet = 1, kCameraRotationSet = 2 };

Symbol named(std::string_view name) { return ModuleServices::symbolFor(name); }

constexpr std::string_view kBevelNames[] = {"none", "miter", "round"};
// By their stored numbers.
constexpr std::string_view kPresetNames[] = {"none",         "topLeft",      "topCenter",   "topRight",
                                             "middleLeft",   "middleCenter", "middleRight", "bottomLeft",
                                             "bottomCenter", "bottomRight"};
constexpr std::string_view kTextureTypeNames[] = {"none", "default", "member"};

// The position of `symbol` among `names`, 0 when it is none of them.
template <size_t N>
int64_t indexOf(const std::string_view (&names)[N], Symbol symbol) {
  for (size_t i = 0; i < N; ++i) {
    if (named(names[i]) == symbol) return static_cast<int64_t>(i);
  }
  return 0;
}

template <size_t N>
ScriptValue nameAt(const std::string_view (&names)[N], int64_t index) {
  return named(index >= 0 && index < static_cast<int64_t>(N) ? names[index] : names[0]);
}

// The lights' colours as the record keeps them.
BuddyColor TextBuddyRecord::*lightColor(Symbol name) {
  if (name == named("directionalColor")) return &TextBuddyRecord::directionalColor;
  if (name == named("ambientColor")) return &TextBuddyRecord::ambientColor;
  if (name == named("specularColor")) return &TextBuddyRecord::specularColor;
  return nullptr;
}

}  // namespace

TextBuddy::TextBuddy(IZunCallback& host, CTextAsset& asset) : host_(&host), asset_(&asset) {}

TextBuddy::~TextBuddy() {
  for (CUberSprite* actor : actors_) actor->companionEnded();
}

void TextBuddy::reset() {
  record_ = {};
  if (hidden_) (void)setDisplayMode(TextDisplayMode::Normal);
}

ZunResult TextBuddy::afterMediaLoaded() {
  const auto stored = static_cast<TextDisplayMode>(record_.displayMode);
  if (const ZunResult result = setDisplayMode(stored); failed(result)) return setDisplayMode(TextDisplayMode::Normal);
  return kOk;
}

void TextBuddy::changed() {
  (void)asset_->Notify(kNoticeChanged, reinterpret_cast<void*>(uintptr_t{kTextPropsChanged}));
}

ZunResult TextBuddy::findClass(ZunID& classId) {
  const Symbol wanted = named(kThreeDMemberType);
  for (const RegEntry& entry : host_->GetRegistry().entriesFor(IZunMmXAsset::kId)) {
    const std::string symbol = entry.dict->getOr(key::kSymbolString, std::string());
    if (!symbol.empty() && named(symbol) == wanted) {
      classId = entry.classId;
      return kOk;
    }
  }
  return kErrNoSuchClass;
}

ZunResult TextBuddy::createAsset() {
  ZunID classId;
  if (const ZunResult result = findClass(classId); failed(result)) return result;
  Ref<IZunMmXAsset> asset;
  if (failed(host_->CreateInstance(classId, asset)) || !asset) return kErrNotAvailable;
  if (const ZunResult result = asset->SetCallback(asset_->memberCallback()); failed(result)) return result;
  if (const ZunResult result = asset->InitNewMedia(0); failed(result)) return result;
  hidden_ = std::move(asset);
  return kOk;
}

void TextBuddy::releaseAsset() { hidden_ = nullptr; }

ZunResult TextBuddy::setDisplayMode(TextDisplayMode mode) {
  if (switching_) return kOk;
  switching_ = true;
  ZunResult result = kOk;
  if (mode == mode_) {
    if (mode == TextDisplayMode::ThreeD) pushProperties();
    switching_ = false;
    return kOk;
  }
  if (mode == TextDisplayMode::ThreeD) {
    result = createAsset();
    if (succeeded(result)) {
      mode_ = mode;
      for (CUberSprite* actor : actors_) actor->swapInner(mode);
      pushProperties();
    }
  } else if (hidden_) {
    pullProperties();
    mode_ = mode;
    for (CUberSprite* actor : actors_) actor->swapInner(mode);
    releaseAsset();
  } else {
    mode_ = mode;
  }
  if (succeeded(result)) record_.displayMode = static_cast<int64_t>(mode_);
  // A 3D member shows no scroll bar, so a scrolling box becomes fixed.
  int64_t box[2] = {};
  (void)asset_->Notify(kNoticeGetBoxType, box);
  if (box[0] == static_cast<int64_t>(TextBoxType::Scroll) && hidden_) {
    box[0] = static_cast<int64_t>(TextBoxType::Fixed);
    (void)asset_->Notify(kNoticeSetBoxType, box);
  }
  switching_ = false;
  return result;
}

// The text member's look and the stored 3D settings, into the hidden 3D member.
void TextBuddy::pushProperties() {
  if (!hidden_) return;
  IZunMmUtils& utils = asset_->utils();
  const auto colors = query<IZunMmColor>(host_);
  const auto vectors = query<IZunMmVectorServices>(host_);
  const auto set = [&](std::string_view name, const ScriptValue& value) { (void)hidden_->SetProp(named(name), value); };
  const auto fromMember = [&](std::string_view name, std::string_view as) {
    ScriptValue value;
    if (succeeded(asset_->GetProp(named(name), value))) set(as, value);
  };
  fromMember("directToStage", "directToStage");
  fromMember("bgColor", "bgColor");
  fromMember("color", "diffuseColor");
  set("reflectivity", utils.IntegerToValue(record_.reflectivity));
  set("directionalPreset", nameAt(kPresetNames, record_.directionalPreset));
  set("textureType", nameAt(kTextureTypeNames, record_.textureType));
  set("textureMember", utils.StringToValue(record_.textureMember));
  if (colors) {
    for (const std::string_view light : {"specularColor", "ambientColor", "directionalColor"}) {
      const BuddyColor& color = record_.*lightColor(named(light));
      set(light, colors->ColorToValue(ColorRecord::fromRgb(color[0], color[1], color[2])));
    }
  }
  if (record_.cameraOverrides != 0 && vectors) {
    for (const auto& [name, vector] :
         {std::pair{"cameraPosition", record_.cameraPosition}, {"cameraRotation", record_.cameraRotation}}) {
      ScriptValue value;
      if (succeeded(vectors->VectorToValue(vector, value))) set(name, value);
    }
  }
  set("noop", named("zel_my_cat"));
  showExtrusion();
}

ZunResult TextBuddy::setOnExtruder(Symbol name, const ScriptValue& value) {
  const ScriptValue lookup[] = {ScriptValue::makeVoid(), "Text"};
  ZunMmCallInfo model{.method = named("model"), .args = lookup, .result = {}};
  (void)hidden_->CallFunction(model);
  const auto services = query<IZunMmXValueServices>(host_);
  Ref<IZunMmXValue> shown, extruder;
  ScriptValue resource;
  if (!services || model.result.isVoid() || failed(services->ValueToXValue(model.result, shown)) ||
      failed(shown->GetProp(model.result, named("resource"), {}, resource)) ||
      failed(services->ValueToXValue(resource, extruder))) {
    return kOk;
  }
  return extruder->SetProp(name, {}, value);
}

void TextBuddy::refreshExtrusion() {
  if (threeD() && hidden_ && asset_->looksChanged() != extrudedLooks_) showExtrusion();
}

void TextBuddy::requestRender() {
  (void)asset_->Notify(kNoticeRenderImages, this);
  // In 3D the text is extruded now, and its sprites' camera fitted to it, as a script that goes on reads them.
  refreshExtrusion();
}

void TextBuddy::refitSprites() { (void)asset_->Notify(kNoticeSpritesFromCompanion, this); }

// The extrusion stands with the member's top-left at the world's origin, y up and its front face in the plane z 0,
// one unit a pixel of the 2D text. The camera looks down -z from where that plane fills the sprite's view at the
// view's field of view, its view's top-left on that origin; as a point of the plane is shown at the pixel whose
// corner it is, the 3D text is laid where the 2D text is drawn. An orthographic view shows its orthoHeight in the
// sprite's height wherever it stands, so there only the top-left is met, at the distance a perspective view takes,
// and the text is as large as the ratio of the two heights makes it.
bool TextBuddy::fitCamera(IZunMmXSpriteActor& actor, int32_t width, int32_t height) {
  if (!hidden_ || cameraManual() || width <= 0 || height <= 0) return false;
  const auto services = query<IZunMmXValueServices>(host_);
  const auto vectors = query<IZunMmVectorServices>(host_);
  ScriptValue camera, angle, projection;
  Ref<IZunMmXValue> view;
  if (!services || !vectors || failed(actor.GetProp(named("camera"), camera)) || camera.isVoid() ||
      failed(services->ValueToXValue(camera, view)) || failed(view->GetProp(camera, named("fieldOfView"), {}, angle)) ||
      !angle.isNumber()) {
    return false;
  }
  const double halfAngle = angle.number() / 2 * std::numbers::pi / 180;
  if (!(halfAngle > 0 && halfAngle < std::numbers::pi / 2)) return false;
  const double distance = height / 2.0 / std::tan(halfAngle);
  double unitsAPixel = 1;
  if (succeeded(view->GetProp(camera, named("projection"), {}, projection)) && projection.isSymbol() &&
      projection.symbol() == named("orthographic")) {
    ScriptValue orthoHeight;
    if (failed(view->GetProp(camera, named("orthoHeight"), {}, orthoHeight)) || !orthoHeight.isNumber() ||
        !(orthoHeight.number() > 0)) {
      return false;
    }
    unitsAPixel = orthoHeight.number() / height;
  }
  const MmVector position{static_cast<float>(width / 2.0 * unitsAPixel),
                          static_cast<float>(-height / 2.0 * unitsAPixel), static_cast<float>(distance), 1.0f};
  const MmVector rotation{0, 0, 0, 1.0f};
  for (const auto& [name, vector] : {std::pair{"cameraPosition", position}, {"cameraRotation", rotation}}) {
    ScriptValue value;
    if (succeeded(vectors->VectorToValue(vector, value))) (void)hidden_->SetProp(named(name), value);
  }
  return true;
}

void TextBuddy::showExtrusion() {
  if (!hidden_) return;
  extrudedLooks_ = asset_->looksChanged();
  // The sprites fit the camera to the extrusion as they next draw it.
  struct Refit {
    TextBuddy& companion;
    ~Refit() { companion.refitSprites(); }
  } refit{*this};
  const ScriptValue receiver = ScriptValue::makeVoid();
  const ScriptValue lookup[] = {receiver, "Text"};
  ZunMmCallInfo model{.method = named("model"), .args = lookup, .result = {}};
  (void)hidden_->CallFunction(model);
  const auto services = query<IZunMmXValueServices>(host_);
  Ref<IZunMmXValue> shown;
  if (services && !model.result.isVoid() && succeeded(services->ValueToXValue(model.result, shown))) {
    // The model's extruder is drawn again; another resource gives way to a new extrusion.
    ScriptValue resource, type;
    Ref<IZunMmXValue> held;
    if (succeeded(shown->GetProp(model.result, named("resource"), {}, resource)) &&
        succeeded(services->ValueToXValue(resource, held)) &&
        succeeded(held->GetProp(resource, named("type"), {}, type)) && type.isSymbol() &&
        type.symbol() == named("extruder")) {
      (void)drawExtrusion(resource);
      return;
    }
    ZunMmCallInfo extrusion{.method = named("extrude3D"), .args = std::span(&receiver, 1), .result = {}};
    if (succeeded(extrude(extrusion))) (void)shown->SetProp(named("resource"), {}, extrusion.result);
    return;
  }
  ZunMmCallInfo extrusion{.method = named("extrude3D"), .args = std::span(&receiver, 1), .result = {}};
  if (failed(extrude(extrusion))) return;
  const ScriptValue made[] = {receiver, "Text", extrusion.result};
  ZunMmCallInfo create{.method = named("newModel"), .args = made, .result = {}};
  (void)hidden_->CallFunction(create);
}

const TextBuddyRecord& TextBuddy::recordToStore() {
  pullProperties();
  return record_;
}

// What the 3D member may have changed, back into the stored settings.
void TextBuddy::pullProperties() {
  if (!hidden_) return;
  IZunMmUtils& utils = asset_->utils();
  const auto colors = query<IZunMmColor>(host_);
  const auto vectors = query<IZunMmVectorServices>(host_);
  const auto get = [&](std::string_view name, ScriptValue& value) {
    return succeeded(hidden_->GetProp(named(name), value));
  };
  ScriptValue value;
  if (get("reflectivity", value)) (void)utils.ValueToInteger(value, record_.reflectivity);
  Symbol symbol;
  if (get("directionalPreset", value) && succeeded(utils.ValueToSymbol(value, symbol)))
    record_.directionalPreset = indexOf(kPresetNames, symbol);
  if (get("textureType", value) && succeeded(utils.ValueToSymbol(value, symbol)))
    record_.textureType = indexOf(kTextureTypeNames, symbol);
  if (std::string texture; get("textureMember", value) && succeeded(utils.ValueToString(value, texture)))
    record_.textureMember = texture.substr(0, kLongestTextureName);
  for (const std::string_view light : {"specularColor", "ambientColor", "directionalColor"}) {
    ColorRecord color;
    if (!colors || !get(light, value) || failed(colors->ValueToColor(value, color))) continue;
    RgbTriple rgb{color.red, color.green, color.blue};
    if (color.kind != ColorKind::Rgb) (void)colors->IndexToRGB(color.red, rgb);
    record_.*lightColor(named(light)) = {rgb.red, rgb.green, rgb.blue, 0};
  }
  MmVector vector;
  if (vectors && get("cameraPosition", value) && succeeded(vectors->ValueToVector(value, vector)))
    record_.cameraPosition = vector;
  if (vectors && get("cameraRotation", value) && succeeded(vectors->ValueToVector(value, vector)))
    record_.cameraRotation = vector;
}

ZunResult TextBuddy::getProp(Symbol name, ScriptValue& value) {
  IZunMmUtils& utils = asset_->utils();
  // Until the stored text is read, the member shows in no mode yet: it answers the one it will show in.
  if (name == named("displayMode")) {
    const bool shown3D =
        threeD() || (!asset_->mediaLoaded() && record_.displayMode == static_cast<int64_t>(TextDisplayMode::ThreeD));
    return value = named(shown3D ? "mode3D" : "modeNormal"), kOk;
  }
  if (name == named("vertexList")) return kErrNotImplemented;
  if (name == named("displayFace")) {
    (void)asset_->lists().NewList(value);
    for (const auto& [bit, face] : {std::pair{kFaceFront, "front"}, {kFaceBack, "back"}, {kFaceTunnel, "tunnel"}}) {
      if (record_.displayFace & bit) (void)asset_->lists().Append(value, named(face));
    }
    return kOk;
  }
  if (name == named("bevelType")) {
    const auto type = static_cast<size_t>(record_.bevelType);
    return value = named(type < std::size(kBevelNames) ? kBevelNames[type] : "none"), kOk;
  }
  if (name == named("bevelDepth")) return value = utils.FloatToValue(double(record_.bevelDepth) / kFixedScale), kOk;
  if (name == named("tunnelDepth")) return value = utils.FloatToValue(double(record_.tunnelDepth) / kFixedScale), kOk;
  if (name == named("smoothness")) return value = utils.IntegerToValue(record_.smoothness), kOk;
  if (name == named("reflectivity") && !hidden_) return value = utils.IntegerToValue(record_.reflectivity), kOk;
  if (name == named("textureMember") && !hidden_) return value = utils.StringToValue(record_.textureMember), kOk;
  if (name == named("autoCameraPosition")) return value = utils.IntegerToValue(record_.cameraOverrides == 0), kOk;
  if (!hidden_) {
    if (name == named("directionalPreset")) return value = nameAt(kPresetNames, record_.directionalPreset), kOk;
    if (name == named("textureType")) return value = nameAt(kTextureTypeNames, record_.textureType), kOk;
    if (const auto field = lightColor(name); field && query<IZunMmColor>(host_)) {
      const BuddyColor& color = record_.*field;
      value = query<IZunMmColor>(host_)->ColorToValue(ColorRecord::fromRgb(color[0], color[1], color[2]));
      return kOk;
    }
  }
  if (name == named("diffuseColor") && !hidden_) return asset_->GetProp(named("color"), value);
  return hidden_ ? hidden_->GetProp(name, value) : kErrNoSuchProperty;
}

ZunResult TextBuddy::setProp(Symbol name, const ScriptValue& value) {
  IZunMmUtils& utils = asset_->utils();
  if (name == named("displayMode")) {
    Symbol mode;
    if (failed(utils.ValueToSymbol(value, mode))) return kErrNoSuchProperty;
    ZunResult result = kErrNoSuchProperty;
    if (mode == named("modeNormal")) result = setDisplayMode(TextDisplayMode::Normal);
    if (mode == named("mode3D")) result = setDisplayMode(TextDisplayMode::ThreeD);
    if (result == kErrNoSuchProperty) return result;
    // The mode asked for is the one the member shows in once its text is read, even where it shows in it already
    // or is not shown yet.
    if (succeeded(result))
      record_.displayMode =
          static_cast<int64_t>(mode == named("mode3D") ? TextDisplayMode::ThreeD : TextDisplayMode::Normal);
    changed();
    return result;
  }
  if (name == named("vertexList")) return kErrReadOnlyProperty;
  const auto storedThen = [&](ZunResult stored) {
    if (failed(stored)) return stored;
    const ZunResult result = hidden_ ? hidden_->SetProp(name, value) : kOk;
    changed();
    return result;
  };
  // The shape of the extrusion belongs to the extruder of the model "Text", which the 3D member itself knows nothing
  // of; before the first extrusion there is no model, and the stored value shapes that extrusion.
  const auto extrusionStored = [&] {
    const ZunResult result = hidden_ ? setOnExtruder(name, value) : kOk;
    changed();
    return result;
  };
  if (name == named("bevelType")) {
    Symbol type;
    (void)utils.ValueToSymbol(value, type);
    record_.bevelType = type == named("miter") ? 1 : type == named("round") ? 2 : 0;
    return extrusionStored();
  }
  if (name == named("bevelDepth") || name == named("tunnelDepth")) {
    double number = 0;
    if (const ZunResult result = utils.ValueToFloat(value, number); failed(result)) return result;
    (name == named("bevelDepth") ? record_.bevelDepth : record_.tunnelDepth) =
        static_cast<int64_t>(number * kFixedScale);
    return extrusionStored();
  }
  if (name == named("smoothness")) {
    int64_t number = 0;
    if (const ZunResult result = utils.ValueToInteger(value, number); failed(result)) return result;
    record_.smoothness = number == 0                                                 ? kLeastSmoothness
                         : static_cast<uint64_t>(number) > uint64_t{kMostSmoothness} ? kMostSmoothness
                                                                                     : number;
    return extrusionStored();
  }
  if (name == named("displayFace")) {
    int64_t faces = 0;
    const int32_t count = asset_->lists().Count(value);
    for (int32_t i = 1; i <= count; ++i) {
      ScriptValue entry;
      Symbol face;
      if (failed(asset_->lists().GetAt(value, i, entry)) || failed(utils.ValueToSymbol(entry, face))) continue;
      if (face == named("front")) faces |= kFaceFront;
      if (face == named("back")) faces |= kFaceBack;
      if (face == named("tunnel")) faces |= kFaceTunnel;
    }
    record_.displayFace = faces;
    return extrusionStored();
  }
  if (name == named("reflectivity")) return storedThen(utils.ValueToInteger(value, record_.reflectivity));
  if (name == named("directionalPreset") || name == named("textureType")) {
    Symbol symbol;
    (void)utils.ValueToSymbol(value, symbol);
    if (name == named("directionalPreset")) {
      record_.directionalPreset = indexOf(kPresetNames, symbol);
    } else {
      record_.textureType = indexOf(kTextureTypeNames, symbol);
    }
    return storedThen(kOk);
  }
  if (const auto field = lightColor(name)) {
    const auto colors = query<IZunMmColor>(host_);
    ColorRecord color;
    if (colors && succeeded(colors->ValueToColor(value, color))) {
      RgbTriple rgb{color.red, color.green, color.blue};
      if (color.kind != ColorKind::Rgb) (void)colors->IndexToRGB(color.red, rgb);
      record_.*field = {rgb.red, rgb.green, rgb.blue, 0};
    }
    return storedThen(kOk);
  }
  if (name == named("cameraPosition") || name == named("cameraRotation")) {
    const bool position = name == named("cameraPosition");
    MmVector vector;
    if (const auto vectors = query<IZunMmVectorServices>(host_);
        vectors && succeeded(vectors->ValueToVector(value, vector)))
      (position ? record_.cameraPosition : record_.cameraRotation) = vector;
    record_.cameraOverrides |= position ? kCameraPositionSet : kCameraRotationSet;
    return storedThen(kOk);
  }
  if (name == named("textureMember")) return storedThen(utils.ValueToString(value, record_.textureMember));
  if (name == named("autoCameraPosition")) {
    int64_t automatic = 0;
    (void)utils.ValueToInteger(value, automatic);
    record_.cameraOverrides = automatic == 0 ? 3 : 0;
    requestRender();
    changed();
    return kOk;
  }
  if (name == named("diffuseColor")) {
    if (hidden_) {
      if (const ZunResult result = hidden_->SetProp(name, value); failed(result)) return result;
    }
    int32_t keep = 1;
    (void)asset_->Notify(kNoticeKeepCompanionColour, &keep);
    const ZunResult result = asset_->SetProp(named("color"), value);
    keep = 0;
    (void)asset_->Notify(kNoticeKeepCompanionColour, &keep);
    return result;
  }
  return hidden_ ? hidden_->SetProp(name, value) : kErrNoSuchProperty;
}

ZunResult TextBuddy::callFunction(ZunMmCallInfo& call) {
  if (call.method == named("extrude3D")) return extrude(call);
  if (call.method == named("resetWorld") || call.method == named("revertToWorldDefaults")) {
    const ZunResult result = hidden_ ? hidden_->CallFunction(call) : kOk;
    record_.cameraOverrides = 0;
    // The world made anew shows the text again, and the camera is fitted to it.
    requestRender();
    return result;
  }
  return hidden_ ? hidden_->CallFunction(call) : kErrNoSuchMethod;
}

namespace {

// The text's outlines as a vertex list: each point a vertex with a y that points up, a curve's control points as
// handles of the vertices it joins, and #newCurve between contours.
struct OutlineVertex {
  double x = 0, y = 0, out[2] = {}, in[2] = {};  // the handles to the curve that leaves it and the one that comes
  bool breaks = false;                           // ends a contour in place of a point
};

// Twice the area that the contours enclose, counterclockwise counted positive; a curve is taken through the points
// of its control polygon, which wind about what it encloses as it does.
double signedArea(const std::vector<OutlineVertex>& vertices) {
  double area = 0;
  for (size_t first = 0; first < vertices.size();) {
    size_t end = first;
    while (end < vertices.size() && !vertices[end].breaks) ++end;
    double px = 0, py = 0;
    bool started = false;
    const auto to = [&](double x, double y) {
      if (started) area += px * y - x * py;
      px = x, py = y, started = true;
    };
    for (size_t i = first; i < end; ++i) {
      const OutlineVertex& v = vertices[i];
      if (i > first) {
        const OutlineVertex& before = vertices[i - 1];
        if (before.out[0] != 0 || before.out[1] != 0 || v.in[0] != 0 || v.in[1] != 0) {
          to(before.x + before.out[0], before.y + before.out[1]);
          to(v.x + v.in[0], v.y + v.in[1]);
        }
      }
      to(v.x, v.y);
    }
    if (end > first) to(vertices[first].x, vertices[first].y);
    first = end + 1;
  }
  return area;
}

std::vector<OutlineVertex> outlineVertices(const std::vector<OutlineStep>& steps) {
  using Vertex = OutlineVertex;
  std::vector<Vertex> vertices;
  for (const OutlineStep& step : steps) {
    switch (step.kind) {
      case OutlineStep::Kind::Move:
        if (!vertices.empty() && !vertices.back().breaks) vertices.push_back({.breaks = true});
        vertices.push_back({step.x[0], -step.y[0]});
        break;
      case OutlineStep::Kind::Line: vertices.push_back({step.x[0], -step.y[0]}); break;
      case OutlineStep::Kind::Curve: {
        if (vertices.empty() || vertices.back().breaks) break;
        Vertex& from = vertices.back();
        from.out[0] = step.x[0] - from.x, from.out[1] = -step.y[0] - from.y;
        Vertex to{step.x[2], -step.y[2]};
        to.in[0] = step.x[1] - to.x, to.in[1] = -step.y[1] - to.y;
        vertices.push_back(to);
        break;
      }
      case OutlineStep::Kind::Close:
        if (!vertices.empty() && !vertices.back().breaks) vertices.push_back({.breaks = true});
        break;
    }
  }
  // A contour of fewer than three points holds no area: the move that the layout leaves at its end is one.
  std::vector<Vertex> kept;
  for (size_t first = 0; first < vertices.size();) {
    size_t end = first;
    while (end < vertices.size() && !vertices[end].breaks) ++end;
    if (end - first >= 3) {
      if (!kept.empty()) kept.push_back({.breaks = true});
      kept.insert(kept.end(), vertices.begin() + static_cast<ptrdiff_t>(first),
                  vertices.begin() + static_cast<ptrdiff_t>(end));
    }
    first = end + 1;
  }
  vertices = std::move(kept);
  // The extruder raises each contour's wall on the right of the way it runs, and the fill counts windings, so the
  // outlines must run counterclockwise around what they fill, with y up. Fonts run their outer contours one way or
  // the other, and the y turned up reverses them again: when the text's contours enclose less than nothing, every
  // one of them is turned round, a curve's handles changing places.
  if (signedArea(vertices) < 0) {
    for (size_t first = 0; first < vertices.size();) {
      size_t end = first;
      while (end < vertices.size() && !vertices[end].breaks) ++end;
      std::reverse(vertices.begin() + static_cast<ptrdiff_t>(first), vertices.begin() + static_cast<ptrdiff_t>(end));
      for (size_t i = first; i < end; ++i) {
        std::swap(vertices[i].out[0], vertices[i].in[0]);
        std::swap(vertices[i].out[1], vertices[i].in[1]);
      }
      first = end + 1;
    }
  }
  return vertices;
}

ScriptValue pointValue(IZunMmList& lists, double x, double y) {
  ScriptValue list;
  lists.NewList(list);
  lists.Append(list, x);
  lists.Append(list, y);
  return list;
}

ZunResult outlineVertexList(ModuleServices& services, const std::vector<OutlineVertex>& vertices, ScriptValue& out) {
  using Vertex = OutlineVertex;
  IZunMmList& lists = services.lists();
  if (const ZunResult result = lists.NewList(out); failed(result)) return result;
  const auto point = [&](double x, double y) { return pointValue(lists, x, y); };
  for (const Vertex& vertex : vertices) {
    if (vertex.breaks) {
      lists.Append(out, named("newCurve"));
      continue;
    }
    ScriptValue item;
    if (const ZunResult result = lists.NewPropList(item); failed(result)) return result;
    lists.AddProp(item, named("vertex"), point(vertex.x, vertex.y));
    if (vertex.out[0] != 0 || vertex.out[1] != 0)
      lists.AddProp(item, named("handle1"), point(vertex.out[0], vertex.out[1]));
    if (vertex.in[0] != 0 || vertex.in[1] != 0)
      lists.AddProp(item, named("handle2"), point(vertex.in[0], vertex.in[1]));
    if (const ZunResult result = lists.Append(out, item); failed(result)) return result;
  }
  return kOk;
}

// A vertex list draws the whole text as one letter, which the extruder fills and merges as one: in time that grows
// with the square of its size, and within the 65,536 vertices of one mesh, which some two hundred letters pass.
// An outline of more segments than this is drawn again as several letters, up to the extruder's 64.
constexpr size_t kMostSegmentsALetter = 800;
constexpr size_t kMostLetters = 64;

struct Box {
  double left = 0, bottom = 0, right = 0, top = 0;
  void cover(double x, double y) {
    left = std::min(left, x), right = std::max(right, x);
    bottom = std::min(bottom, y), top = std::max(top, y);
  }
  bool holds(const Box& other) const {
    return left <= other.left && other.right <= right && bottom <= other.bottom && other.top <= top;
  }
};

struct Contour {
  size_t first = 0, end = 0;  // its vertices
  size_t segments = 0;        // as its curves are divided
  Box covers;                 // with its curves' control points, which hold the curves
  Box points;                 // its vertices alone
};

// The contours in order, with what each covers. A curve's control points count towards what it covers.
std::vector<Contour> contoursOf(const std::vector<OutlineVertex>& vertices, size_t curveSteps) {
  std::vector<Contour> contours;
  for (size_t first = 0; first < vertices.size();) {
    size_t end = first;
    while (end < vertices.size() && !vertices[end].breaks) ++end;
    if (end > first) {
      const Box start{vertices[first].x, vertices[first].y, vertices[first].x, vertices[first].y};
      Contour contour{first, end, 0, start, start};
      for (size_t i = first; i < end; ++i) {
        const OutlineVertex& v = vertices[i];
        contour.points.cover(v.x, v.y);
        contour.covers.cover(v.x, v.y);
        contour.covers.cover(v.x + v.out[0], v.y + v.out[1]);
        contour.covers.cover(v.x + v.in[0], v.y + v.in[1]);
        const bool curved =
            i > first && (vertices[i - 1].out[0] != 0 || vertices[i - 1].out[1] != 0 || v.in[0] != 0 || v.in[1] != 0);
        contour.segments += i == first ? 1 : curved ? curveSteps : 1;  // the first stands for the closing line
      }
      contours.push_back(contour);
    }
    first = end + 1;
  }
  return contours;
}

// The contours that must stay in one letter: a contour whose vertices lie within what another covers may be a hole
// of it, wherever the font puts the two in its order (a B may give both its holes before its outline).
std::vector<size_t> familiesOf(const std::vector<Contour>& contours) {
  std::vector<size_t> family(contours.size());
  for (size_t c = 0; c < family.size(); ++c) family[c] = c;
  const auto root = [&](size_t c) {
    while (family[c] != c) c = family[c] = family[family[c]];
    return c;
  };
  for (size_t c = 0; c < contours.size(); ++c) {
    for (size_t o = 0; o < contours.size(); ++o) {
      if (o != c && contours[o].covers.holds(contours[c].points)) family[root(c)] = root(o);
    }
  }
  for (size_t c = 0; c < family.size(); ++c) family[c] = root(c);
  return family;
}

// The contours gathered into letters of at most `most` segments where they can be, each family whole in the letter
// where its first contour comes, so that a letter's holes stay with it, however large it grows.
std::vector<std::vector<size_t>> lettersOf(const std::vector<Contour>& contours, const std::vector<size_t>& family,
                                           size_t most) {
  std::vector<size_t> segments(contours.size(), 0);           // of each family
  std::vector<std::vector<size_t>> members(contours.size());  // each family's contours in order
  for (size_t c = 0; c < contours.size(); ++c) {
    segments[family[c]] += contours[c].segments;
    members[family[c]].push_back(c);
  }
  std::vector<std::vector<size_t>> letters;  // the contours of each
  size_t filled = 0;
  for (size_t c = 0; c < contours.size(); ++c) {
    const size_t f = family[c];
    if (members[f].front() != c) continue;  // placed with its family's first contour
    if (letters.empty() || (filled > 0 && filled + segments[f] > most)) {
      letters.emplace_back();
      filled = 0;
    }
    letters.back().insert(letters.back().end(), members[f].begin(), members[f].end());
    filled += segments[f];
  }
  return letters;
}

// Draws the outline on the extruder again as several letters, when it is too large for one.
ZunResult drawInLetters(ModuleServices& services, IZunMmXValue& extruder, const ScriptValue& resource,
                        const std::vector<OutlineVertex>& vertices, size_t curveSteps) {
  const std::vector<Contour> contours = contoursOf(vertices, curveSteps);
  size_t segments = 0;
  for (const Contour& contour : contours) segments += contour.segments;
  if (segments <= kMostSegmentsALetter) return kOk;
  const std::vector<size_t> family = familiesOf(contours);
  std::vector<std::vector<size_t>> letters;
  for (size_t most = std::max(kMostSegmentsALetter, segments / kMostLetters);; most *= 2) {
    letters = lettersOf(contours, family, most);
    if (letters.size() <= kMostLetters) break;
  }
  IZunMmList& lists = services.lists();
  const auto call = [&](std::string_view method, std::vector<ScriptValue> args) {
    args.insert(args.begin(), resource);
    ZunMmCallInfo info{.method = named(method), .args = args, .result = ScriptValue::makeVoid()};
    return extruder.CallMethod(info);
  };
  const auto point = [&](double x, double y) { return pointValue(lists, x, y); };
  ZunResult result = call("startCompositePath", {});
  for (const std::vector<size_t>& letter : letters) {
    if (failed(result) || failed(result = call("startCompositeElement", {}))) break;
    for (size_t c : letter) {
      if (failed(result)) break;
      const Contour& contour = contours[c];
      call("startPath", {});
      result = call("moveTo", {point(vertices[contour.first].x, vertices[contour.first].y), ScriptValue(1)});
      for (size_t i = contour.first + 1; i < contour.end && !failed(result); ++i) {
        const OutlineVertex &before = vertices[i - 1], &v = vertices[i];
        if (before.out[0] == 0 && before.out[1] == 0 && v.in[0] == 0 && v.in[1] == 0) {
          result = call("lineTo", {point(v.x, v.y)});
        } else {
          result = call("curveTo", {point(before.x + before.out[0], before.y + before.out[1]),
                                    point(v.x + v.in[0], v.y + v.in[1]), point(v.x, v.y)});
        }
      }
      call("endPath", {});
    }
    if (!failed(result)) result = call("endCompositeElement", {point(0, 0)});
  }
  const ZunResult ended = call("endCompositePath", {});
  return failed(result) ? result : ended;
}

constexpr ZunResult kErrNameTaken3d = 0x80046006;
constexpr int kMostExtrusionNames = 10000;

}  // namespace

ZunResult TextBuddy::drawExtrusion(const ScriptValue& resource) {
  const auto services = query<IZunMmXValueServices>(asset_->callback());
  Ref<IZunMmXValue> extruder;
  if (!services || failed(services->ValueToXValue(resource, extruder))) return kErrNoSuchMember;
  auto* text = dynamic_cast<CZunText*>(asset_->text());
  if (!text) return kErrNoSuchMember;
  // The outlines are laid out with the options a render would give the engine: a kerning set since the last render
  // has reached only the member.
  (void)asset_->applyRenderOptions();
  std::vector<OutlineStep> steps;
  text->Outline(steps);
  const std::vector<OutlineVertex> vertices = outlineVertices(steps);
  ScriptValue vertexList;
  if (const ZunResult result = outlineVertexList(*asset_, vertices, vertexList); failed(result)) return result;
  ScriptValue faces;
  asset_->lists().NewList(faces);
  for (const auto& [bit, face] : {std::pair{kFaceFront, "front"}, {kFaceBack, "back"}, {kFaceTunnel, "tunnel"}}) {
    if (record_.displayFace & bit) asset_->lists().Append(faces, named(face));
  }
  // The smoothness goes first: curves are divided as they are drawn.
  const std::pair<std::string_view, ScriptValue> settings[] = {
      {"smoothness", record_.smoothness},
      {"tunnelDepth", static_cast<double>(record_.tunnelDepth) / kFixedScale},
      {"bevelDepth", static_cast<double>(record_.bevelDepth) / kFixedScale},
      {"bevelType", nameAt(kBevelNames, record_.bevelType)},
      {"displayFace", faces},
      {"vertexList", vertexList},
  };
  for (const auto& [name, value] : settings) {
    if (const ZunResult result = extruder->SetProp(named(name), {}, value); failed(result)) return result;
  }
  return drawInLetters(*asset_, *extruder, resource, vertices,
                       static_cast<size_t>(std::clamp<int64_t>(record_.smoothness, 1, 10)));
}

ZunResult TextBuddy::extrude(ZunMmCallInfo& call) {
  IZunCallback& host = asset_->callback();
  // The member whose world takes the extrusion: the one given, else the hidden 3D member of the 3D display mode.
  Ref<IZunVtMember> target;
  ScriptValue receiver = ScriptValue::makeVoid();
  if (call.args.size() > 1) {
    const auto values = query<IZunVtValue>(host);
    const auto player = query<IZunVtPlayer>(host);
    MovieMemberRef reference;
    Ref<IZunVtMovie> movie;
    if (!values || !player) return kErrNoInterface;
    if (failed(values->ValueToMemberRef(call.args[1], reference)) || failed(player->GetActiveMovie(movie)) ||
        failed(movie->GetMemberFromMemberRef(reference, target)) || !target) {
      return kErrMemberExpected;
    }
    receiver = call.args[1];
  } else if (!hidden_) {
    return kErrNoSuchMember;
  }
  const auto send = [&](Symbol method, std::vector<ScriptValue> args, ScriptValue& result) {
    args.insert(args.begin(), receiver);
    if (target) return target->SendMediaMessage(method, args, &result);
    ZunMmCallInfo inner{.method = method, .args = args, .result = ScriptValue::makeVoid()};
    const ZunResult code = hidden_->CallFunction(inner);
    result = inner.result;
    return code;
  };
  // A fresh name of the world's resources.
  ScriptValue resource;
  ZunResult made = kErrNameTaken3d;
  for (int n = 1; n <= kMostExtrusionNames && made == kErrNameTaken3d; ++n) {
    made = send(named("newModelResource"), {"Extrusion" + std::to_string(n), named("extruder")}, resource);
  }
  if (failed(made)) return made;
  if (const ZunResult result = drawExtrusion(resource); failed(result)) return result;
  call.result = resource;
  return kOk;
}

Ref<IZunUnknown> TextBuddy::makeOuterActor() {
  const auto actor = makeRef<CUberSprite>(*this, *host_, *asset_);
  actors_.push_back(actor.get());
  actor->swapInner(mode_);
  return actor;
}

void TextBuddy::forget(CUberSprite& actor) { std::erase(actors_, &actor); }

}  // namespace ruvi
