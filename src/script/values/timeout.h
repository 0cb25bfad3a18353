// Timeouts call a handler at intervals. The active ones are in the movie's timeout list, which the player walks.
#pragma once

#include "script/core/container.h"

namespace ruvi {

class ListObject;

class TimeoutObject final : public ContainerObject {
 public:
  TimeoutObject(VmContext& vm, ScriptValue timeoutName);

  Symbol ilk(VmContext& vm) const override;
  bool handleMessage(ScriptCall& call) override;
  bool getProperty(VmContext& vm, Symbol key, ScriptValue& out) override;
  bool setProperty(VmContext& vm, Symbol key, const ScriptValue& value) override;
  void writeText(VmContext& vm, std::string& out) const override;
  void visitChildren(const ChildVisitor& visit) const override;
  void releaseChildren() override;

  ScriptValue name;
  int32_t period = 0;    // in milliseconds; 0 never fires
  int32_t nextTime = 0;  // on the movie's clock
  ScriptValue target = kVoid;
  Symbol handler = sym::timeout;
  int32_t persistent = 0;
};

// The `timeout` built-in.
ScriptValue bi_Timeout(ScriptCall& call);

struct TimeoutLookup {
  bool create = false;  // makes a timeout for a name that has none
  bool setUp = false;   // the call goes on with a period, a handler and a target, and starts the timeout
};

// The timeout that the call's first argument names or numbers; void when there is none.
ScriptValue bi_TimeoutLookup(ScriptCall& call, TimeoutLookup mode);

// These run from the last timeout to the first, so that a handler may forget its own.
void tmo_FireDue(VmContext& vm, ListObject& timeouts);
void tmo_Relay(VmContext& vm, ListObject& timeouts, Symbol message);
void tmo_ForgetTransient(VmContext& vm, ListObject& timeouts);

}  // namespace ruvi
