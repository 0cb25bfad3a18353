/*
 * Builds and edits lists of timed cues, and queues cue events in one ring shared by the whole
 * program until they are delivered. Posting adds at the tail; delivery first lets the due
 * callbacks and the scan post, then takes events from the head and offers each to the registered
 * function. Removing a context takes its waiting events out of the same ring.
 */
#include "sound/cues/cue_points.h"

#include <algorithm>
#include <cmath>

#include "platform/text/encoding.h"
#include "platform/text/text.h"
#include "sound/channels/channel_table.h"

namespace ruvi {

namespace {

constexpr size_t kRingSize = 256;
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";  // byte 202 of the system encoding, once in UTF-8

struct RingEvent {
  int32_t tag = 0;
  int32_t index = 0;
  uint8_t length = 0;
  std::array<char, kCueNameMax> name{};
  const void* context = nullptr;
};

// Events wait between head and tail; head == tail is empty, so the ring holds one less than its size.
struct CueRing {
  std::array<RingEvent, kRingSize> events;
  size_t head = 0;
  size_t tail = 0;
  CueDelivery delivery = nullptr;
};

CueRing& ring() {
  static CueRing queue;
  return queue;
}

// The length is checked after conversion to UTF-8, and a name that is too long becomes empty
// rather than being cut.
std::string storedName(std::string_view name) {
  std::string text = cue_NameAsText(name);
  return text.size() > kCueNameMax ? std::string() : text;
}

}  // namespace

Ref<CueList> cue_NewList(size_t count) {
  auto list = makeRef<CueList>();
  list->entries.resize(count);
  return list;
}

Ref<CueList> cue_FromItems(std::span<const CueItem> items) {
  auto list = cue_NewList(0);
  for (const CueItem& item : items) {
    const std::string_view name = item.name;
    cue_Set(*list, list->entries.size(), static_cast<uint32_t>(std::clamp<int64_t>(item.milliseconds, 0, UINT32_MAX)),
            &name);
  }
  return list;
}

size_t cue_Count(const CueList* list) { return list ? list->entries.size() : 0; }

bool cue_Get(const CueList& list, size_t index, uint32_t& time, std::string& name) {
  if (index >= list.entries.size()) return false;
  time = list.entries[index].time;
  name = list.entries[index].name;
  return true;
}

// An index past the end grows the list, leaving default entries in the gap. A null name keeps the
// name already there.
bool cue_Set(CueList& list, size_t index, uint32_t time, const std::string_view* name) {
  if (index >= list.entries.size()) list.entries.resize(index + 1);
  list.entries[index].time = time;
  if (name) list.entries[index].name = storedName(*name);
  return true;
}

// The range is half open: 100 to 200 takes a cue at 100 but not one at 200, so adjoining ranges
// never share a cue.
Ref<CueList> cue_SelectRange(const CueList& list, uint32_t from, uint32_t to) {
  auto selected = cue_NewList(0);
  for (const CueEntry& entry : list.entries) {
    if (entry.time >= from && entry.time < to) selected->entries.push_back(entry);
  }
  return selected;
}

void cue_Sort(CueList& list) { std::ranges::stable_sort(list.entries, {}, &CueEntry::time); }

void cue_CleanNames(CueList& list) {
  for (CueEntry& entry : list.entries) cue_CleanName(entry.name);
}

std::string cue_NameAsText(std::string_view name) {
  return txt_IsValidUtf8(name) ? std::string(name) : txt_SystemToUtf8(name);
}

void cue_CleanName(std::string& name) {
  for (size_t at = name.find(kNoBreakSpace); at != std::string::npos; at = name.find(kNoBreakSpace, at))
    name.replace(at, kNoBreakSpace.size(), " ");
}

std::string cue_NameFromMacRoman(std::string_view stored) {
  constexpr char kMacNonBreakingSpace = '\xCA';
  std::string name(stored.substr(0, stored.find('\0')));
  // This must come before the conversion, while the non-breaking space is still the single byte
  // 0xCA.
  std::ranges::replace(name, kMacNonBreakingSpace, ' ');
  return txt_ToUtf8(name, kCodePageMacRoman).value_or(std::string());
}

void cue_OffsetTimes(CueList& list, int64_t delta) {
  for (CueEntry& entry : list.entries) entry.time = static_cast<uint32_t>(entry.time + delta);
}

void cue_ScaleTimes(CueList& list, double factor) {
  for (CueEntry& entry : list.entries) entry.time = static_cast<uint32_t>(std::trunc(entry.time * factor));
}

void cue_SetDelivery(CueDelivery delivery) { ring().delivery = delivery; }

bool cue_Post(int32_t tag, int32_t index, std::string_view name, const void* context) {
  CueRing& queue = ring();
  const size_t next = (queue.tail + 1) % kRingSize;
  // One slot stays free to tell full from empty, so with 255 events waiting a new one is refused
  // and the ring is unchanged.
  if (next == queue.head) return false;
  RingEvent& event = queue.events[queue.tail];
  event.tag = tag;
  event.index = index;
  event.length = static_cast<uint8_t>(std::min(name.size(), kCueNameMax));
  std::copy_n(name.begin(), event.length, event.name.begin());
  event.context = context;
  queue.tail = next;
  return true;
}

void cue_Deliver(const void* context) {
  // The callbacks of the times that the channels have reached by now post their cues first, so that a cue is
  // delivered on the turn on which its sound reaches it, whenever in the turn the timer that waits for it fell due.
  channels::snd_CheckTimeCallbacks();
  cue_Scan(context);
  CueRing& queue = ring();
  // The count is taken once, so an event that is put back waits for a later call instead of being
  // offered again in this one.
  for (size_t left = cue_WaitingCount(); left > 0 && queue.head != queue.tail; --left) {
    // A copy, because moving the head frees the slot for a post made during delivery, while the
    // name still points into this event.
    const RingEvent event = queue.events[queue.head];
    queue.head = (queue.head + 1) % kRingSize;
    const std::string_view name(event.name.data(), event.length);
    // Delivery sees indices one higher than stored; putting back uses the stored index, so it
    // doesn't shift twice. Without a delivery function the event is dropped.
    if (queue.delivery && !queue.delivery({event.tag, event.index + 1, name, event.context})) {
      cue_Post(event.tag, event.index, name, event.context);
    }
  }
}

void cue_RemoveContext(const void* context) {
  CueRing& queue = ring();
  size_t kept = queue.head;
  for (size_t at = queue.head; at != queue.tail; at = (at + 1) % kRingSize) {
    if (queue.events[at].context == context) continue;
    // Kept events close up towards the head in their order; the write place never passes the read
    // place.
    if (kept != at) queue.events[kept] = queue.events[at];
    kept = (kept + 1) % kRingSize;
  }
  queue.tail = kept;
}

size_t cue_WaitingCount() {
  const CueRing& queue = ring();
  // Adding the size first handles a wrapped tail: tail 2 and head 250 give 8.
  return (queue.tail + kRingSize - queue.head) % kRingSize;
}

}  // namespace ruvi
