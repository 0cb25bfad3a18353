// A script module as scripts see it: an object that makes instances with `new`, and passes them the methods of its
// message table once their arguments have been checked.
#pragma once

#include "interfaces/module/script_object.h"
#include "script/modules/message_table.h"

namespace ruvi {

class ScriptCall;

class PlixModuleObject final : public ValueObject {
 public:
  PlixModuleObject(const ZunID& classId, MessageTable messages);

  Symbol ilk(VmContext& vm) const override;
  bool handleMessage(ScriptCall& call) override;
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override;
  void writeText(VmContext& vm, std::string& out) const override;
  StreamOutcome writeToStream(ValueStreamContext& writer) override;

  const MessageTable table;

 private:
  friend class PlixInstanceObject;

  Ref<IZunMmXScript> newScript(VmContext& vm) const;
  ScriptValue plix_NewInstance(ScriptCall& call);

  const ZunID classId_;
  Ref<IZunMmXScript> script_;  // serves calls without an instance; made on first use
  int instanceCount_ = 0;
};

// A call whose receiver, argument 1, is an instance of a module (kind ModuleInstance) and whose message its module's
// table lists, as the message would have reached it; `hint` is kept by the caller between calls. Answers false, having
// done nothing, for a message that the table does not list, which is left to the instance's handleMessage.
bool plix_CallListedMethod(ScriptCall& call, uint32_t& hint);

}  // namespace ruvi
