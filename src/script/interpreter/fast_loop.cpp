// The fast loop: threaded dispatch over the fast forms, with everything else sent through the opcode table.
#include "script/interpreter/fast_calls.h"

namespace ruvi {

// clang-format off
void runFastLoop(VmContext& vm) {
// Runs instructions by jumping from one form's label straight to the next. The labels come from
// the same table as FastOp, so an enum value is the index of its label. Only the general branch
// can leave the loop, after an opcode or an ended call.
#define FORM(name) &&name,
#define FORMS(op, sources, sink) &&op##sources##sink,
#define OPERATOR(op, other) RUVI_OPERATOR_FORMS(FORMS, op, other)
  static const void* const kLabels[] = {RUVI_FAST_OPS(FORM, OPERATOR)};
#undef FORM
#undef FORMS
#undef OPERATOR

#define DISPATCH(form) goto* kLabels[static_cast<size_t>(r.at->form)]
// A failed fast form moves on to single, and a failed single form to general. The two must
// therefore differ unless they are General, or a failing form would dispatch to itself without
// end.
#define ATTEMPT(label, ...)                                                      \
  label:                                                                         \
  if (__VA_ARGS__(r)) [[likely]] DISPATCH(fast);                                 \
  if (FastOp::label == FastOp::General || r.at->fast != FastOp::label) goto general; \
  DISPATCH(single);

  fast::Registers r{vm};
  r.load();
  DISPATCH(fast);

#define FORM(name) ATTEMPT(name, fast::do##name)
#define FORMS(op, sources, sink) ATTEMPT(op##sources##sink, fast::doOperator<Opcode::op, Sources::sources, Sink::sink>)
#define OPERATOR(op, other) RUVI_OPERATOR_FORMS(FORMS, op, other)
  RUVI_FAST_OPS(FORM, OPERATOR)

general:
  if (r.at != &fast::kCallEnded) [[likely]] {
    // Position and stack top go back to the VM first, since executeInstruction does not see the
    // registers.
    r.frame->next = r.at + 1;
    vm.stack.top = r.top;
    executeInstruction(vm, *r.at);
  }
  if (vm.runState != RunState::Running || isStepping(vm)) return;
  r.load();
  DISPATCH(fast);
}
// clang-format on

}  // namespace ruvi
