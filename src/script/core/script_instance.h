// A script instance: a table of properties whose methods are the handlers of its script, and which passes what it
// cannot answer to the object in its `ancestor` property. The globals are the one instance without a script.
#pragma once

#include "script/core/script_block.h"
#include "script/core/symbol_table.h"

namespace ruvi {

class ScriptInstance final : public ContainerObject {
 public:
  // The script's own static instance does not keep it alive.
  enum class Role { Instance, Static };

  explicit ScriptInstance(ObjectList& list);  // without a script
  ScriptInstance(VmContext& vm, ScriptBlock& script, Role role = Role::Instance);

  ScriptBlock* script() const { return script_; }
  ValueObject* ancestor();  // null when there is none, or it is the instance itself

  Symbol ilk(VmContext&) const override { return sym::instance; }
  void writeText(VmContext& vm, std::string& out) const override;
  bool handleMessage(ScriptCall& call) override;
  bool handleMessageInScript(ScriptCall& call) override;
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override;
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override;
  StreamOutcome writeToStream(ValueStreamContext& writer) override;
  void visitChildren(const ChildVisitor& visit) const override;
  void releaseChildren() override;

  SymbolTable properties;

 private:
  ScriptBlock* script_ = nullptr;
  Ref<ScriptBlock> heldScript_;
};

Ref<ScriptInstance> val_NewScriptInstance(VmContext& vm, ScriptBlock& script);
bool val_IsScriptOrInstance(const ScriptValue& value);

}  // namespace ruvi
