// A cast library as modules see it.

#include "host/cast/cast_objects.h"
#include "host/movie/movie_object.h"
#include "host/support/host_classes.h"
#include "host/support/host_properties.h"
#include "movie/cast/cast_lib.h"
#include "movie/cast/cast_table.h"
#include "movie/file/movie_file.h"
#include "movie/member/member_store.h"
#include "movie/records/movie_versions.h"
#include "player/members/cast_libs.h"
#include "player/members/member_commands.h"
#include "player/properties/host_lists.h"
#include "registry/module.h"

namespace ruvi {
namespace {

// What one call works on, built by `CastLibObject::enter` and passed to the property functions. It
// holds references into the movie and must not outlive that call.
struct Cast {
  StageContext& stage;
  VmContext& vm;
  CastLibRecord& record;
  CastEntry* entry;  // null for a cast of the player that the movie does not list

  // 0 stands for a cast without an entry; the property setters pass it on as it is.
  int position() const { return entry ? entry->position : 0; }
  // A number is free when it has no record, or when its record is of type Empty. The narrowing
  // cast expects a number that has already passed isMemberNumber.
  bool isFree(int32_t number) const {
    const MemberRecord* member = mbr_FindMember(*stage.player, {record.number, static_cast<int16_t>(number)});
    return !member || member->type == MemberType::Empty;
  }
  int32_t lastInUse() const {
    // The records are in order of their numbers, so the first used one from the back has the
    // highest number. With 1 and 2 in use and an Empty record at 5, the result is 2; with none in
    // use it is 0.
    const auto last = std::find_if(record.members.rbegin(), record.members.rend(),
                                   [](const auto& member) { return member->type != MemberType::Empty; });
    return last != record.members.rend() ? (*last)->ref.member : 0;
  }
};

ZunResult setPreloadMode(Cast& c, int64_t mode) {
  // Compared at 64 bits before the cast below, so that a huge value cannot wrap into the permitted
  // range.
  if (mode < kLoadWhenNeeded || mode > kLoadBeforeFrameOne) return kErrOutOfRange;
  return plr_SetCastLibPreloadMode(*c.stage.movie, c.position(), static_cast<int32_t>(mode)) ? kOk : kErrNoSuchCastLib;
}

// Each row gives a name, a getter and, where the property can be set, a setter. `memberCount`
// counts the records, Empty ones included, whereas `maxMember` passes over those, so the two need
// not agree even in a cast without gaps.
constexpr HostProperty<Cast> kCastProperties[] = {
    {sym::name, [](Cast& c) -> ScriptValue { return c.entry ? c.entry->name : std::string(); },
     [](Cast& c, std::string_view name) {
       return plr_SetCastLibName(*c.stage.movie, c.position(), name) ? kOk : kErrNoSuchCastLib;
     }},
    {sym::pathname, [](Cast& c) -> ScriptValue { return plr_GetCastLibFileName(c.record); },
     [](Cast& c, std::string_view path) {
       return plr_SetCastLibFileName(*c.stage.movie, c.position(), path) ? kOk : kErrInternal;
     }},
    {sym::version, [](Cast& c) -> ScriptValue { return mov_GetFileVersion(c.record.config); }},
    {sym::selection, [](Cast& c) { return envOf(c.vm) ? vm_GetCastSelection(*envOf(c.vm), c.position()) : kVoid; },
     [](Cast& c, ScriptValue ranges) {
       // Without a script environment the selection is dropped and the call still succeeds;
       // reading it then gives void.
       if (envOf(c.vm)) vm_SetCastSelection(*envOf(c.vm), c.position(), ranges);
       return kOk;
     }},
    {sym::modified, [](Cast& c) -> ScriptValue { return c.record.modified; }},
    {sym::memberCount, [](Cast& c) -> ScriptValue { return c.record.members.size(); }},
    {sym::minMember, [](Cast& c) -> ScriptValue { return cast_GetFirstMemberNumber(c.record); }},
    {sym::maxMember, [](Cast& c) -> ScriptValue { return c.lastInUse(); }},
    {sym::preloadMode, [](Cast& c) -> ScriptValue { return c.entry ? c.entry->loadMode : kLoadWhenNeeded; },
     setPreloadMode},
};

// Stores a key alone and finds the library again through `enter` in each call that needs its
// record, so no pointer to a record is kept between calls.
class CastLibObject final : public HostComponent<IZunVtCastLib, IZunVtCastLibRef> {
 public:
  CastLibKey GetKey() override { return (*key_).cast; }
  // The library key is wrapped in a member key because that is what HeldKey holds; GetKey takes
  // the library part back out.
  void SetKey(const CastLibKey& key) override { key_ = MemberKey{key}; }

  ZunResult GetProp(Symbol property, ScriptValue& value) override {
    return enter([&](Cast& cast) { return getHostProperty(kCastProperties, cast, property, value); });
  }
  ZunResult SetProp(Symbol property, const ScriptValue& value) override {
    return enter([&](Cast& cast) { return setHostProperty(kCastProperties, cast, property, value); });
  }
  ZunResult GetIndexInMovie(IZunVtMovie& movie, int32_t& castLib) override {
    return enter([&](Cast& cast) {
      // In the library's own movie the key already has the answer. In another movie the library is
      // sought by name, which needs an entry; one without an entry fails with the index left at 1.
      if (host_MovieFromInterface(movie) == &cast.stage) return castLib = GetKey().castLib, kOk;
      castLib = 1;
      return cast.entry ? movie.GetCastIndexFromName(cast.entry->name, castLib) : kErrNoSuchCastLib;
    });
  }

  // Starting after 0 finds the first used member, as member numbers begin at 1.
  ZunResult GetFirstMemberNum(int32_t& number) override { return GetNextMemberNum(0, number); }
  ZunResult GetNextMemberNum(int32_t after, int32_t& number) override {
    return enter([&](Cast& cast) {
      // The binary search relies on the records being sorted by number, and gives the first one
      // strictly above `after`; Empty ones are then skipped. With 1 and 5 in use and 2 Empty,
      // asking after 1 gives 5. At the end `number` is left untouched.
      const auto& slots = cast.record.members;
      auto next =
          std::ranges::upper_bound(slots, after, {}, [](const auto& slot) -> int32_t { return slot->ref.member; });
      next = std::find_if(next, slots.end(), [](const auto& slot) { return slot->type != MemberType::Empty; });
      if (next == slots.end()) return kErrNoSuchMember;
      number = (*next)->ref.member;
      return kOk;
    });
  }
  ZunResult GetLastMemberNum(int32_t& number) override {
    // A library with nothing in use gives 0 and kOk, where GetFirstMemberNum would fail.
    return enter([&](Cast& cast) { return number = cast.lastInUse(), kOk; });
  }
  ZunResult GetFirstFreeMemberNum(int32_t& number) override { return findFree(1, 1, number); }
  ZunResult GetNextFreeMemberNum(int32_t after, int32_t& number) override {
    // Clamped before the 1 is added, so that the largest int32_t cannot overflow. An `after` of -7
    // starts the search at 1.
    return findFree(std::clamp<int32_t>(after, 0, kMaxMemberNumber) + 1, 1, number);
  }
  // Searches down from the highest permitted number, so this is usually a number far above the
  // members in use, not the gap nearest to them.
  ZunResult GetLastFreeMemberNum(int32_t& number) override { return findFree(kMaxMemberNumber, -1, number); }
  ZunResult GetMemberNumFromName(std::string_view name, int32_t& number) override {
    return enter([&](Cast& cast) {
      const auto found = mbr_FindMemberByName(cast.stage, static_cast<int16_t>(GetKey().castLib), name);
      number = found ? found->member : 0;
      return found ? kOk : kErrNoSuchMember;
    });
  }

  ZunResult GetMember(int32_t number, Ref<IZunVtMember>& member) override {
    // The object is made from the number alone, without looking whether such a member exists.
    member = isMemberNumber(number) ? host_NewCastMemberObject({GetKey(), number}) : nullptr;
    return member ? kOk : kErrOutOfRange;
  }
  ZunResult NewMember(int32_t number, Symbol type) override {
    // Tested before the cast to int16_t below, which could otherwise turn a number out of range
    // into another member's.
    if (!isMemberNumber(number)) return kErrOutOfRange;
    return enter([&](Cast& cast) {
      return plr_NewMember(cast.vm, {cast.record.number, static_cast<int16_t>(number)}, type);
    });
  }
  ZunResult DeleteMember(int32_t number) override {
    return isMemberNumber(number) ? host_MemberKeyErase({GetKey(), number}) : kErrOutOfRange;
  }
  ZunResult CopyMemberTo(int32_t number, IZunVtCastLib& target, int32_t targetNumber) override {
    if (!isMemberNumber(number)) return kErrOutOfRange;
    // The target is known just by its interface, so its key is asked for through the Ref
    // interface; an object without that cannot be copied to.
    const auto keyed = query<IZunVtCastLibRef>(target);
    return keyed ? host_MemberKeyCopy({GetKey(), number}, {keyed->GetKey(), targetNumber}) : kErrNoInterface;
  }
  ZunResult Save(std::string_view path) override {
    PathRef file;
    return enter([&](Cast& cast) {
      // The path must be set before the save can use it, and a failure of either step is reported
      // as the same error. The record passed along names this library as what to save.
      return path_Set(file, path) && mov_SaveMovieFile(*cast.stage.movie, &cast.record, &file) ? kOk : kErrSaveFailed;
    });
  }

 private:
  template <class Work>
  ZunResult enter(Work work) {
    // Resolves the key anew: open movie, library record, script machine, then position. Each
    // missing piece ends the call before `work` runs.
    return inMovie(stageOf(GetKey()), kErrInternal, [&](StageContext& stage) -> ZunResult {
      CastLibRecord* record = mov_GetCastLib(*stage.movie, GetKey().castLib);
      if (!record) return kErrNoSuchCastLib;
      if (!vmOf(stage)) return kErrInternal;
      // Up to kPlayerCastLibBase the key's number is itself the position in the movie's list.
      // Above it the number belongs to the player, and the position has to be found from the
      // record; the movie may not list it, which leaves `entry` null.
      const int32_t position =
          GetKey().castLib > kPlayerCastLibBase ? mov_FindCastEntry(*stage.movie, record->number) : GetKey().castLib;
      Cast cast{stage, *vmOf(stage), *record, plr_GetCastLibAtPosition(*stage.movie, position)};
      return work(cast);
    });
  }

  // Tries one number after another in the direction of `step`, which must not be 0, until the
  // number leaves the permitted range. With 1, 2 and 4 in use, going up from 1 gives 3. `number`
  // is written on success alone.
  ZunResult findFree(int32_t from, int32_t step, int32_t& number) {
    return enter([&](Cast& cast) {
      for (int32_t tried = from; isMemberNumber(tried); tried += step) {
        if (cast.isFree(tried)) return number = tried, kOk;
      }
      return kErrNoSuchMember;
    });
  }

  HeldKey key_;
};

}  // namespace

ZunResult createCastLibObject(IZunCallback& callback, Ref<IZunUnknown>& object) {
  return createObject<CastLibObject>(callback, object);
}

// Makes the object directly, without a callback, and gives it its key before anyone can call it.
Ref<IZunVtCastLib> host_NewCastLibObject(const CastLibKey& key) {
  const auto cast = makeRef<CastLibObject>();
  cast->SetKey(key);
  return cast;
}

}  // namespace ruvi
