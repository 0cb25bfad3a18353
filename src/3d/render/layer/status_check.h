// The check that opens most of the render layer's operations: a layer whose status has failed answers that
// status and does nothing more.
#pragma once

#define QLX_NEEDS_STATUS                          \
  if (QLXRESULT refusal; NeedsStatus(&refusal)) { \
    return refusal;                               \
  }
