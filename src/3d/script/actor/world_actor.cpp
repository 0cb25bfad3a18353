#include "3d/script/actor/world_actor.h"

#include <algorithm>
#include <array>
#include <utility>

#include "3d/render/device/device.h"
#include "3d/render/textures/texture_object.h"
#include "3d/scene/schedule/task.h"
#include "3d/scene/views/view.h"
#include "3d/script/cameras/camera_wrapper.h"
#include "3d/script/member/world_asset.h"
#include "3d/script/renderer/renderer_services.h"
#include "3d/script/shaders/rendered_texture.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/vocabulary/vocabulary.h"
#include "3d/script/world/world_object.h"
#include "3d/worldfile/manager/load_manager.h"
#include "graphics/color/color_record.h"
#include "interfaces/host/callbacks.h"
#include "interfaces/host/movie.h"
#include "interfaces/host/player.h"
#include "interfaces/host/rich_values.h"
#include "platform/drawing/draw_context.h"

namespace ruvi {
namespace {

constexpr std::pair<ActorEvent, uint32_t> kMouseEvents[] = {
    {ActorEvent::MouseDown, mouse::kLeftDown},
    {ActorEvent::DoubleClick, mouse::kLeftDouble},
    {ActorEvent::MouseUp, mouse::kLeftUp},
    {ActorEvent::RightMouseDown, mouse::kRightDown},
    {ActorEvent::RightDoubleClick, mouse::kRightDouble},
    {ActorEvent::RightMouseUp, mouse::kRightUp},
    {ActorEvent::TouchBegan, mouse::kLeftDown},  // a touch presses the one button; its end comes as MouseUp
};

constexpr std::pair<ActorEvent, uint32_t> kKeyEvents[] = {
    {ActorEvent::KeyDown, key::kDown},
    {ActorEvent::KeyUp, key::kUp},
};

// The sprite's properties; the first seven are kept here, the rest are answered by the actor.
enum SpriteRow : size_t {
  kImageEnabled,
  kClickMode,
  kDirectToStage,
  kActiveCamera,
  kCameraPosition,
  kCameraRotation,
  kBgColor,
  kRenderer,
  kCamera,
  kTargetFramerate,
  kUseTargetFramerate,
  kAntiAliasingSupported,
  kAntiAliasingEnabled,
  kAntiAliasingMode,
  kSuspendUpdates,
};

constexpr std::string_view kClickModes[] = {"boundingBox", "object"};
constexpr uint8_t kHidden = kPropertyReadable | kPropertyWritable | kPropertyInternal;
constexpr uint8_t kFirstVariant = 0;
constexpr int32_t kSpritePropertiesVersion = 2;

constexpr PropertyRow kSpriteRows[] = {
    {.name = "imageEnabled",
     .kind = PropertyKind::Boolean,
     .access = kHidden,
     .defaults = {{{.number = 1}, {.number = 1}}},
     .minimum = 0,
     .maximum = 1},
    {.name = "clickMode",
     .kind = PropertyKind::Enumeration,
     .access = kHidden,
     .variant = kFirstVariant,
     .defaults = {{{.number = 1}, {.number = 1}}},
     .enumeration = kClickModes},
    {.name = "directToStage", .kind = PropertyKind::Boolean, .minimum = 0, .maximum = 1},
    {.name = "activeCamera",
     .kind = PropertyKind::Value,
     .access = kHidden,
     .defaults = {{{.text = kDefaultViewName}, {.text = kDefaultViewName}}},
     .literal = true},
    {.name = "cameraPosition",
     .kind = PropertyKind::Value,
     .defaults = {{{.text = "vector(0.0, 0.0, 250.0)"}, {.text = "vector(0.0, 0.0, 250.0)"}}}},
    {.name = "cameraRotation",
     .kind = PropertyKind::Value,
     .defaults = {{{.text = "vector(0.0, 0.0, 0.0)"}, {.text = "vector(0.0, 0.0, 0.0)"}}}},
    {.name = "bgColor",
     .kind = PropertyKind::Value,
     .defaults = {{{.text = "rgb( 0, 0, 0)"}, {.text = "rgb( 0, 0, 0)"}}}},
    {.name = "renderer", .kind = PropertyKind::Value, .variant = kFirstVariant, .computed = true},
    {.name = "camera", .kind = PropertyKind::Value, .variant = kFirstVariant, .computed = true},
    {.name = "targetFramerate", .kind = PropertyKind::Value, .variant = kFirstVariant, .computed = true},
    {.name = "useTargetFramerate", .kind = PropertyKind::Value, .variant = kFirstVariant, .computed = true},
    {.name = "antiAliasingSupported",
     .kind = PropertyKind::Boolean,
     .access = kPropertyReadable,
     .variant = kFirstVariant,
     .computed = true,
     .minimum = 0,
     .maximum = 1},
    {.name = "antiAliasingEnabled",
     .kind = PropertyKind::Boolean,
     .variant = kFirstVariant,
     .computed = true,
     .minimum = 0,
     .maximum = 1},
    {.name = "antiAliasingMode", .kind = PropertyKind::Value, .variant = kFirstVariant, .computed = true},
    {.name = "suspendUpdates",
     .kind = PropertyKind::Boolean,
     .variant = kFirstVariant,
     .computed = true,
     .minimum = 0,
     .maximum = 1},
};
static_assert(std::size(kSpriteRows) == kSuspendUpdates + 1);

// A name that no renderer or antialiasing mode has.
constexpr uint32_t kUnknownSetting = 9999;

// What the host's drawing gives the device to draw on: a view of the platform.
constexpr uint64_t kViewSurface = 9;

// The inks under which the world, drawn straight to the stage, leaves the stage's picture where it draws nothing.
constexpr int32_t kTransparentInk = 1;
constexpr int32_t kBlendInk = 32;
constexpr int32_t kBackgroundTransparentInk = 36;

// The copy ink at the blend of the sprite's ink.
BlitInk blendOf(const BlitInk& ink) { return {.blend = ink.blend, .useBlend = ink.useBlend}; }

// The grey that a held picture is read back over, to learn how much of the stage the world lets through.
constexpr int32_t kMatteGrey = 128;

// Results of a draw after which the renderer gives way to the software renderer, and the device is set up on its
// surface again at the next draw.
constexpr ZunResult kResetupResults[] = {kErrOutOfMemory, kErr3dTimeout, kErr3dCancelled};
bool cannotGoOn(ZunResult result) { return std::ranges::count(kResetupResults, result) != 0; }

// addCamera without a position puts the camera at the end.
constexpr int64_t kAtTheEnd = 1000000;

template <size_t N>
uint32_t engineCode(const std::pair<ActorEvent, uint32_t> (&table)[N], ActorEvent code) {
  for (const auto& [event, bits] : table) {
    if (event == code) return bits;
  }
  return 0;
}

}  // namespace

CZun3dActor::CZun3dActor(IZunCallback& callback, CZun3dAsset& asset)
    : ModuleObject(callback), asset_(&asset), device_(callback) {
  static int64_t actors = 0;
  serial_ = ++actors;
  device_.createDevice(false);
  // The camera that the sprite fits to its size is no change of a script's.
  device_.onRefit([this] { asset_->spareSpriteFit(); });
  properties_ = std::make_unique<PropertySet>(kSpriteRows, kSpritePropertiesVersion, callback);
  properties_->setChangeCallback(
      [this](size_t row, PropertyChange change, PropertyValue& value) { return propertyChanged(row, change, value); });
  properties_->setVariant(asset.variant());
  properties_->resetAll();
  properties_->copyAll(asset.propertyRows());
  asset.actorMade(*this);
}

CZun3dActor::~CZun3dActor() {
  leaveWindow();
  properties_->setChangeCallback({});
  asset_->actorGone(*this);
}

void CZun3dActor::copyMemberRow(Symbol property) {
  const PropertySet& member = asset_->propertyRows();
  if (const int32_t row = member.findRow(property); row >= 0) properties_->copyRow(member, static_cast<size_t>(row));
}

void CZun3dActor::worldRenewed() {
  CQLXView* view = camera();
  if (view && !shownRect_.empty()) device_.fitCamera(*view, shownRect_.width(), shownRect_.height());
}

void CZun3dActor::keepCameras() {
  KeptCameras kept;
  CQLXView* view = camera();
  if (view && qlxSucceeded(view->GetViewportOrigin(&kept.x, &kept.y)) &&
      qlxSucceeded(view->GetViewportSizeF(&kept.width, &kept.height)) &&
      qlxSucceeded(view->GetReferenceSize(&kept.referenceWidth, &kept.referenceHeight))) {
    kept.view = view;
  }
  // A chain that comes back on itself is kept once round.
  for (Ref<QLXView> at(view); at && std::ranges::find(kept.list, at) == kept.list.end();) {
    kept.list.push_back(at);
    Ref<QLXView> next;
    at->GetChainedView(&next);
    at = next;
  }
  kept_.push_back(std::move(kept));
}

void CZun3dActor::putBackCameras() {
  if (kept_.empty()) return;
  KeptCameras kept = std::move(kept_.back());
  kept_.pop_back();
  if (!kept.list.empty() && kept.list.front().get() == static_cast<QLXView*>(camera())) {
    // A camera that the file took out of the world leaves the list, as a deleted one does.
    std::erase_if(kept.list, [](const Ref<QLXView>& view) {
      Ref<QLXSceneGraph> graph;
      return qlxFailed(view->GetSceneGraph(&graph)) || !graph;
    });
    // Linked from the end, so that no link closes a circle of what is already put back.
    Ref<QLXView> after;
    for (auto at = kept.list.rbegin(); at != kept.list.rend(); ++at) {
      Ref<QLXView> next;
      (*at)->GetChainedView(&next);
      if (next != after) (*at)->SetChainedView(after.get());
      after = *at;
    }
  }
  if (!kept.view || kept.view.get() != camera()) return;
  float x = 0, y = 0, width = 0, height = 0;
  if (qlxSucceeded(kept.view->GetViewportOrigin(&x, &y)) &&
      qlxSucceeded(kept.view->GetViewportSizeF(&width, &height)) && x == kept.x && y == kept.y && width == kept.width &&
      height == kept.height) {
    return;
  }
  kept.view->SetViewportOrigin(kept.x, kept.y);
  kept.view->SetReferenceSize(kept.referenceWidth, kept.referenceHeight);
  kept.view->SetViewportSize(kept.width, kept.height);
}

void CZun3dActor::cameraReached(const ScriptValue& value) {
  Ref<CQLXView> view;
  if (!shownRect_.empty() || failed(viewOf(value, view))) return;
  if (view.get() == camera()) fitBeforeFirstDraw(*view);
}

CQLXView* CZun3dActor::camera() {
  CZun3dWorldEngine* world = asset_->World();
  if (!world) return nullptr;
  // A world made anew has a new default camera; one chosen in the world before is gone with it.
  if (!cameraChosen_ || cameraWorld_ != world->generation()) {
    camera_ = world->DefaultView();
    cameraWorld_ = world->generation();
    cameraChosen_ = true;
    device_.setCamera(camera_.get());
    applyBackground();
  }
  // A camera deleted from the world hands the sprite on to the next of its chain.
  bool passedOn = false;
  for (Ref<QLXSceneGraph> graph; camera_ && (qlxFailed(camera_->GetSceneGraph(&graph)) || !graph);) {
    Ref<QLXView> next;
    camera_->GetChainedView(&next);
    camera_ = qlxQuery<CQLXView>(next);
    passedOn = true;
  }
  if (passedOn) {
    device_.setCamera(camera_.get());
    applyBackground();
  }
  return camera_.get();
}

// The camera takes the place of the one the sprite drew through, and its rectangle in the sprite with it, so that the
// handler that put it there, by the sprite's camera, addCamera or deleteCamera, picks and projects through it before
// the next frame.
void CZun3dActor::setCamera(CQLXView* view) {
  camera();
  camera_ = Ref<CQLXView>(view);
  device_.setCamera(view);
  if (!view) return;
  if (!shownRect_.empty()) {
    device_.fitCamera(*view, shownRect_.width(), shownRect_.height());
  } else {
    fitBeforeFirstDraw(*view);
  }
}

void CZun3dActor::applyBackground() {
  const ScriptValue* colour = std::get_if<ScriptValue>(&properties_->stored(kBgColor));
  const auto colours = query<IZunMmColor>(callback());
  ColorRecord record;
  if (!camera_ || !colour || !colours || failed(colours->ValueToColor(*colour, record))) return;
  RgbTriple rgb{record.red, record.green, record.blue};
  if (record.kind == ColorKind::Index) utils().IndexToRGB(record.red, rgb);
  const float clear[4] = {rgb.red / 255.0f, rgb.green / 255.0f, rgb.blue / 255.0f, 0.0f};
  camera_->SetClearValue(clearvalue::kColor, clear);
}

ZunResult CZun3dActor::propertyChanged(size_t row, PropertyChange change, PropertyValue& value) {
  ++callbackDepth_;
  struct Depth {
    int& depth;
    ~Depth() { --depth; }
  } depth{callbackDepth_};
  const bool getting = change == PropertyChange::GetComputed;
  const ScriptValue* given = std::get_if<ScriptValue>(&value);
  const int64_t* word = std::get_if<int64_t>(&value);
  switch (row) {
    case kDirectToStage:
      // The stage reads the sprite's capabilities again, and draws it into the window or among the others.
      if ((change == PropertyChange::Reset || change == PropertyChange::Announced || !word ||
           *word != int64_t{directToStage()}) &&
          sprite()) {
        (void)sprite()->ForceRedraw();
      }
      return kOk;
    case kBgColor:
      if (cameraChosen_) applyBackground();
      return kOk;
    case kRenderer:
      // The renderers are probed when a script first asks, not before: a world needs no OpenGL until it draws.
      InitializeRenderer();
      if (getting) return value = ScriptValue(PropertySymbol(Kind3d::KnownRenderer, int32_t(device_.renderer()))), kOk;
      if (!given || !given->isSymbol()) return kErrSymbolExpected;
      {
        const int32_t code = LookupPropertyIndex(Kind3d::KnownRenderer, given->symbol());
        const uint32_t renderer = code < 0 ? kUnknownSetting : static_cast<uint32_t>(code);
        // A name that is no renderer's changes nothing.
        const ZunResult result = renderer < kRendererCount ? MapEngineResult(SetRenderer(renderer)) : kOk;
        device_.setRenderer(renderer);
        return result;
      }
    case kCamera: {
      if (getting) {
        CQLXView* view = camera();
        CZun3dWorld* world = asset_->ScriptWorld();
        if (!view || !world) return value = ScriptValue::makeVoid(), kOk;
        if (shownRect_.empty()) fitBeforeFirstDraw(*view);
        ScriptValue out;
        const ZunResult made = world->valueOf(NodeFamily(*view), static_cast<QLXNode*>(view), out);
        return value = out, made;
      }
      if (!given || given->isVoid() || (given->isInteger() && given->integer() == 0)) return setCamera(nullptr), kOk;
      if (given->isInteger()) return kErrTypeMismatch;
      // An object of a module that is no camera is refused; a value of any other kind leaves the camera as it is.
      Ref<IZunMmXValue> object;
      if (failed(unwrap(*given, object))) return kOk;
      Ref<CQLXView> view;
      if (const ZunResult found = viewOf(*given, view); failed(found)) return kErrTypeMismatch;
      setCamera(view.get());
      // A camera chosen anew takes the member's background, whatever the sprite's own was.
      copyMemberRow(symbolFor("bgColor"));
      return kOk;
    }
    case kTargetFramerate: {
      if (getting) {
        float rate = 0;
        const ZunResult result = device_.getTargetFrameRate(rate);
        return value = ScriptValue(static_cast<double>(rate)), result;
      }
      if (!given || !given->isNumber()) return kErrFloatExpected;
      return device_.setTargetFrameRate(static_cast<float>(given->number()));
    }
    case kUseTargetFramerate: {
      if (getting) {
        uint64_t use = 0;
        const ZunResult result = device_.getUseTargetFrameRate(use);
        return value = ScriptValue(static_cast<int64_t>(use)), result;
      }
      if (!given || !given->isNumber()) return kErrIntegerExpected;
      return device_.setUseTargetFrameRate(given->number() != 0 ? 1 : 0);
    }
    case kAntiAliasingSupported: InitializeRenderer(); return value = int64_t{device_.antiAliasingSupported()}, kOk;
    case kAntiAliasingEnabled:
      if (getting) return value = int64_t{device_.antiAliasingEnabled()}, kOk;
      InitializeRenderer();
      device_.setAntiAliasingEnabled(word ? *word : 0);
      return kOk;
    case kAntiAliasingMode: {
      if (getting) {
        return value = ScriptValue(PropertySymbol(Kind3d::AntiAliasingMode, int32_t(device_.antiAliasingMode()))), kOk;
      }
      if (!given || !given->isSymbol()) return kErrSymbolExpected;
      const int32_t mode = LookupPropertyIndex(Kind3d::AntiAliasingMode, given->symbol());
      device_.setAntiAliasingMode(mode < 0 ? kUnknownSetting : static_cast<uint32_t>(mode));
      return kOk;
    }
    case kSuspendUpdates:
      if (getting) return value = int64_t{suspendUpdates_}, kOk;
      if (const bool suspend = word && *word != 0; suspend != suspendUpdates_) {
        suspendUpdates_ = suspend;
        frameHeld_ = false;
        if (suspend) holdFrame();
      }
      return kOk;
    default: return kOk;
  }
}

bool CZun3dActor::directToStage() const {
  const int64_t* on = std::get_if<int64_t>(&properties_->stored(kDirectToStage));
  return on && *on != 0;
}

// What the world made in the window's context goes while the window is there to make it current.
void CZun3dActor::leaveWindow() {
  if (window_ && ui_IsLiveWindow(window_)) {
    window_->removeGlLayer(*this);
    device_.leaveWindow();
  }
  window_ = nullptr;
}

void CZun3dActor::drawInWindow(const GfxRect& area, GfxPoint windowSize) {
  if (callbackDepth_ > 0 || !asset_->World()) return;
  windowResult_ = device_.renderInWindow(area, windowSize, keepBackground_);
}

void CZun3dActor::windowContextEnds() {
  device_.leaveWindow();
  window_ = nullptr;
}

// What scripts reach through the sprite, its camera among them, is the member's world.
ZunResult CZun3dActor::GetProp(Symbol property, ScriptValue& value) {
  asset_->rememberUntouchedWorld();
  return properties_->get(property, value);
}

ZunResult CZun3dActor::SetProp(Symbol property, const ScriptValue& value) {
  asset_->rememberUntouchedWorld();
  return properties_->set(property, value);
}

ZunResult CZun3dActor::viewOf(const ScriptValue& value, Ref<CQLXView>& out) const {
  Ref<World3dWrapper> wrapper;
  if (const ZunResult result = unwrap(value, wrapper); failed(result)) return result;
  QLXMarker* object = wrapper->alive() ? wrapper->object() : nullptr;
  out = object ? qlxQuery<CQLXView>(object) : nullptr;
  return out ? kOk : kErrTypeMismatch;
}

int32_t CZun3dActor::cameraCount() {
  int32_t count = 0;
  Ref<QLXView> view(camera());
  // A chain that comes back on itself is counted once round.
  for (QLXView* first = view.get(); view && count < 1000; ++count) {
    Ref<QLXView> next;
    view->GetChainedView(&next);
    view = next.get() == first ? nullptr : next;
  }
  return count;
}

ZunResult CZun3dActor::cameraAt(ZunMmCallInfo& call) {
  if (call.args.size() != 2) return kErrArguments1;
  if (!call.args[1].isNumber()) return kErrIntegerExpected;
  const auto index = WholeNumber<int64_t>(call.args[1]);
  if (index < 1 || index > cameraCount()) return kErrOutOfRange;
  Ref<QLXView> view(camera());
  // The first is the sprite's camera, as the sprite's camera property gives it.
  if (index == 1 && shownRect_.empty()) fitBeforeFirstDraw(*camera());
  for (int64_t step = 1; step < index; ++step) {
    Ref<QLXView> next;
    view->GetChainedView(&next);
    view = next;
  }
  CZun3dWorld* world = asset_->ScriptWorld();
  const auto node = qlxQuery<QLXNode>(view);
  if (!world || !node) return kErr3dGone;
  return world->valueOf(NodeFamily(*node), node.get(), call.result);
}

ZunResult CZun3dActor::addCamera(ZunMmCallInfo& call) {
  call.result = 0;
  if (call.args.size() != 2 && call.args.size() != 3) return kErrArguments2;
  Ref<CQLXView> added;
  if (failed(viewOf(call.args[1], added))) {
    call.failure = "addCamera takes a camera of the sprite's 3D world, and a place in its list of cameras";
    return kErrFailed;
  }
  const int64_t position = call.args.size() == 3 && call.args[2].isNumber()
                               ? std::max<int64_t>(WholeNumber<int64_t>(call.args[2]), 1)
                               : kAtTheEnd;
  QLXView* const newView = added.get();
  // A camera already in the chain, before or after the place, would make the chain a circle: it is not added.
  for (Ref<QLXView> view(camera()); view;) {
    if (view.get() == newView) return kOk;
    Ref<QLXView> next;
    view->GetChainedView(&next);
    view = next;
  }
  Ref<QLXView> before, at(camera());
  for (int64_t step = 1; step < position && at; ++step) {
    Ref<QLXView> next;
    at->GetChainedView(&next);
    before = at;
    at = next;
  }
  newView->SetChainedView(at.get());
  if (before) {
    before->SetChainedView(newView);
  } else {
    setCamera(added.get());
  }
  call.result = 1;
  return kOk;
}

ZunResult CZun3dActor::deleteCamera(ZunMmCallInfo& call) {
  if (call.args.size() != 2) return kErrArguments1;
  const ScriptValue& which = call.args[1];
  Ref<CQLXView> named;
  if (!which.isNumber() && failed(viewOf(which, named))) return kErrArguments1;
  const int64_t position = WholeNumber<int64_t>(which);
  Ref<QLXView> before, at(camera());
  for (int64_t step = 1; at; ++step) {
    if (named ? at.get() == static_cast<QLXView*>(named.get()) : step == position) break;
    Ref<QLXView> next;
    at->GetChainedView(&next);
    before = at;
    at = next;
  }
  if (!at && named) call.failure = "deleteCamera was given a camera that the sprite does not show";
  if (!at) return named ? kErrArguments1 : kErrOutOfRange;
  Ref<QLXView> next;
  at->GetChainedView(&next);
  at->SetChainedView(nullptr);
  if (before) {
    before->SetChainedView(next.get());
  } else {
    setCamera(next ? qlxQuery<CQLXView>(next).get() : nullptr);
  }
  return kOk;
}

// The engine texture of a texture's script value, and whether its wrapper keeps the images of renderings.
struct RenderTarget {
  Ref<QLXTextureObject> texture;
  RenderedTextureImage* images = nullptr;
  Ref<World3dWrapper> wrapper;
};

ZunResult renderTargetOf(const ModuleServices& services, const ScriptValue& value, uint8_t kind, RenderTarget& out) {
  if (failed(services.unwrap(value, out.wrapper)) || !out.wrapper->alive()) return kErrBadParam;
  out.texture = qlxQuery<QLXTextureObject>(out.wrapper->object());
  uint8_t source = 0;
  if (!out.texture || qlxFailed(out.texture->GetAttribute(texture_key::kSource, 1, &source)) || source != kind) {
    return kErrBadParam;
  }
  // The flags' lowest bit asks for the rendered pixels as the texture's image.
  uint32_t flags = 0;
  out.texture->GetAttribute(texture_key::kRenderTargetFlags, 4, &flags);
  if (flags & 1) out.images = dynamic_cast<RenderedTextureImage*>(out.wrapper.get());
  return kOk;
}

ZunResult CZun3dActor::renderedImage(ZunMmCallInfo& call) {
  if (call.args.size() != 4) return kErrArguments3;
  Ref<CQLXView> view;
  if (failed(viewOf(call.args[1], view))) return kErrBadParam;
  if (!call.args[2].isNumber() || !call.args[3].isNumber()) return kErrIntegerExpected;
  const auto side = [](const ScriptValue& value) { return WholeNumber<uint32_t>(value); };
  return device_.renderViewToImage(view.get(), side(call.args[2]), side(call.args[3]), &call.result);
}

ZunResult CZun3dActor::renderToTexture(ZunMmCallInfo& call) {
  if (call.args.size() != 3) return kErrArguments2;
  Ref<CQLXView> view;
  RenderTarget target;
  if (failed(viewOf(call.args[1], view)) ||
      failed(renderTargetOf(*this, call.args[2], texture_source_kind::kRenderTarget, target))) {
    return kErrBadParam;
  }
  ScriptValue image;
  const ZunResult result =
      device_.renderViewToTexture(view.get(), target.texture.get(), target.images ? &image : nullptr);
  if (succeeded(result) && target.images && !image.isNone()) target.images->setRenderedImage(image);
  return result;
}

// (camera, face, cube texture [, texture]) renders one face, the texture taking the image; (cube texture, six
// cameras) renders every face in turn.
ZunResult CZun3dActor::renderToCubeMap(ZunMmCallInfo& call) {
  constexpr size_t kFaces = 6;
  const size_t count = call.args.size() - 1;
  if (count != 3 && count != 4 && count != 7) return kErrArguments5;
  if (count == 7) {
    RenderTarget cube;
    if (failed(renderTargetOf(*this, call.args[1], texture_source_kind::kCubeRenderTarget, cube))) return kErrBadParam;
    for (size_t face = 0; face < kFaces; ++face) {
      Ref<CQLXView> view;
      if (failed(viewOf(call.args[2 + face], view))) return kErrBadParam;
      if (const ZunResult result =
              device_.renderViewToCubeFace(view.get(), cube.texture.get(), static_cast<uint32_t>(face), nullptr);
          failed(result)) {
        return result;
      }
    }
    return kOk;
  }
  Ref<CQLXView> view;
  RenderTarget cube, flat;
  if (failed(viewOf(call.args[1], view)) || !call.args[2].isNumber() ||
      failed(renderTargetOf(*this, call.args[3], texture_source_kind::kCubeRenderTarget, cube))) {
    return kErrBadParam;
  }
  const double face = call.args[2].number();
  if (!(face >= 1 && face <= kFaces)) return kErrBadParam;
  if (count == 4 && failed(renderTargetOf(*this, call.args[4], texture_source_kind::kRenderTarget, flat))) {
    return kErrBadParam;
  }
  const bool keepImage = count == 4 && cube.images && flat.images;
  ScriptValue image;
  const ZunResult result = device_.renderViewToCubeFace(view.get(), cube.texture.get(), static_cast<uint32_t>(face) - 1,
                                                        keepImage ? &image : nullptr);
  if (succeeded(result) && keepImage && !image.isNone()) flat.images->setRenderedImage(image);
  return result;
}

// The sprite's camera by its place in the world's cameras, a number that scripts can only hand back.
ZunResult CZun3dActor::actorCamera(ZunMmCallInfo& call) {
  CQLXView* view = camera();
  CZun3dWorld* world = asset_->ScriptWorld();
  if (!view || !world) {
    call.failure = "getActorCamera finds no camera: the sprite shows none";
    return kErr3dGone;
  }
  for (int32_t at = 0;; ++at) {
    Ref<QLXMarker> found;
    if (failed(world->byIndex(Family3d::Cameras, at, found))) return kErr3dGone;
    if (qlxQuery<CQLXView>(found).get() == view) return call.result = at + 1, kOk;
  }
}

ZunResult CZun3dActor::CallFunction(ZunMmCallInfo& call) {
  asset_->rememberUntouchedWorld();
  if (call.method == symbolFor("cameraCount")) return call.result = cameraCount(), kOk;
  if (call.method == symbolFor("camera")) return cameraAt(call);
  if (call.method == symbolFor("addCamera")) return addCamera(call);
  if (call.method == symbolFor("deleteCamera")) return deleteCamera(call);
  if (call.method == symbolFor("getRenderedImage")) return renderedImage(call);
  if (call.method == symbolFor("renderToTexture")) return renderToTexture(call);
  if (call.method == symbolFor("renderToCubeMap")) return renderToCubeMap(call);
  if (call.method == symbolFor("getActorCamera")) return actorCamera(call);
  if (call.method == symbolFor("getZunInterface")) return call.result = serial_, kOk;
  if (call.method == symbolFor("showProps")) return properties_->print(), kOk;
  return kErrNoSuchMethod;
}

// Pointer, focus, window, play-state, begin and end, and frame events, and idle ones straight to the stage, where the
// sprite draws into the window; the sprite takes the blend ink.
ZunResult CZun3dActor::GetCaps(ActorCaps& caps) {
  const bool direct = directToStage();
  caps = {.events = kActorWantsPointer | kActorWantsFocus | kActorWantsWindow | kActorWantsPlayState |
                    kActorWantsBeginEnd | kActorWantsFrameStart | (direct ? kActorWantsIdle : 0u),
          .spriteFlags = kActorFocusOption | kActorTakesBlendInk,
          .drawMode = direct ? ActorDrawMode::Window : ActorDrawMode::Unset,
          .defaultDrawMode = direct ? ActorDrawMode::Window : ActorDrawMode::Offscreen};
  return kOk;
}

// A world moves on its own clock, so each frame draws it anew.
ZunResult CZun3dActor::CollectChanges(const SpriteInfo& sprite, IZunMmSpriteInvalidate& changes) {
  changes.InvalidateRect(sprite.rect);
  return kOk;
}

ZunResult CZun3dActor::Image(const SpriteInfo& sprite, const ActorContext&, IZunMmGC& target) {
  CZun3dWorldEngine* world = asset_->World();
  const GfxRect& rect = sprite.rect;
  if (!world || rect.empty() || callbackDepth_ > 0) return kOk;
  // A sprite resized while its updates are suspended is drawn whole at its new size, and held so from then on. A
  // sprite drawn among the others is drawn whole at every redraw of its place, which a script's change to the world
  // asks for too: it blits the frame it holds then, as long as it holds one.
  const bool resized =
      !shownRect_.empty() && (rect.width() != shownRect_.width() || rect.height() != shownRect_.height());
  if (suspendUpdates_ && !resized && (!(sprite.flags & kSpriteInfoFullDraw) || holdsFrameAmongOthers())) {
    return showHeldFrame(sprite, target);
  }
  // A world still loading is not drawn until scripts could use it.
  if (!asset_->loadedFarEnough()) return kErrWorldNotReady;
  shownRect_ = rect;
  shownSize_ = sizeInMovie(rect);
  CQLXView* view = camera();
  if (!view) return kOk;
  ApplyCameraPostEffects(*view);
  // Drawing starts OpenGL, so the renderers are known from the first draw on.
  InitializeRenderer();
  // A frame drawn straight into the window failed when the window showed it; this draw answers for it, and sets the
  // device up again first. Where the software renderer takes over from the renderer that failed, it draws at once,
  // the failed one not set up again.
  const ZunResult shown = std::exchange(windowResult_, kOk);
  if (cannotGoOn(shown)) {
    setUpAgain_ = true;
    if (FallBackToSoftwareRenderer(authoring())) return drawOnSurface(sprite, target, *view);
  }
  const ZunResult result = drawOnSurface(sprite, target, *view);
  // A renderer that cannot draw gives way to the software renderer, which draws the frame once more.
  if (cannotGoOn(result) && FallBackToSoftwareRenderer(authoring())) return drawOnSurface(sprite, target, *view);
  return failed(result) ? result : shown;
}

bool CZun3dActor::authoring() const {
  const auto info = query<IZunAppInfo>(callback());
  std::string mode;
  return info && !failed(info->GetInfo(AppInfo::RunMode, mode)) && mode == "Author";
}

// After a draw that could not go on the device is set up on its surface again at the next.
ZunResult CZun3dActor::drawOnSurface(const SpriteInfo& sprite, IZunMmGC& target, CQLXView& view) {
  const ZunResult result = drawFrame(sprite, target, view);
  setUpAgain_ = cannotGoOn(result);
  return result;
}

// Before the sprite first draws, the camera that a script takes from it is fitted to the sprite's rectangle as its
// first frame will fit it, so that a handler such as beginSprite reads the camera's rectangle and projects through it
// in the sprite's pixels.
void CZun3dActor::fitBeforeFirstDraw(CQLXView& view) {
  const auto vtSprite = query<IZunVtSpriteCallback>(sprite());
  GfxRect rect;
  if (!vtSprite || failed(vtSprite->GetSpriteRect(rect)) || rect.empty()) return;
  device_.setSpriteSize({rect.width(), rect.height()});
  device_.fitCamera(view, rect.width(), rect.height());
  // The fit is the sprite's, not the script's: what the script changes next is told from the world as now fitted.
  asset_->rememberUntouchedWorld();
}

GfxPoint CZun3dActor::sizeInMovie(const GfxRect& rect) const {
  const GfxPoint size{rect.width(), rect.height()};
  const auto vtSprite = query<IZunVtSpriteCallback>(sprite());
  Ref<IZunVtMovie> movie;
  if (!vtSprite || failed(vtSprite->GetMovie(movie)) || !movie) return size;
  const auto coords = query<IZunVtMovieCoords>(movie.get());
  GfxPoint topLeft = rect.topLeft(), bottomRight{rect.right, rect.bottom};
  // Both fail on a stage that is not scaled.
  if (!coords || failed(coords->UnmapPoint(topLeft)) || failed(coords->UnmapPoint(bottomRight))) return size;
  const GfxPoint unscaled = bottomRight - topLeft;
  return unscaled.x > 0 && unscaled.y > 0 ? unscaled : size;
}

ZunResult CZun3dActor::drawFrame(const SpriteInfo& sprite, IZunMmGC& target, CQLXView& view) {
  const GfxRect& rect = sprite.rect;
  device_.setSpriteSize(sizeInMovie(rect));
  // The device is set up on its surface at the first draw, and again only when the renderer's settings change or
  // a draw could not go on.
  if (device_.checkSettings()) setUpAgain_ = true;
  if (setUpAgain_) {
    device_.createDevice(false);
    device_.setDrawTargetKind(kViewSurface);
    device_.setSurfaceRect({rect.top, rect.left, rect.bottom, rect.right});
    const ZunResult setUp = device_.createDevice(true);
    device_.setCamera(&view);
    if (failed(setUp)) return kErr3dCancelled;
  }
  // Straight to the stage the world draws when the window shows its next frame, over the stage's picture.
  const DrawTarget surface = target.GetSurface();
  auto* window = surface.kind == SurfaceKind::View ? static_cast<Window*>(surface.view) : nullptr;
  if (window && window != window_) leaveWindow();
  if (window && directToStage() && device_.canRenderInWindow() && ui_IsLiveWindow(window)) {
    keepBackground_ = sprite.ink.code == kTransparentInk || sprite.ink.code == kBlendInk ||
                      sprite.ink.code == kBackgroundTransparentInk;
    if (window->drawWithGl(*this, rect)) {
      window_ = window;
      frameBlitted_ = false;
      return kOk;
    }
  }
  leaveWindow();
  frameBlitted_ = false;
  // Among the others, under an ink that lets the stage through where the world draws nothing, the world is laid over
  // what lies beneath as in the window, at the sprite's blend: a picture's ink would key out the sprite's back colour
  // wherever the world drew it, and leave the world's own background.
  if (sprite.ink.code == kTransparentInk || sprite.ink.code == kBackgroundTransparentInk) {
    keepBackground_ = true;
    heldMatte_.clear();
    if (const ZunResult held = holdMatte(); failed(held)) return held;
    const ZunResult blitted = blitMatte(rect, target, blendOf(sprite.ink));
    frameBlitted_ = succeeded(blitted);
    return blitted;
  }
  heldMatte_.clear();
  if (const ZunResult rendered = device_.renderFrame(rect.width(), rect.height()); failed(rendered)) return rendered;
  const ZunResult blitted = blitFrame(rect, sprite.ink, target);
  frameBlitted_ = succeeded(blitted);
  return blitted;
}

// A sprite drawn straight to the stage shows nothing of the world in a frame it does not draw in, so it keeps the
// world as it stands when updates are suspended, before a script changes it, as a frame read back; and again after
// each whole redraw while they stay suspended. A frame that could not be drawn in the window, or that a sprite drawn
// among the others drew, was read back and blitted already: that one is held.
void CZun3dActor::holdFrame() {
  if (!window_) {
    // The frame blitted among the others, as a picture or laid over what was beneath.
    if (frameBlitted_) frameHeld_ = true;
    return;
  }
  if (setUpAgain_ || shownRect_.empty()) return;
  leaveWindow();
  heldMatte_.clear();
  frameHeld_ = succeeded(holdMatte());
}

// In the window the world drew over the stage's picture: only its views' rectangles, where they clear their colour,
// and its models. The held frame keeps that much, and the stage and the sprites beneath show through the rest.
ZunResult CZun3dActor::holdMatte() {
  // What the world lets through of a grey beneath it, unlike what it lets through of white, is not lost where a model
  // that adds its colour reaches full strength.
  static constexpr std::array<float, 3> kBlack{0, 0, 0},
      kGrey{kMatteGrey / 255.0f, kMatteGrey / 255.0f, kMatteGrey / 255.0f};
  const int32_t width = shownRect_.width(), height = shownRect_.height();
  // Under an ink that keeps the stage the views clear no colour of their own.
  const bool viewsClear = !keepBackground_;
  if (const ZunResult result = device_.renderFrame(width, height, &kBlack, viewsClear); failed(result)) return result;
  std::vector<uint32_t> overBlack = device_.frame().pixels();
  if (const ZunResult result = device_.renderFrame(width, height, &kGrey, viewsClear); failed(result)) return result;
  const CZun3dWorldRenderer& overGrey = device_.frame();
  if (overGrey.pixels().size() != overBlack.size()) return kErrInternal;
  // Over black a pixel holds what the world added there; what grey adds to it is the share of the pixel beneath that
  // the world lets through, channel by channel, as a model that multiplies lets a colour through. A channel that grey
  // fills is one the world adds to and lets through whole.
  std::vector<uint32_t> through(overBlack.size());
  for (size_t at = 0; at < overBlack.size(); ++at) {
    const uint32_t added = overBlack[at], grey = overGrey.pixels()[at];
    uint32_t share = 0;
    for (const int shift : {16, 8, 0}) {
      const int32_t drawn = static_cast<int32_t>((added >> shift) & 0xFF),
                    over = static_cast<int32_t>((grey >> shift) & 0xFF);
      const int32_t kept = over == 255 ? 255 : std::clamp((over - drawn) * 255 / kMatteGrey, 0, 255);
      share |= static_cast<uint32_t>(kept) << shift;
    }
    overBlack[at] = added | 0xFF000000;
    through[at] = share;
  }
  heldMatte_ = std::move(overBlack);
  heldThrough_ = std::move(through);
  matteSize_ = {overGrey.width(), overGrey.height()};
  matteDrawnFor_ = overGrey.drawnFor();
  return kOk;
}

bool CZun3dActor::holdsFrameAmongOthers() {
  if (directToStage()) return false;
  holdFrame();
  return frameHeld_;
}

ZunResult CZun3dActor::showHeldFrame(const SpriteInfo& sprite, IZunMmGC& target) {
  holdFrame();
  if (!frameHeld_ || (directToStage() && target.GetSurface().kind != SurfaceKind::View)) return kOk;
  shownRect_ = sprite.rect;
  shownSize_ = sizeInMovie(sprite.rect);
  if (heldMatte_.empty()) return blitFrame(sprite.rect, sprite.ink, target);
  // Straight to the stage the world takes no blend; among the others it does.
  return blitMatte(sprite.rect, target, directToStage() ? BlitInk{} : blendOf(sprite.ink));
}

ZunResult CZun3dActor::blitFrame(const GfxRect& rect, const BlitInk& ink, IZunMmGC& target) {
  const CZun3dWorldRenderer& shown = device_.frame();
  DrawContext frame(Surface{reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(shown.pixels().data())),
                            static_cast<ptrdiff_t>(shown.width()) * 4, shown.width(), shown.height(), 32});
  Ref<IZunMmGC> source;
  if (const ZunResult result = utils().NewGC({.kind = SurfaceKind::Bitmap, .context = &frame}, source);
      failed(result)) {
    return result;
  }
  // A frame drawn smaller than the sprite it was drawn for, which no render target could hold, is stretched over it.
  const GfxRect drawn = {rect.left, rect.top, rect.left + shown.drawnFor().x, rect.top + shown.drawnFor().y};
  return target.Blit(drawn, *source, {0, 0, shown.width(), shown.height()}, ink);
}

// The stage beneath, read back, is let through and added to as the world did in the window, and put back.
ZunResult CZun3dActor::blitMatte(const GfxRect& rect, IZunMmGC& target, const BlitInk& blend) {
  const size_t count = static_cast<size_t>(matteSize_.x) * matteSize_.y;
  if (heldMatte_.size() != count || heldThrough_.size() != count) return kErrInternal;
  std::vector<uint32_t> beneath(count, 0xFF000000);
  DrawContext frame(Surface{reinterpret_cast<uint8_t*>(beneath.data()), static_cast<ptrdiff_t>(matteSize_.x) * 4,
                            matteSize_.x, matteSize_.y, 32});
  Ref<IZunMmGC> source;
  if (const ZunResult result = utils().NewGC({.kind = SurfaceKind::Bitmap, .context = &frame}, source);
      failed(result)) {
    return result;
  }
  const GfxRect drawn{rect.left, rect.top, rect.left + matteDrawnFor_.x, rect.top + matteDrawnFor_.y};
  const GfxRect whole{0, 0, matteSize_.x, matteSize_.y};
  if (const ZunResult result = source->Blit(whole, target, drawn); failed(result)) return result;
  for (size_t at = 0; at < count; ++at) {
    const uint32_t stage = beneath[at], added = heldMatte_[at], share = heldThrough_[at];
    uint32_t pixel = 0xFF000000;
    for (const int shift : {16, 8, 0}) {
      const uint32_t kept = ((stage >> shift) & 0xFF) * ((share >> shift) & 0xFF);
      pixel |= std::min<uint32_t>(255, ((added >> shift) & 0xFF) + (kept + 127) / 255) << shift;
    }
    beneath[at] = pixel;
  }
  return target.Blit(drawn, *source, whole, blend);
}

// Mouse and key events go on to the sprite's scripts after the world has them. The world's simulation time runs
// while the movie plays and the member's one sprite is on the stage.
ZunResult CZun3dActor::Event(const ActorEventRecord& event, const ActorContext& context, bool& handled) {
  if (callbackDepth_ > 0) return kOk;
  CZun3dWorldEngine* world = asset_->World();
  if (!world) return handled = false, kOk;
  const bool loading = asset_->loadPending();
  const bool onlySprite = asset_->actorCount() == 1;
  // A member saved with its animation off starts its world's players standing.
  if (event.code == ActorEvent::PlayStarted || (event.code == ActorEvent::BeginSprite && context.moviePlaying)) {
    ScriptValue animating;
    if (!failed(asset_->GetProp(symbolFor("animationEnabled"), animating)) && animating.isInteger() &&
        animating.integer() == 0) {
      if (CZun3dWorld* scripted = asset_->ScriptWorld()) scripted->enableAnimation(false);
    }
  }
  if (const uint32_t bits = engineCode(kMouseEvents, event.code)) {
    // The world is picked in the camera's rectangle, which is in the movie's own pixels.
    GfxPoint at = event.pointer - shownRect_.topLeft();
    if (shownRect_.width() > 0 && shownRect_.height() > 0 && shownSize_.x > 0 && shownSize_.y > 0) {
      at = {static_cast<int32_t>(int64_t(at.x) * shownSize_.x / shownRect_.width()),
            static_cast<int32_t>(int64_t(at.y) * shownSize_.y / shownRect_.height())};
    }
    // Sprites of one member share its cameras, which keep the size of the sprite drawn last: the clicked one's is
    // the size that the world and the sprite's own handlers pick in.
    if (CQLXView* view = camera(); view && !shownRect_.empty()) {
      device_.fitCamera(*view, shownRect_.width(), shownRect_.height());
    }
    world->SubmitMouse(bits, at.x, at.y);
    handled = false;
    return kOk;
  }
  if (const uint32_t keyBits = engineCode(kKeyEvents, event.code)) {
    world->SubmitKey(keyBits, static_cast<uint32_t>(event.value), static_cast<uint32_t>(event.data));
    handled = false;
    return kOk;
  }
  switch (event.code) {
    // A window of the movie came or went: the device is set up on its surface again, and may draw straight into a
    // window once more where that failed before.
    case ActorEvent::FirstWindow:
    case ActorEvent::LastWindow: setUpAgain_ = true; break;
    // The stage's window came or moved: the renderers are probed again too, and one that failed is usable again.
    case ActorEvent::StageRectChanged:
      setUpAgain_ = true;
      ProbeRenderersAgain();
      break;
    case ActorEvent::Idle:
    case ActorEvent::FrameStart:
    case ActorEvent::StateChanged: handled = true; break;
    case ActorEvent::BeginSprite:
      if (context.moviePlaying && onlySprite && !loading) world->SetClockRunning(true);
      handled = true;
      break;
    case ActorEvent::EndSprite:
      if (onlySprite && !loading) world->SetClockRunning(false);
      handled = false;
      break;
    case ActorEvent::PlayStarted:
      if (!loading) world->SetClockRunning(true);
      break;
    case ActorEvent::PlayStopped:
      world->SetClockRunning(false);
      world->Service();
      break;
    default: handled = false; break;
  }
  return kOk;
}

}  // namespace ruvi
