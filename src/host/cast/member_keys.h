// What the objects that stand for one member have in common. Each service looks the member up anew.
#pragma once

#include "host/support/module_call.h"
#include "interfaces/host/media.h"
#include "interfaces/host/object_refs.h"
#include "player/events/delivery.h"

namespace ruvi {

constexpr bool isMemberNumber(int32_t number) { return number >= 1 && number <= kMaxMemberNumber; }

// A key that keeps its stage's record, so that it can tell when the movie has closed.
class HeldKey {
 public:
  HeldKey(const MemberKey& key = {}) : key_(key), stage_(key.cast.stage) {}
  const MemberKey& operator*() const { return key_; }

 private:
  MemberKey key_;
  Ref<StageContext> stage_;
};

inline StageContext* stageOf(const CastLibKey& key) { return key.stage ? key.stage : callingStage(); }

struct KeyedMember {
  StageContext& stage;
  MovieRecord& movie;
  PlayerMemberRef id;
  MemberRecord* member;  // null for an empty slot
};

KeyedMember resolveKey(StageContext& stage, const MemberKey& key);

// Runs `work` in the key's movie; without one the answer is kErrInternal.
template <class Work>
ZunResult withMember(const MemberKey& key, Work work) {
  return inMovie(stageOf(key.cast), kErrInternal,
                 [&](StageContext& stage) -> ZunResult { return work(resolveKey(stage, key)); });
}

// `send` answers whether a handler ran. The result is the number of its script error, if it had one.
template <class Send>
ZunResult deliverMessage(ScriptMessage message, bool* handled, Send send) {
  std::optional<ScriptError> error;
  message.error = &error;
  const bool ran = send(message);
  if (handled) *handled = ran;
  return error ? static_cast<ZunResult>(*error) : kOk;
}

MovieMemberRef host_MemberKeyGetRef(const MemberKey& key);
ZunResult host_MemberKeyErase(const MemberKey& key);
ZunResult host_MemberKeyCopy(const MemberKey& source, const MemberKey& target);
ZunResult host_MemberKeyGetMedia(const MemberKey& key, MediaInfo& media);
ZunResult host_MemberKeySetMedia(const MemberKey& key, const MediaInfo& media);
ZunResult host_MemberKeySendMessage(const MemberKey& key, ZunMmCallInfo& call);
ZunResult host_MemberKeyProperty(const MemberKey& key, bool isSet, Symbol name, ScriptValue& value);
ZunResult host_MemberKeyCallHandler(const MemberKey& key, const ScriptMessage& message, bool* handled);

inline ZunResult setMemberKeyProperty(const MemberKey& key, Symbol name, ScriptValue value) {
  return host_MemberKeyProperty(key, true, name, value);
}

}  // namespace ruvi
