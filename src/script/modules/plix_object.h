// A script module as scripts see it: an object that makes instances with `new`, and passes them the methods of its
// message table once their arguments have been checked.
#pragma once

#include "interfaces/module/script_object.h"
#include "script/modules/message_table.h"

namespace ruvi {

class VmContext;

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

enum class ListedCall : uint8_t {
  NotListed,  // nothing was done: the message is left to the instance's handleMessage
  Made,       // the arguments are gone, and the value took their place or became the result
  Ended,      // the run state changed or the run is stepping: the call was finished as the general path finishes it
};

// A call of the top `count` values of the stack, whose first, the receiver, is an instance of a module (kind
// ModuleInstance), with a message that its module's table lists, made as the message would have reached it. `hint` is
// kept by the caller between calls.
ListedCall plix_CallListedMethod(VmContext& vm, Symbol message, int count, bool wantsResult, uint32_t& hint);

}  // namespace ruvi
