/*
 * Each function asks the scheduler for its input manager, fills an event record on its own stack
 * and submits it, returning the first failure or else the manager's own result.
 */
#include "3d/script/engine/input_events.h"

#include "3d/scene/nodes/node.h"
#include "3d/scene/schedule/input_manager.h"
#include "3d/scene/schedule/scheduler.h"
#include "3d/scene/views/view.h"

namespace ruvi {

QLXRESULT SubmitMouseInput(QLXScheduler& scheduler, uint32_t events, int32_t x, int32_t y, QLXView* view) {
  Ref<QLXInputManager> input;
  if (const QLXRESULT result = scheduler.GetInputManager(&input); qlxFailed(result)) return result;
  MouseEventRecord record;
  record.kind = taskkind::kMouse;
  record.events = events;
  record.x = x;
  record.y = y;
  // A null view, or one that yields no node, does not stop the event: it is submitted with a null
  // view in its record.
  const auto node = view ? qlxQuery<QLXNode>(view) : nullptr;
  record.view = node ? static_cast<QLXUnknown*>(node.get()) : nullptr;
  return input->SubmitMouseEvent(&record);
}

QLXRESULT SubmitKeyInput(QLXScheduler& scheduler, uint32_t events, uint32_t first, uint32_t second) {
  Ref<QLXInputManager> input;
  if (const QLXRESULT result = scheduler.GetInputManager(&input); qlxFailed(result)) return result;
  KeyEventRecord record;
  record.kind = taskkind::kKey;
  record.events = events;
  record.values[0] = first;
  record.values[1] = second;
  // The record's address is good only until this function returns.
  return input->SubmitKeyEvent(&record);
}

}  // namespace ruvi
