// Tasks: what the scheduler's managers run when a timer falls due, a notification arrives, input comes in or two
// models collide. Each run receives a record that begins with its kind and the id of the registration that runs it.
// Records live on the caller's stack and are valid only during the call.
#pragma once

#include <cstdint>
#include <string>

#include "3d/base/result.h"
#include "3d/base/unknown.h"

namespace ruvi {

class QLXScheduler;
class QLXModelPair;

namespace taskkind {
inline constexpr uint32_t kCollision = 1;
inline constexpr uint32_t kExecution = 2;  // a registration of the id that a handler watches was executed
inline constexpr uint32_t kKey = 3;
inline constexpr uint32_t kMouse = 4;
inline constexpr uint32_t kNotification = 5;
inline constexpr uint32_t kTimer = 6;
inline constexpr uint32_t kNamedNotification = 7;
inline constexpr uint32_t kFailure = 8;  // a system task hears of a failed execution
}  // namespace taskkind

struct QLXTaskData {
  uint32_t kind = 0;
  uint32_t id = 0;
};

class QLXTask : public virtual QLXUnknown {
 public:
  virtual QLXRESULT Execute(QLXTaskData* data, QLXUnknown* userObject, uint64_t userValue, QLXScheduler* scheduler) = 0;
};

// Which list a timer fired from, as its record says.
namespace timerlist {
inline constexpr uint32_t kSteps = 0x11;
inline constexpr uint32_t kMilliseconds = 0x12;
}  // namespace timerlist

struct TimerRecord : QLXTaskData {
  uint32_t sinceLastFiring = 0;  // milliseconds of simulation time; 0 at the first firing
  uint32_t list = 0;
  uint32_t elapsedTotal = 0;  // period times the firings before this one
  uint32_t span = 0;          // period times (limit - 1), or 0 without a limit
  uint32_t due = 0;           // milliseconds or a step count, by the list
};

// A notification. Producers derive their own records from this one (kind 5) or from the named one (kind 7), add
// their payload after it, and give the whole record's size; a held copy is made by that size, so everything in a
// record is plain data, and objects are plain pointers whose references the copy takes.
struct NotificationRecord : QLXTaskData {
  uint32_t type = 0;
  QLXUnknown* source = nullptr;
  uint32_t size = 0;
};

// The counted text of a named notification, shared between a record and its held copies.
class QLXNotificationName : public QLXUnknown {
 public:
  explicit QLXNotificationName(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

struct NamedNotificationRecord : NotificationRecord {
  QLXNotificationName* name = nullptr;
  QLXUnknown* second = nullptr;
};

// A motion player's notice that a motion started or ended: the motion's name, and the time in the motion, in seconds.
struct MotionNoticeRecord : NamedNotificationRecord {
  void* param = nullptr;
  bool started = false;
  float time = 0;
};

// Sent to the handlers that watch a registration: `type` holds the id that was executed.
using ExecutionRecord = NotificationRecord;

namespace mouse {
inline constexpr uint32_t kLeftDown = 0x1;
inline constexpr uint32_t kLeftDouble = 0x2;
inline constexpr uint32_t kLeftUp = 0x4;
inline constexpr uint32_t kRightDown = 0x10;
inline constexpr uint32_t kRightDouble = 0x20;
inline constexpr uint32_t kRightUp = 0x40;
inline constexpr uint32_t kMove = 0x100;
inline constexpr uint32_t kPicked = 0x200;
inline constexpr uint32_t kAllowed = 0x377;
}  // namespace mouse

struct MouseEventRecord : QLXTaskData {
  uint32_t events = 0;
  int32_t x = 0;
  int32_t y = 0;
  QLXUnknown* view = nullptr;    // the view the point is in, or null
  QLXUnknown* picked = nullptr;  // the node under the point, once a pick found one
};

namespace key {
inline constexpr uint32_t kDown = 1;
inline constexpr uint32_t kUp = 2;
}  // namespace key

struct KeyEventRecord : QLXTaskData {
  uint32_t events = 0;
  uint32_t values[2] = {};  // handed through unchanged
};

struct CollisionRecord : QLXTaskData {
  QLXModelPair* collision = nullptr;
};

// What a system task receives when a registration that it watches failed.
struct FailureRecord : QLXTaskData {
  uint32_t failedId = 0;
  QLXRESULT failure = qlx::kOk;
};

}  // namespace ruvi
