// The text manager: one for the player, it owns the styled-text engine's memory and globals and makes the text
// engine objects over them. The module row registers the manager, the text object and the undo record.
#pragma once

#include "interfaces/host/text_services.h"
#include "interfaces/kit/module_object.h"
#include "registry/module.h"
#include "styledtext/engine/globals.h"
#include "styledtext/memory/mem_ref.h"
#include "text/engine/text_interfaces.h"

namespace ruvi {

class CZunTextManager final : public ModuleObject<IZunTextManager> {
 public:
  static constexpr ZunID kClassId = kTextManagerClassId;

  explicit CZunTextManager(IZunCallback& callback);
  ~CZunTextManager() override;

  ZunResult CreateText(uint64_t flags, Ref<IZunText>& text) override;
  ZunResult AddFont(std::string_view name, int32_t flag) override;
  IZunUnknown* GetFontService() override { return nullptr; }
  ZunResult FindText(int64_t id, Ref<IZunText>& text) override;

  SteGlobals& globals() { return globals_; }

 private:
  SteMemGlobals memory_;
  SteGlobals globals_;
};

extern const ModuleRow kTextEngineModule;

}  // namespace ruvi
