// A window, or the stage, as scripts see it.
#pragma once

#include "player/windows/movie_window.h"
#include "player/windows/window_options.h"

namespace ruvi {

class WindowObject final : public ValueObject {
 public:
  WindowObject(VmContext& vm, Ref<MovieWindow> record, ScriptValue windowName);
  ~WindowObject() override;

  Symbol ilk(VmContext&) const override { return sym::window; }
  void writeText(VmContext& vm, std::string& out) const override;
  std::optional<int64_t> toInteger(VmContext& vm) const override;
  bool handleMessage(ScriptCall& call) override;
  bool getProperty(VmContext& vm, Symbol key, ScriptValue& out) override;
  bool setProperty(VmContext& vm, Symbol key, const ScriptValue& value) override;
  void* tellBegin(VmContext& vm) override;
  void tellEnd(VmContext& vm, void* token) override;
  bool tellMessage(ScriptCall& call) override;

  const Ref<MovieWindow> window;
  const Ref<WindowOptionsObject> titlebarOptions;
  const Ref<WindowOptionsObject> appearanceOptions;
  ScriptValue name;
};

// Void for no window, and for one whose object is gone.
ScriptValue obj_WindowForMovieWindow(VmContext& vm, MovieWindow* window);
// Takes the window out of the list and the globals, and stops its movie. The stage cannot be forgotten.
void forgetWindow(VmContext& vm, MovieWindow& window);

}  // namespace ruvi
