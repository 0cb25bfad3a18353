// A script module as scripts see it: an object that makes instances with `new`, and passes them the methods of its
// message table once their arguments have been checked.
#pragma once

#include "interfaces/module/script_object.h"
#include "script/modules/message_table.h"

namespace ruvi {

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

}  // namespace ruvi
