// A member as modules see it.

#include "host/cast/cast_objects.h"
#include "host/score/score_access_object.h"
#include "host/support/from_value.h"
#include "host/support/host_classes.h"
#include "host/values/media_info.h"
#include "registry/module.h"

namespace ruvi {
namespace {

// Holds a key and no member record, so an object outlives the erasing of its member and then
// answers for whatever the slot holds at the next call. An object built through
// createCastMemberObject has a default key until SetKey is called.
class CastMemberObject final : public HostComponent<IZunVtMember, IZunVtMemberRef> {
 public:
  MemberKey GetKey() override { return *key_; }
  // The assignment builds a new HeldKey, which takes a reference on the new key's stage and drops
  // the one on the old. A key without a stage is kept as it is, and stageOf falls back to the
  // calling stage at each use.
  void SetKey(const MemberKey& key) override { key_ = key; }
  int32_t GetMemberNum() override { return (*key_).member; }

  ZunResult GetProp(Symbol property, ScriptValue& value) override {
    return host_MemberKeyProperty(*key_, false, property, value);
  }
  ZunResult SetProp(Symbol property, const ScriptValue& value) override {
    // setMemberKeyProperty takes the value by copy, because host_MemberKeyProperty wants one it
    // may write to; the caller's value stays as it was.
    return setMemberKeyProperty(*key_, property, value);
  }

  ZunResult GetMedia(MediaInfo& media) override { return host_MemberKeyGetMedia(*key_, media); }
  ZunResult SetMedia(MediaInfo& media) override { return host_MemberKeySetMedia(*key_, media); }
  ZunResult AttachMedia(MediaInfo& media) override { return media.data ? attachMedia(*this, media) : kErrBadParam; }
  ZunResult NewScoreAccess(Ref<IZunVtScoreAccess>& access) override {
    return host_NewScoreAccessObject(stageOf((*key_).cast), this, access);
  }

  ZunResult SendMediaMessage(Symbol method, ValueSpan args, ScriptValue* result) override {
    ZunMmCallInfo call{.method = method, .args = args, .result = kVoid};
    const ZunResult code = host_MemberKeySendMessage(*key_, call);
    // The result is handed over on failure too, so the caller reads kVoid or whatever the method
    // had left there.
    if (result) *result = std::move(call.result);
    return code;
  }
  ZunResult SendMessage(Symbol handler, ValueSpan args, ScriptValue* result, bool* handled) override {
    return host_MemberKeyCallHandler(*key_, {handler, args, result}, handled);
  }

 private:
  HeldKey key_;
};

class MemberUtils final : public Service<IZunVtMemberUtils> {
 public:
  ZunResult NewMemberObject(PlayerMemberRef ref, Ref<IZunVtMember>& member) override {
    // The library number in a PlayerMemberRef is an id and not a position, so the key is marked
    // absolute and resolveKey uses the number unchanged.
    member = host_NewCastMemberObject({{nullptr, callingPlayer(), true, ref.castLib}, ref.member});
    return kOk;
  }
  ZunResult GetMemberRefOfObject(IZunUnknown& member, PlayerMemberRef& ref) override {
    ref = {};
    const auto keyed = query<IZunVtMemberRef>(member);
    if (!keyed) return kErrNoInterface;
    // Only the id is read, so the object of an empty slot gets its reference as well. If the movie
    // cannot be entered, ref keeps the empty value set above.
    return withMember(keyed->GetKey(), [&](const KeyedMember& m) { return ref = m.id, kOk; });
  }
};

}  // namespace

ZunResult createCastMemberObject(IZunCallback& callback, Ref<IZunUnknown>& object) {
  return createObject<CastMemberObject>(callback, object);
}

void* queryMemberServices(const ZunID& id, Ref<IZunUnknown>& holder) { return queryAmong<MemberUtils>(id, holder); }

Ref<IZunVtMember> host_NewCastMemberObject(const MemberKey& key) {
  const auto member = makeRef<CastMemberObject>();
  member->SetKey(key);
  return member;
}

}  // namespace ruvi
