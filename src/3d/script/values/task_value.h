// A script value that carries one engine task of a world's scheduler. Handed to the world's event registration in
// place of a script object, it has the world run that task itself rather than call a script's handler. It answers
// only its ilk and a fixed string form; until a task is given to it, it answers as gone.
#pragma once

#include "3d/scene/schedule/task.h"
#include "interfaces/kit/default_value.h"
#include "interfaces/kit/module_object.h"

namespace ruvi {

class CZun3dTask final : public ModuleObject<DefaultValue> {
 public:
  explicit CZun3dTask(IZunCallback& callback) : ModuleObject(callback) {}

  // A new task value carrying `task`, as a script value.
  static ZunResult Make(IZunCallback& callback, Ref<QLXTask> task, ScriptValue& out);
  // Whether the value is a task value, and the task it carries (null before one is set or when it carries none).
  static bool IsTaskValue(IZunCallback& callback, const ScriptValue& value, Ref<QLXTask>& task);

  // Gone until a task (or null) is set.
  ZunResult getEngineTask(Ref<QLXTask>& out) const;
  void setEngineTask(Ref<QLXTask> task);

  ZunResult SetData(const void*) override { return kErrNotSupported; }
  ZunResult CountProps(int32_t& count) override { return count = 0, kOk; }
  ZunResult CountElements(Symbol, int32_t&) override { return kErrNoSuchProperty; }
  ZunResult GetProp(const ScriptValue&, Symbol, ValueSpan, ScriptValue&) override;
  ZunResult SetProp(Symbol, ValueSpan, const ScriptValue&) override;
  ZunResult AccessPropRef(const ScriptValue&, Symbol, ValueSpan, ScriptValue&) override;
  ZunResult IsIlk(const ScriptValue& asked, ScriptValue& answer) override;
  ZunResult StringRep(ScriptValue& text) override;
  ZunResult GetIlk(Symbol& ilk) override;

 private:
  Ref<QLXTask> task_;
  bool alive_ = false;
};

}  // namespace ruvi
