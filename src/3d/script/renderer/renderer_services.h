// The renderer services that scripts reach through getRendererServices(): which renderers the machine has, which
// one draws, and its settings and limits. The settings are one set for the process, probed on first use; OpenGL ES
// is the one renderer that can be present, and it is present when its render layer starts on a hidden context.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "3d/base/result.h"
#include "interfaces/kit/default_value.h"
#include "interfaces/kit/module_object.h"

namespace ruvi {

// Renderers by their number, as the names of known renderers list them.
enum class Renderer3d : uint32_t { Auto = 0, OpenGL = 1, DirectX5 = 2, DirectX7 = 3, Software = 4, DirectX9 = 5 };
inline constexpr uint32_t kRendererCount = 6;
inline constexpr uint32_t kTextureRenderFormatCount = 6;
// 5:5:5:1, the format of textures that set none of their own until a script chooses another.
inline constexpr uint32_t kDefaultTextureRenderFormat = 3;
// The depths that buffers are listed with, in bits.
inline constexpr std::array<int32_t, 5> kBufferDepths = {1, 8, 16, 24, 32};

struct RendererSettings {
  bool initialised = false;
  uint32_t active = 0;
  uint32_t defaultRenderer = 0;
  std::array<bool, kRendererCount> usable{}, present{}, probed{};
  std::array<bool, 8> textureFormats{};
  uint32_t textureRenderFormat = kDefaultTextureRenderFormat;
  std::array<bool, 5> depthDepths{}, colorDepths{};
  int32_t depthBufferDepth = 24;
  int32_t colorBufferDepth = 32;
  int32_t maxTextureWidth = 64, maxTextureHeight = 64;
  int32_t textureUnits = 0;
  float pixelAspectRatio = 1.0f;
  int32_t multisample = 0;
  bool antiAliasingCapable = false;
  uint32_t hardwareAntiAliasing = 0;
  bool multiTexturing = true;
  std::string vendor = "Unknown", model = "Unknown", version = "Unknown", identity = "Unknown";
};

// The process's settings, probed once; the renderer services of every member share them.
RendererSettings& rendererSettings();
// Probes the renderers once. Answers the first failure.
QLXRESULT InitializeRenderer();
// OpenGL and, once it took over from a renderer that failed, the software renderer can be chosen; 0 chooses the
// default renderer.
QLXRESULT SetRenderer(uint32_t renderer);
uint32_t GetRenderer();
// The renderer in use could not draw: unless it is the software renderer, the software renderer takes over, and
// the failed one is no longer usable unless `keepFailed`. Answers whether the software renderer took over.
bool FallBackToSoftwareRenderer(bool keepFailed);
// A stage window came: the renderers are probed again, and the one in use is chosen anew through the software
// renderer, which stays in use where it had taken over.
void ProbeRenderersAgain();
// A probe of renderer 1 builds the key of its identity, model and version without their special characters.
std::string BuildRendererKey(uint32_t renderer);

class CZun3dRenderServices final : public ModuleObject<DefaultValue> {
 public:
  explicit CZun3dRenderServices(IZunCallback& callback);
  ~CZun3dRenderServices() override;

  ZunResult GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override;
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override;
  ZunResult CallMethod(ZunMmCallInfo& call) override;
  ZunResult StringRep(ScriptValue& text) override;
  ZunResult GetIlk(Symbol& ilk) override;
  ZunResult IsIlk(const ScriptValue& asked, ScriptValue& answer) override;

  ZunResult GetHardwareInfo(ScriptValue& out) const;
};

}  // namespace ruvi
