#include "script/core/vm_context.h"

#include <algorithm>

#include "platform/system/heap.h"
#include "script/interpreter/frames.h"

namespace ruvi {
namespace {

// Address space only: the pages are touched as scripts reach them.
constexpr size_t kStackSlots = size_t{1} << 21;

constexpr int kFloorSlots = 4;

}  // namespace

ValueStack::ValueStack()
    : base(static_cast<ScriptValue*>(mem_ReservePages(kStackSlots * sizeof(ScriptValue)))),
      limit(base + kStackSlots),
      top(base) {
  // The fast loop may look a few slots down before it finds that a tag does not fit.
  for (int i = 0; i < kFloorSlots; ++i) push({});
}

ValueStack::~ValueStack() {
  popTo(base);
  mem_ReleasePages(base, kStackSlots * sizeof(ScriptValue));
}

VmContext::VmContext(ScriptEnvLink& ownLink) : globals(*ownLink.globals), home(&ownLink), link(&ownLink) {
  frames.reserve(kMaxCallDepth);
  globals.contexts.insert(globals.contexts.begin(), this);
}

VmContext::~VmContext() {
  while (!frames.empty()) zvq_stk_PopFrame(*this);
  prepared = {};
  result = errorValue = returnValue = {};
  std::erase(globals.contexts, this);
}

ScriptContextSlot& VmContext::castLib() {
  if (ScriptContextSlot* selected = globals.slotAt(selectedSlot)) return *selected;
  const ScriptBlock* script = runningScript();
  return script && script->slot ? *script->slot : *globals.slots.front();
}

void NestingGuard::tooDeep() const {
  if (!vm_.failed()) zvq_RaiseError(vm_, ScriptError::NestingTooDeep);
}

bool zvq_Push(VmContext& vm, ScriptValue value) {
  if (!zvq_StackReserve(vm, 1)) return false;
  vm.stack.push(std::move(value));
  return true;
}

ScriptValue zvq_Pop(VmContext& vm) { return hasOperands(vm, 1) ? vm.stack.pop() : ScriptValue(); }

}  // namespace ruvi
