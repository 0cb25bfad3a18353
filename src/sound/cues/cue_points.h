// Cue points: named times in a sound at which a movie wants to react. A cue list belongs to a sound; bound to a
// channel it is scanned as playback passes its times, and each passed cue becomes an event in one process-wide ring
// that the player delivers as `cuePassed`.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/sound_access.h"
#include "interfaces/sound_description.h"
#include "platform/base/ref.h"

namespace ruvi {

Ref<CueList> cue_NewList(size_t count);
Ref<CueList> cue_FromItems(std::span<const CueItem> items);
size_t cue_Count(const CueList* list);
bool cue_Get(const CueList& list, size_t index, uint32_t& time, std::string& name);
// Grows the list to hold the index. A name longer than 32 bytes is stored empty.
bool cue_Set(CueList& list, size_t index, uint32_t time, const std::string_view* name);
Ref<CueList> cue_SelectRange(const CueList& list, uint32_t from, uint32_t to);
void cue_Sort(CueList& list);
void cue_CleanNames(CueList& list);
// A cue name as the readers give it, as text: UTF-8 as it stands, anything else read in the system's encoding.
std::string cue_NameAsText(std::string_view name);
// Its non-breaking spaces become spaces.
void cue_CleanName(std::string& name);
// A cue name as sound files store it: Mac Roman up to its first NUL, where 0xCA, the non-breaking space, is read as a
// space.
std::string cue_NameFromMacRoman(std::string_view stored);
void cue_OffsetTimes(CueList& list, int64_t delta);
void cue_ScaleTimes(CueList& list, double factor);

struct CueEvent {
  int32_t tag = 0;
  int32_t number = 0;  // from 1
  std::string_view name;
  const void* context = nullptr;
};

// Answers false to leave the event waiting for a later turn, behind the events that are waiting with it.
using CueDelivery = bool (*)(const CueEvent& event);
void cue_SetDelivery(CueDelivery delivery);

// The index counts from 0. False when the ring is full.
bool cue_Post(int32_t tag, int32_t index, std::string_view name, const void* context);
// Scans the channels of the context (all of them when null), then hands each waiting event to the delivery once: one
// that another turn takes keeps its order among those that wait and holds up none of the others.
void cue_Deliver(const void* context);
// Drops the context's events and keeps the others in order.
void cue_RemoveContext(const void* context);
size_t cue_WaitingCount();

// Reports the passed cue points of the channels bound to the context, or of every channel when it is null.
void cue_Scan(const void* context);

}  // namespace ruvi
