/*
 * Keeps the modules' registrations for player events and calls the matching clients when an event
 * comes. Most kinds are delivered at once, but member and cast changes are only recorded, and go
 * out at the next flush. Each delivery first collects the registrations it reaches and then calls
 * them, so clients may register or unregister from inside a call. The player's table holds the
 * registrations together with the changes still waiting.
 */
#include "movie/modules/notifications.h"

#include <algorithm>
#include <deque>

#include "interfaces/host/cast.h"
#include "interfaces/host/movie.h"
#include "interfaces/host/object_refs.h"
#include "movie/cast/cast_table.h"
#include "movie/modules/call_context.h"
#include "movie/modules/upcalls.h"
#include "movie/records/movie_context.h"
#include "movie/records/movie_record.h"
#include "movie/records/player_record.h"
#include "platform/base/clock.h"
#include "registry/registry.h"
#include "stage/sprite_record.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

using enum NotificationKind;

// Longer cue names are cut: one of 40 characters reaches the client as its first 32.
constexpr size_t kLongestCueName = 32;

// Whether the movie of the stage, or a movie playing in one of its sprites, holds the player's cast of that number. A
// movie in a sprite has no frame start of its own: it enters its frames within those of the movie around it.
bool playsCast(StageContext& stage, int32_t castLib) {
  if (stage.movie && mov_FindCastEntry(*stage.movie, static_cast<int16_t>(castLib)) > 0) return true;
  bool found = false;
  forEachActiveSprite(stage, [&](SpriteRecord& sprite) {
    // The nested stage is held by a reference while its own sprites are searched, and once one
    // match is found the remaining sprites are not searched.
    if (const Ref<StageContext> nested = sprite.media.nested; nested && !found) found = playsCast(*nested, castLib);
  });
  return found;
}

// What a notification is about. A registration leaves empty what it does not care about.
struct Subject {
  StageContext* stage = nullptr;
  MovieMemberRef member;
  int32_t channel = 0;
  int64_t period = 0;
  // A member's frames: those of the movie whose casts hold it, looked up as each frame starts, since a member may
  // move to another cast.
  Ref<IZunMmAssetCallbackRef> owner;

  // Equality compares every field, the period included. It serves to drop repeated changes and to
  // find the registration to remove, whereas `covers` treats empty fields as matching anything.
  bool operator==(const Subject&) const = default;
  bool covers(const Subject& event) const {
    // A registration for channel 3 without a stage hears cue points of channel 3 on every stage,
    // and one with channel 0 hears all channels. The period plays no part here; it is checked when
    // elapsed time is told.
    return (!stage || stage == event.stage) && (member.isNull() || member == event.member) &&
           (channel == 0 || channel == event.channel) && (!owner || (event.stage && ownerPlaysIn(*event.stage)));
  }

 private:
  // A cast that several movies share, the stage's and a window's, has its worlds step with the frames of the oldest
  // of them that plays it, once a frame.
  bool ownerPlaysIn(StageContext& telling) const {
    const MemberKey key = owner->GetKey();
    // Only an absolute key is tied to a movie here; with any other key, the frames of every stage
    // count.
    if (!key.cast.absolute) return true;
    if (!playsCast(telling, key.cast.castLib)) return false;
    if (!telling.player) return true;
    // The first playable stage in the list that plays the cast is the one that steps it. If A and
    // B both play cast 5 and A comes first, A's frame is accepted and B's is refused; if A is not
    // playable, B's frame is accepted.
    for (const auto& context : telling.player->contexts) {
      StageContext* stage = context && context->movie ? context->movie->stage : nullptr;
      if (stage == &telling) return true;
      if (stage && stage->isPlayable() && playsCast(*stage, key.cast.castLib)) return false;
    }
    return true;
  }
};

struct Registration {
  Ref<IZunNotificationClient> client;  // null once it is unregistered
  ZunID id;
  void* refCon;
  Subject subject;
  uint32_t lastServed;
};

}  // namespace

struct PlixNotificationTable {
  std::vector<std::shared_ptr<Registration>> registrations;
  // Member changes waiting for the flush. They hold plain stage pointers, so a stage's entries
  // must be removed before it goes away.
  std::deque<Subject> changedMembers;
  bool castChanged = false;
};

namespace {

// Turns the filter a client gave into a subject. No filter gives an empty subject, which matches
// every event of the kind; a filter of the wrong sort gives nullopt, which callers report as a bad
// parameter. Kinds without a case of their own ignore the filter.
std::optional<Subject> subjectOf(NotificationKind kind, const NotificationMatch& match) {
  if (std::holds_alternative<std::monostate>(match)) return Subject{};
  const auto* object = std::get_if<Ref<IZunUnknown>>(&match);
  const auto* period = std::get_if<NotificationPeriod>(&match);
  const auto* value = std::get_if<ScriptValue>(&match);
  switch (kind) {
    case MemberChanged:
      if (const auto member = object ? query<IZunVtMemberRef>(*object) : nullptr) {
        const MemberKey key = member->GetKey();
        return Subject{key.cast.stage, {static_cast<int16_t>(key.cast.castLib), static_cast<int16_t>(key.member)}};
      }
      return std::nullopt;
    case FrameStepped:
      if (const auto movie = object ? query<IZunVtMovieRef>(*object) : nullptr) return Subject{movie->GetMovie()};
      if (const auto owner = object ? query<IZunMmAssetCallbackRef>(*object) : nullptr) {
        return Subject{.owner = owner};
      }
      return std::nullopt;
    case EngineIdle: return period ? std::optional(Subject{.period = period->milliseconds}) : std::nullopt;
    case CuePointPassed:
      if (const auto channel = value ? host_ValueToChannel(*value) : std::nullopt) return Subject{.channel = *channel};
      return std::nullopt;
    default: return Subject{};
  }
}

// The registrations that a notification reaches, as they stand before any client runs.
class Audience {
 public:
  Audience(PlayerRecord& player, const ZunID& id, const Subject& event) : stage_(event.stage) {
    if (!player.notifications) return;
    for (const auto& each : player.notifications->registrations) {
      // Sharing the registration, rather than pointing into the table, keeps it valid when a
      // client's call changes the table. A client registered during the round is not in this list
      // and waits for the next event.
      if (each->id == id && each->subject.covers(event)) members_.push_back(each);
    }
  }

  bool empty() const { return members_.empty(); }

  void tell(void* data) const {
    for (const auto& each : members_) serve(*each, data);
  }

  void tellElapsedTime() const {
    const uint32_t now = time_Milliseconds();
    for (const auto& each : members_) {
      // With a period of 100 last served at 1000, a call at 1060 is skipped and one at 1130 is
      // served with 130. The next is then due at 1230, not 1200, because the count restarts from
      // the actual time.
      int64_t elapsed = now - each->lastServed;
      if (elapsed < each->subject.period) continue;
      // Set before the call, so that an idle event raised from inside the client already counts
      // from now.
      each->lastServed = now;
      serve(*each, &elapsed);
    }
  }

 private:
  void serve(const Registration& to, void* data) const {
    // The client is passed as its own reference and stays alive even if it unregisters during the
    // call. One that was unregistered earlier in the round is null by now, and `reg_CallOut` turns
    // that into an error without calling anything.
    reg_CallOut(stage_.get(), to.client, &IZunNotificationClient::Notify, to.id, data, to.refCon);
  }

  Ref<StageContext> stage_;
  std::vector<std::shared_ptr<Registration>> members_;
};

void tellOfMovie(const Audience& audience, StageContext& stage) {
  Ref<IZunVtMovie> movie;
  reg_CreateInstance(kMovieClassId, movie);
  const auto ref = query<IZunVtMovieRef>(movie);
  if (ref) ref->SetMovie(&stage);
  audience.tell(movie.get());
  // A client may keep the object for longer than the movie lasts.
  if (ref) ref->SetMovie(nullptr);
}

void tellOfMember(PlayerRecord& player, const Subject& change) {
  const Audience audience(player, notificationId(MemberChanged), change);
  // Leaving early spares creating a member object that nobody would receive.
  if (audience.empty()) return;
  Ref<IZunVtMember> member;
  reg_CreateInstance(kCastMemberClassId, member);
  if (const auto ref = query<IZunVtMemberRef>(member)) {
    // The key is relative: the cast number counts within the stage's movie, as it did when the
    // change was recorded.
    ref->SetKey({{change.stage, &player, false, change.member.castLib}, change.member.member});
  }
  audience.tell(member.get());
}

void deliver(PlayerRecord& player, StageContext& stage, const ZunID& id, void* data) {
  const NotificationKind kind = notificationKind(id);
  // What `data` points to depends on the kind, so the kind must be settled before any cast. Frame,
  // movie and idle events ignore it and build their own.
  const auto* cue = kind == CuePointPassed ? static_cast<const PassedCuePoint*>(data) : nullptr;
  const Audience audience(player, id, {.stage = &stage, .channel = cue ? cue->channel : 0});
  if (audience.empty()) return;
  if (cue) {
    // The note lives only for this round of calls, so a client must copy what it wants to keep.
    CuePointNote note{host_ChannelToValue(stage, cue->channel), cue->number,
                      std::string(cue->name.substr(0, kLongestCueName))};
    audience.tell(&note);
  } else if (kind == PaletteChanged && data) {
    ScriptValue palette = host_PaletteRefToValue(stage, *static_cast<const MovieMemberRef*>(data));
    audience.tell(&palette);
  } else if (kind == FrameStepped || kind == MovieOpened || kind == MovieReleased) {
    tellOfMovie(audience, stage);
  } else if (kind == EngineIdle) {
    audience.tellElapsedTime();
  } else {
    audience.tell(data);
  }
}

}  // namespace

// The table's type is defined only in this file, so other code creates one through this function.
std::shared_ptr<PlixNotificationTable> newNotificationTable() { return std::make_shared<PlixNotificationTable>(); }

ZunResult reg_RegisterNotificationClient(PlayerRecord& player, IZunNotificationClient& client, const ZunID& id,
                                         const NotificationMatch& match, void* refCon) {
  if (!player.notifications) return kErrInternal;
  const std::optional<Subject> subject = subjectOf(notificationKind(id), match);
  if (!subject) return kErrBadParam;
  player.notifications->registrations.push_back(
      std::make_shared<Registration>(Registration{&client, id, refCon, *subject, time_Milliseconds()}));
  return kOk;
}

ZunResult reg_UnregisterNotificationClient(PlayerRecord& player, IZunNotificationClient& client, const ZunID* id,
                                           const NotificationMatch& match) {
  if (!player.notifications) return kErrInternal;
  if (id && !subjectOf(notificationKind(*id), match)) return kErrBadParam;
  // The registrations may hold the last references to the client, and clearing them must not
  // destroy it while the loop still compares against it.
  const Ref<IZunNotificationClient> hold(&client);
  auto& registrations = player.notifications->registrations;
  for (const auto& each : registrations) {
    // Without an id every kind's registrations go, so that nothing keeps calling a client that has left.
    const bool named = !id || each->id == *id;
    // The filter is read anew for each registration's kind. For idle events, a period of 100
    // removes the registration with 100 and leaves the one with 250; where the filter does not
    // suit a kind, the result is nullopt and that registration stays.
    const bool matched =
        std::holds_alternative<std::monostate>(match) || subjectOf(notificationKind(each->id), match) == each->subject;
    if (each->client == &client && named && matched) each->client = nullptr;
  }
  std::erase_if(registrations, [](const auto& each) { return !each->client; });
  return kOk;
}

void reg_NotifyPlixByIndex(MovieContext& context, int32_t index, void* data) {
  // Indexes count from 1, and the range is checked before the value is used as a kind.
  if (index < 1 || index > std::ssize(kNotificationIds) || NotificationKind{index} == ById) return;
  reg_NotifyPlixById(context, notificationId(NotificationKind{index}), data);
}

void reg_NotifyPlixById(MovieContext& context, const ZunID& id, void* data) {
  PlixNotificationTable* table = context.player->notifications.get();
  StageContext* stage = context.movie ? context.movie->stage : nullptr;
  // Without registrations nothing is recorded, so a client that registers later does not hear of
  // earlier changes.
  if (!table || !stage || table->registrations.empty()) return;
  const NotificationKind kind = notificationKind(id);
  if (kind == CastChanged) {
    table->castChanged = true;
  } else if (kind != MemberChanged) {
    deliver(*context.player, *stage, id, data);
  } else if (data) {
    const Subject change{stage, *static_cast<const MovieMemberRef*>(data)};
    auto& queue = table->changedMembers;
    // A member changed three times between flushes is told of once, in the place of its first
    // change.
    if (std::ranges::find(queue, change) == queue.end()) queue.push_back(change);
  }
}

void reg_FlushPlixNotifications(MovieContext& context) {
  PlayerRecord& player = *context.player;
  // This copy keeps the table alive if a client's call makes the player stop hosting.
  const std::shared_ptr<PlixNotificationTable> table = player.notifications;
  if (!table) return;
  // What the clients change meanwhile waits for the next flush.
  for (size_t left = table->changedMembers.size(); left > 0 && !table->changedMembers.empty(); --left) {
    // The change is copied and removed before the clients run, since they may add to the queue or
    // have entries dropped from it. With three waiting and a fourth added meanwhile, this flush
    // tells of three.
    const Subject change = table->changedMembers.front();
    table->changedMembers.pop_front();
    tellOfMember(player, change);
  }
  // The flag is cleared before delivery, so a cast change made by a client raises it again for the
  // next flush.
  if (std::exchange(table->castChanged, false) && context.movie && context.movie->stage) {
    deliver(player, *context.movie->stage, notificationId(CastChanged), nullptr);
  }
}

void reg_ForgetPlixNotificationTarget(PlayerRecord& player, const StageContext& stage) {
  if (!player.notifications) return;
  std::erase_if(player.notifications->changedMembers, [&](const Subject& change) { return change.stage == &stage; });
}

}  // namespace ruvi
