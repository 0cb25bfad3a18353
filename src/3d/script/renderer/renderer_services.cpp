/*
 * Works out which renderer can draw, keeps the process-wide settings that follow from that, and
 * presents them to scripts. A probe starts the OpenGL ES layer briefly in the stage window's
 * context and stores what it read; SetRenderer then makes a usable renderer active and copies
 * those stored limits into the shared settings. InitializeRenderer has to run before the script
 * object reads or sets a known property, which otherwise answers kErr3dGone. Probe results are
 * remembered, so a change of stage window needs ProbeRenderersAgain. CZun3dRenderServices holds no
 * settings of its own: it turns symbols into table indexes and reads or writes the shared set.
 */
#include "3d/script/renderer/renderer_services.h"

#include <algorithm>

#include "3d/render/gles/gles_layer.h"
#include "3d/script/module/module_hold.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/vocabulary/vocabulary.h"
#include "platform/window/gl_calls.h"
#include "platform/window/window.h"

namespace ruvi {
namespace {

constexpr uint32_t kOpenGL = static_cast<uint32_t>(Renderer3d::OpenGL);
constexpr uint32_t kSoftware = static_cast<uint32_t>(Renderer3d::Software);
constexpr uint32_t kUnknownRenderer = 9999;

// The properties of renderer services, by their place in the names of the renderer's properties.
enum RendererProperty : int32_t {
  // GetProp and SetProp switch on the index that the name table gives, so these must keep the
  // order of the Kind3d::Renderer table; a property inserted in one place only shifts all that
  // follow it.
  kRendererProperty,
  kDeviceList,
  kModifiers,
  kPrimitives,
  kTextureRenderFormatProperty,
  kDepthBufferDepth,
  kColorBufferDepth,
  kPixelAspectRatio,
  kHardwareAntialiasing,
  kMultiTexturing,
};
constexpr int32_t kGetHardwareInfo = 0;

// The keys of the hardware information, by their place.
enum HardwareKey : int32_t {
  kPresent,
  kVendor,
  kModel,
  kVersion,
  kMaxTextureSize,
  kSupportedFormats,
  kTextureUnits,
  kDepthRange,
  kColorRange,
};

// One object for the whole process, handed out by reference through rendererSettings().
// InitializeRenderer assigns fresh defaults into it and does not replace it, so references taken
// earlier stay valid.
RendererSettings settings;

// A capability may come back as a number or as a flag, and both end up as an integer: a flag of
// true gives 1. A failed query, or a value of another type such as text, gives `otherwise`.
int32_t capabilityNumber(CQLXRenderLayer2& layer, QLXCapability kind, int32_t otherwise) {
  QLXCapabilityValue value;
  if (qlxFailed(layer.GetCapability(kind, &value))) return otherwise;
  if (const int32_t* number = std::get_if<int32_t>(&value)) return *number;
  if (const bool* flag = std::get_if<bool>(&value)) return *flag ? 1 : 0;
  return otherwise;
}

// An empty text counts as no answer, so the scripts and the renderer key get "Unknown" for it too.
std::string capabilityText(CQLXRenderLayer2& layer, QLXCapability kind) {
  QLXCapabilityValue value;
  if (qlxFailed(layer.GetCapability(kind, &value))) return "Unknown";
  const std::string* text = std::get_if<std::string>(&value);
  return text && !text->empty() ? *text : "Unknown";
}

// Runs `read` on the OpenGL ES render layer started in the stage window's own context, the one that the world will
// draw in, and puts the context that was current back. A context of its own would cost the first frame as much again
// as the window's.
template <class Read>
QLXRESULT withProbeLayer(Window& stage, Read read) {
  // This has to be read before the stage's context is made current, or there would be nothing to
  // go back to.
  const GlContext previous = gl_CurrentContext();
  QLXRESULT result = qlx::kNotSupported;
  if (stage.makeGlCurrent()) {
    GlContext window = gl_CurrentContext();
    const Ref<CQLXRenderLayerOpenGL> layer = CQLXRenderLayerOpenGL::Create();
    QLXRenderLayerInit init;
    // The layer is given the context that makeGlCurrent has just made current. Shutdown follows
    // whether or not the start succeeded, and `read` runs only on a started layer.
    result = layer->Initialize(&window, &init);
    if (qlxSucceeded(result)) result = read(*layer);
    layer->Shutdown();
  }
  // When no context was current before, there is none to restore and the stage's own is left as it
  // is.
  if (previous) gl_MakeCurrent(previous);
  return result;
}

// What the OpenGL ES layer tells of its limits, read as it proves that it starts, so that choosing the renderer later
// needs no context started again.
struct LayerReadings {
  int32_t textureUnits = 0, maxTextureWidth = 64, maxTextureHeight = 64;
  bool formatsRead = false;
  std::array<bool, 8> formats{};
  int32_t multisample = 0, antiAliasing = 0;
};
// Filled by the probe and copied into the settings by applyCapabilities. Being separate, the
// readings outlast a reset of the settings.
LayerReadings readings;

// The renderer draws in the stage's window: a player that shows none, as the authoring program, has no renderer.
Window* stageWindowShown() {
  Window* stage = ui_GetFirstWindow();
  return stage && stage->visible() ? stage : nullptr;
}

// Answers whether the renderer can be used and remembers the answer, also when it is no. A probe
// made while no stage is shown therefore stays a failure until ProbeRenderersAgain clears the
// flags.
bool probe(uint32_t renderer) {
  if (renderer >= kRendererCount) return false;
  // This comes before the OpenGL test because the software renderer is marked probed and usable by
  // hand in FallBackToSoftwareRenderer, and is then answered from here.
  if (settings.probed[renderer]) return settings.usable[renderer];
  if (renderer != kOpenGL) return false;
  // The layer's own feature query finds no renderer by feature; a layer that starts is the renderer.
  Window* stage = stageWindowShown();
  // With no stage shown, `stage` is null and the layer is never started. The texts and readings
  // change only when the layer starts; after a failure they keep their former values.
  const bool available = stage && qlxSucceeded(withProbeLayer(*stage, [](CQLXRenderLayer2& layer) {
                           settings.identity = capabilityText(layer, QLXCapability::RendererText);
                           settings.vendor = capabilityText(layer, QLXCapability::VendorText);
                           settings.version = capabilityText(layer, QLXCapability::VersionText);
                           settings.model = settings.identity;
                           readings.textureUnits = capabilityNumber(layer, QLXCapability::TextureUnits, 0);
                           readings.maxTextureWidth = capabilityNumber(layer, QLXCapability::MaxTextureWidth, 64);
                           readings.maxTextureHeight = capabilityNumber(layer, QLXCapability::MaxTextureHeight, 64);
                           readings.formatsRead = qlxSucceeded(layer.GetSupportedTextureFormats(&readings.formats));
                           readings.multisample = capabilityNumber(layer, QLXCapability::MultisampleExtension, 0);
                           readings.antiAliasing = capabilityNumber(layer, QLXCapability::MultisampleSupported, 0);
                           return qlx::kOk;
                         }));
  settings.present[renderer] = settings.usable[renderer] = available;
  settings.probed[renderer] = true;
  return available;
}

// Copies the probe's readings into the settings for the active renderer. Only OpenGL has readings;
// with the software renderer or none active, the settings stay as they are and the answer is kOk.
QLXRESULT applyCapabilities() {
  if (settings.active != kOpenGL) return qlx::kOk;
  // OpenGL may still be active with its usable flag cleared, as in the middle of
  // ProbeRenderersAgain. The settings are then left alone until a new probe succeeds.
  if (!settings.usable[kOpenGL]) return qlx::kNotSupported;
  settings.textureUnits = readings.textureUnits;
  settings.maxTextureWidth = readings.maxTextureWidth;
  settings.maxTextureHeight = readings.maxTextureHeight;
  // If the formats could not be read, the former list stays, and the search below runs over the
  // readings without finding a new one.
  if (readings.formatsRead) settings.textureFormats = readings.formats;
  if (!settings.textureFormats[settings.textureRenderFormat]) {
    // The loop does not stop at the first hit, so the highest supported format wins: if 3 is
    // chosen but only 1 and 4 are supported, the choice ends at 4. With none supported it stays at
    // 3.
    for (uint32_t format = 0; format < readings.formats.size(); ++format) {
      if (readings.formats[format]) settings.textureRenderFormat = format;
    }
  }
  // The stage's context has a 24-bit depth buffer and 32-bit colour.
  settings.depthDepths = {false, false, true, true, false};
  // The flags go by place in kBufferDepths, {1, 8, 16, 24, 32}, so this one marks 32 bits alone,
  // and the depth flags above mark 16 and 24.
  settings.colorDepths = {false, false, false, false, true};
  // A script's choice of 16 survives a new choice of renderer; a depth other than 16 or 24 becomes
  // 24.
  if (settings.depthBufferDepth != 16 && settings.depthBufferDepth != 24) settings.depthBufferDepth = 24;
  settings.colorBufferDepth = 32;
  settings.multisample = readings.multisample;
  if (settings.active != kSoftware) settings.antiAliasingCapable = readings.antiAliasing;
  return qlx::kOk;
}

Symbol nameIn(Kind3d table, uint32_t index) { return PropertySymbol(table, static_cast<int32_t>(index)); }

int32_t indexIn(Kind3d table, Symbol name) { return LookupPropertyIndex(table, name); }

// Lists the names of a table in table order. With `only`, a name is listed when its flag is set:
// flags set at 1 alone give a list of the one name at place 1. Places beyond the flags are left
// out, while a null `only` lists every name.
ZunResult listOf(IZunMmList& lists, Kind3d table, const std::array<bool, kRendererCount>* only, ScriptValue& out) {
  if (const ZunResult made = lists.NewList(out); failed(made)) return made;
  for (int32_t index = 0; index < PropertyCount(table); ++index) {
    if (only && (static_cast<size_t>(index) >= only->size() || !(*only)[index])) continue;
    if (const ZunResult added = lists.Append(out, nameIn(table, index)); failed(added)) return added;
  }
  return kOk;
}

// Turns flags into depths: {false, false, true, true, false} becomes [16, 24].
ZunResult depthList(IZunMmList& lists, const std::array<bool, 5>& flags, ScriptValue& out) {
  if (const ZunResult made = lists.NewList(out); failed(made)) return made;
  for (size_t i = 0; i < flags.size(); ++i) {
    if (flags[i]) lists.Append(out, kBufferDepths[i]);
  }
  return kOk;
}

}  // namespace

RendererSettings& rendererSettings() { return settings; }

// With nothing active this names the default renderer, which is itself 0 when the probe found
// none.
uint32_t GetRenderer() { return settings.active != 0 ? settings.active : settings.defaultRenderer; }

// Makes a renderer active if it can be used. Any other number in range leaves the active renderer
// as it was, and the answer then tells of the renderer that stayed. Numbers from kRendererCount up
// are refused before anything changes.
QLXRESULT SetRenderer(uint32_t renderer) {
  if (renderer >= kRendererCount) return qlx::kNotSupported;
  if (renderer == 0) renderer = settings.defaultRenderer;
  probe(renderer);
  if ((renderer == kOpenGL || renderer == kSoftware) && settings.usable[renderer]) settings.active = renderer;
  // Without a default renderer, none is chosen.
  if (renderer == 0) settings.active = 0;
  const QLXRESULT queried = applyCapabilities();
  // A mode chosen under a capable renderer must not outlive it, so it falls back to 0 here.
  if (!settings.antiAliasingCapable) settings.hardwareAntiAliasing = 0;
  return queried;
}

QLXRESULT InitializeRenderer() {
  if (settings.initialised) return qlx::kOk;
  // The reset must come before the probe, which writes its flags and texts into these settings.
  settings = RendererSettings{};
  settings.defaultRenderer = probe(kOpenGL) ? kOpenGL : 0;
  settings.active = 0;
  // The probe inside this call is answered from the remembered flag, so the layer is not started
  // twice. Finding no renderer is no failure: 0 stays active and the answer is kOk. `initialised`
  // is set whatever the result, so later calls answer kOk at once.
  const QLXRESULT result = SetRenderer(0);
  settings.initialised = true;
  return result;
}

bool FallBackToSoftwareRenderer(bool keepFailed) {
  const uint32_t failed = GetRenderer();
  if (failed == kSoftware) return false;
  // The failed renderer stays marked as probed, so a later probe answers that it is not usable
  // without starting the layer again.
  if (!keepFailed && failed < kRendererCount) settings.usable[failed] = false;
  // These flags must be set before SetRenderer, since no probe finds the software renderer by
  // itself. `present` is left alone, so the device list does not gain it.
  settings.usable[kSoftware] = settings.probed[kSoftware] = true;
  SetRenderer(kSoftware);
  return true;
}

void ProbeRenderersAgain() {
  settings.usable = settings.present = settings.probed = {};
  // Before the first initialisation clearing is enough, as InitializeRenderer probes by itself.
  if (!settings.initialised) return;
  const uint32_t active = GetRenderer();
  // The software renderer that took over goes on drawing, and new devices take it on.
  if (active == kSoftware) settings.usable[kSoftware] = settings.probed[kSoftware] = true;
  SetRenderer(kSoftware);
  // With the usable flags cleared, this call probes OpenGL in the new window and takes over its
  // fresh limits.
  if (active != kSoftware) SetRenderer(active);
}

// Builds the key from the texts of the last probe; `renderer` picks only the first letter. With
// identity "A B", model "A B" and version "ES 3", renderer 1 gives "oA B=AB!ES3$". The model and
// version lose the characters "=", "!" and "$", which separate the parts, while the identity goes
// in as it stands.
std::string BuildRendererKey(uint32_t renderer) {
  const auto plain = [](std::string text) {
    std::erase_if(text, [](char c) { return std::string_view("\t !$*=^").find(c) != std::string_view::npos; });
    return text;
  };
  const char letter = renderer == 1 ? 'o' : renderer == 2 ? '5' : renderer == 3 ? '7' : renderer == 5 ? '9' : 's';
  return std::string(1, letter) + settings.identity + "=" + plain(settings.model) + "!" + plain(settings.version) + "$";
}

CZun3dRenderServices::CZun3dRenderServices(IZunCallback& callback) : ModuleObject(callback) {
  AcquireModuleServices(callback);
}

CZun3dRenderServices::~CZun3dRenderServices() { ReleaseModuleServices(); }

ZunResult CZun3dRenderServices::GetHardwareInfo(ScriptValue& out) const {
  IZunMmList& list = lists();
  if (const ZunResult made = list.NewPropList(out); failed(made)) return made;
  const auto add = [&](HardwareKey key, const ScriptValue& value) {
    return list.AddProp(out, nameIn(Kind3d::RendererHardware, key), value);
  };
  ScriptValue size, formats, depths, colours;
  list.NewList(size);
  list.Append(size, settings.maxTextureWidth);
  list.Append(size, settings.maxTextureHeight);
  std::array<bool, kRendererCount> supported{};
  // The target has kRendererCount places because listOf takes flags of that size. Both counts are
  // 6; more formats than renderers would make this copy write past the end.
  std::copy_n(settings.textureFormats.begin(), kTextureRenderFormatCount, supported.begin());
  listOf(list, Kind3d::TextureRenderFormat, &supported, formats);
  depthList(list, settings.depthDepths, depths);
  depthList(list, settings.colorDepths, colours);
  // Counts the renderers other than automatic (0) and software (4), so a player that has fallen
  // back to software, its failed renderer given up, reports 0.
  const bool hardware = settings.usable[1] || settings.usable[2] || settings.usable[3] || settings.usable[5];
  // The order of these pairs is the order in which the keys appear in the script's property list.
  for (const auto& [key, value] : {std::pair<HardwareKey, ScriptValue>{kPresent, hardware ? 1 : 0},
                                   {kVendor, settings.vendor},
                                   {kModel, settings.model},
                                   {kVersion, settings.version},
                                   {kMaxTextureSize, size},
                                   {kSupportedFormats, formats},
                                   {kTextureUnits, settings.textureUnits},
                                   {kDepthRange, depths},
                                   {kColorRange, colours}}) {
    if (const ZunResult added = add(key, value); failed(added)) return added;
  }
  return kOk;
}

ZunResult CZun3dRenderServices::GetProp(const ScriptValue&, Symbol property, ValueSpan, ScriptValue& out) {
  const int32_t index = indexIn(Kind3d::Renderer, property);
  // An unknown name is told before the state is looked at, so it gets kErrNoSuchProperty even
  // while the settings are not initialised.
  if (index == kNoSuchName || index < 0) return kErrNoSuchProperty;
  if (!settings.initialised) return kErr3dGone;
  switch (index) {
    case kRendererProperty: out = nameIn(Kind3d::KnownRenderer, GetRenderer()); return kOk;
    case kDeviceList: {
      // Each renderer is probed first so that its `present` flag is up to date; those already
      // probed cost nothing.
      for (uint32_t renderer = 0; renderer < kRendererCount; ++renderer) probe(renderer);
      return listOf(lists(), Kind3d::KnownRenderer, &settings.present, out);
    }
    case kModifiers: return listOf(lists(), Kind3d::KnownModifier, nullptr, out);
    case kPrimitives: return listOf(lists(), Kind3d::KnownPrimitive, nullptr, out);
    case kTextureRenderFormatProperty:
      out = nameIn(Kind3d::TextureRenderFormat, settings.textureRenderFormat);
      return kOk;
    case kDepthBufferDepth: out = settings.depthBufferDepth; return kOk;
    case kColorBufferDepth: out = settings.colorBufferDepth; return kOk;
    case kPixelAspectRatio: out = static_cast<double>(settings.pixelAspectRatio); return kOk;
    case kHardwareAntialiasing:
      out = nameIn(Kind3d::HardwareAntiAliasingMode, settings.hardwareAntiAliasing);
      return kOk;
    case kMultiTexturing: out = settings.multiTexturing ? 1 : 0; return kOk;
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dRenderServices::SetProp(Symbol property, ValueSpan, const ScriptValue& value) {
  const int32_t index = indexIn(Kind3d::Renderer, property);
  if (index == kNoSuchName || index < 0) return kErrNoSuchProperty;
  if (!settings.initialised) return kErr3dGone;
  const auto symbolIndex = [&](Kind3d table) {
    // A negative index for a name that the table lacks turns into a very large unsigned number, so
    // the range checks below refuse it just as they refuse 9999.
    return value.isSymbol() ? static_cast<uint32_t>(indexIn(table, value.symbol())) : kUnknownRenderer;
  };
  switch (index) {
    case kRendererProperty: {
      const uint32_t renderer = symbolIndex(Kind3d::KnownRenderer);
      // The name at place 0 is accepted and chooses the default renderer through SetRenderer.
      return renderer >= kRendererCount ? kErrBadParam : MapEngineResult(SetRenderer(renderer));
    }
    case kTextureRenderFormatProperty: {
      const uint32_t format = symbolIndex(Kind3d::TextureRenderFormat);
      if (format >= kTextureRenderFormatCount) return kErrBadParam;
      // A format the hardware lacks is ignored.
      if (settings.textureFormats[format]) settings.textureRenderFormat = format;
      return kOk;
    }
    case kDepthBufferDepth: {
      if (!value.isNumber()) return kErrIntegerExpected;
      const auto depth = WholeNumber<int32_t>(value);
      const auto* at = std::find(kBufferDepths.begin(), kBufferDepths.end(), depth);
      // A depth must be one of the listed ones and also be offered: with OpenGL active, 16 and 24
      // pass, 32 is listed but its flag is off, and 20 is not listed at all.
      if (at == kBufferDepths.end() || !settings.depthDepths[at - kBufferDepths.begin()]) return kErrBadParam;
      settings.depthBufferDepth = depth;
      return kOk;
    }
    case kPixelAspectRatio: {
      if (!value.isNumber()) return kErrFloatExpected;
      // Written as a negated comparison so that NaN is refused along with zero and negative
      // numbers.
      if (!(value.number() > 0)) return kErrBadParam;
      settings.pixelAspectRatio = static_cast<float>(value.number());
      return kOk;
    }
    case kHardwareAntialiasing: {
      const uint32_t mode = symbolIndex(Kind3d::HardwareAntiAliasingMode);
      if (mode > 1) return kErrBadParam;
      // On a renderer that cannot antialias, a valid mode is accepted without an error but stays
      // 0.
      settings.hardwareAntiAliasing = settings.antiAliasingCapable ? mode : 0;
      return kOk;
    }
    case kMultiTexturing:
      if (!value.isInteger()) return kErrTypeMismatch;
      settings.multiTexturing = value.integer() != 0;
      return kOk;
    // The lists of what is there, and the colour depth, are only read: they are refused as properties that cannot
    // be set, not as ones that the settings lack.
    default: return kErrReadOnlyProperty;
  }
}

ZunResult CZun3dRenderServices::CallMethod(ZunMmCallInfo& call) {
  if (LookupMethodIndex(Kind3d::Renderer, call.method) != kGetHardwareInfo) return kErrNoSuchMethod;
  if (!settings.initialised) return kErr3dGone;
  return GetHardwareInfo(call.result);
}

ZunResult CZun3dRenderServices::StringRep(ScriptValue& text) {
  text = "renderServices( Global )";
  return kOk;
}

ZunResult CZun3dRenderServices::GetIlk(Symbol& ilk) {
  ilk = KindSymbol(Kind3d::Renderer);
  return kOk;
}

// Asked with VOID, the object names its ilk; asked with anything else, it answers 1 for its own
// ilk symbol and 0 otherwise.
ZunResult CZun3dRenderServices::IsIlk(const ScriptValue& asked, ScriptValue& answer) {
  if (asked.isVoid()) {
    answer = KindSymbol(Kind3d::Renderer);
    return kOk;
  }
  answer = asked.isSymbol() && asked.symbol() == KindSymbol(Kind3d::Renderer) ? 1 : 0;
  return kOk;
}

}  // namespace ruvi
