// Property lists that describe how a window looks: its `titlebarOptions` and `appearanceOptions`, and the movie's
// `displayTemplate`. Each mirrors live settings, those of a window or those stored in the running movie. A duplicate
// has only its own list.
#pragma once

#include "player/windows/movie_window.h"
#include "script/collections/prop_list.h"

namespace ruvi {

enum class OptionsKind { Titlebar, Appearance, DisplayTemplate };

class WindowOptionsObject final : public ValueObject {
 public:
  // Without a window it stands for the movie's settings.
  WindowOptionsObject(VmContext& vm, OptionsKind kind, Ref<MovieWindow> window = nullptr);

  Symbol ilk(VmContext&) const override { return sym::propList; }
  void writeText(VmContext& vm, std::string& out) const override;
  bool handleMessage(ScriptCall& call) override;
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override;
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override;
  std::optional<ScriptValue> applyOperator(VmContext& vm, Opcode op, const ScriptValue& left,
                                           const ScriptValue& right) override;
  StreamOutcome writeToStream(ValueStreamContext& writer) override;

  // Takes over the settings of another object of its kind; any other value is a script error.
  void assign(VmContext& vm, const ScriptValue& other);

 private:
  // Up to date.
  PropListObject& list(VmContext& vm) const;
  ScriptValue duplicate(VmContext& vm) const;

  const OptionsKind kind_;
  const Ref<MovieWindow> window_;
  const Ref<PropListObject> list_;
  bool detached_ = false;
};

// The settings that a window has as properties of its own, and the template in its list: `title`, `type` and so on.
// They answer whether there is one of that name.
bool getWindowSetting(VmContext& vm, MovieWindow& window, Symbol name, ScriptValue& out);
bool setWindowSetting(VmContext& vm, MovieWindow& window, Symbol name, const ScriptValue& value);

// Writes the pairs of a property list into a window or the template.
void mergeWindowProperties(VmContext& vm, ValueObject& target, const ScriptValue& properties);

}  // namespace ruvi
