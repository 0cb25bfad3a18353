/*
 * Passes a movie's change to the modules at once and, when the host has set a callback, also
 * records it in the context's list for a later delivery. The module side looks up a notification
 * index for the change type and picks the object to send with it. The host side drops a change
 * that repeats one still waiting. Delivery goes through the list in order, calls the host for each
 * record and then empties the list, while a flag shared by all contexts keeps a second delivery
 * from starting inside the first.
 */
#include "movie/movie_change.h"

#include <algorithm>

#include "movie/cast/cast_table.h"
#include "movie/modules/notifications.h"
#include "movie/records/player_record.h"
#include "movie/upcalls.h"
#include "platform/engine/host_callbacks.h"
#include "platform/engine/player_instance.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

enum class Subject { None, Instance, Stage, Context, Member };

struct NotificationRow {
  MovieChange change;
  int32_t index;
  Subject subject;
};

// A type without a row here is not sent by index. MemberMedia and MemberProperties both go out as
// index 2 with a member reference, so a client sees no difference between them.
constexpr NotificationRow kNotifications[] = {
    {MovieChange::Player, 16, Subject::Instance},        {MovieChange::Opened, 11, Subject::Stage},
    {MovieChange::Closed, 12, Subject::Stage},           {MovieChange::MemberMedia, 2, Subject::Member},
    {MovieChange::MemberProperties, 2, Subject::Member}, {MovieChange::ScoreReplaced, 4, Subject::None},
    {MovieChange::PaletteShown, 6, Subject::Member},     {MovieChange::FrameCycleStarted, 7, Subject::Context},
    {MovieChange::FrameCycleEnded, 8, Subject::None},    {MovieChange::Activated, 21, Subject::None},
    {MovieChange::Deactivated, 22, Subject::None},
};

constexpr ZunID kWindowUpdateNotification = ZunID("0BC7D2F1-6FC5-11D2-B6FD-00A0C920A2EE");

// Changes of these types are merged only when they are about the same member or cast.
constexpr MovieChange kChangesWithSubject[] = {
    MovieChange::MemberErased, MovieChange::MemberMedia,  MovieChange::MemberProperties, MovieChange::CastRemoved,
    MovieChange::CastAdded,    MovieChange::CastRelinked, MovieChange::CastRenamed,      MovieChange::MemberMoved,
};

bool delivering = false;

void notifyModules(MovieRecord& movie, MovieChange type, MovieChangeData data) {
  MovieContext& context = *movie.context;
  if (type == MovieChange::FlushNotifications) return reg_FlushPlixNotifications(context);
  if (type == MovieChange::WindowUpdate) return reg_NotifyPlixById(context, kWindowUpdateNotification, nullptr);
  const auto* row = std::ranges::find(kNotifications, type, &NotificationRow::change);
  if (row == std::end(kNotifications)) return;

  // Declared outside the switch because `subject` may point at either of these until the
  // notification call has returned.
  MovieMemberRef member;
  int16_t playState = 0;
  void* subject = nullptr;
  switch (row->subject) {
    case Subject::None: break;
    // Modules read the player's play state as a 16-bit number.
    case Subject::Instance:
      playState = context.instance ? static_cast<int16_t>(context.instance->state) : 0;
      subject = &playState;
      break;
    case Subject::Stage: subject = movie.stage; break;
    case Subject::Context: subject = &context; break;
    case Subject::Member: subject = &(member = plr_CastLibIdToPos(movie, data.member())); break;
  }
  reg_NotifyPlixByIndex(context, row->index, subject);
}

bool hostListens(const MovieContext& context) {
  const HostCallbacks& host = hostCallbacksOf(*context.player);
  return host.movieChanged || host.movieFileChanged;
}

// Searches from the newest record back. With MemberMedia of member A waiting, a second one for A
// is dropped, while one for B differs in `first` and is appended.
bool mergeWithPending(std::vector<MovieChangeRecord>& pending, const MovieChangeRecord& change) {
  const bool hasSubject = std::ranges::count(kChangesWithSubject, change.type) > 0;
  for (auto record = pending.rbegin(); record != pending.rend(); ++record) {
    if (record->type != change.type || (hasSubject && record->data.first != change.data.first)) continue;
    // PaletteShown merges whatever its palette is, so the waiting record has to take over the
    // newest one.
    if (change.type == MovieChange::PaletteShown) record->data = change.data;
    if (!record->delivered && record->context == change.context && record->stage == change.stage) return true;
  }
  return false;
}

}  // namespace

void mov_NotifyMovieChange(StageContext* stage, MovieChange type, MovieChangeData data) {
  if (!stage || !stage->movie) return;
  MovieContext& context = *stage->movie->context;
  // Comes before the test for host callbacks, so modules hear of changes even when the host does
  // not listen.
  notifyModules(*stage->movie, type, data);
  if (!hostListens(context)) return;
  const MovieChangeRecord change{&context, stage == context.movie->stage ? nullptr : stage, type, data};
  if (!mergeWithPending(context.changes, change)) context.changes.push_back(change);
}

void mov_DeliverMovieChanges(MovieContext& context) {
  if (delivering || !hostListens(context)) return;
  const HostCallbacks& host = hostCallbacksOf(*context.player);
  delivering = true;
  // The host may report further changes meanwhile.
  for (size_t i = 0; i < context.changes.size(); ++i) {
    // Set before the host is called: a repeat reported from inside the callback then no longer
    // merges into this record but is appended, and this loop still reaches it.
    context.changes[i].delivered = true;
    // A copy, because a change appended during the callback may move the vector's storage.
    const MovieChangeRecord change = context.changes[i];
    if (host.movieFileChanged && (change.type == MovieChange::Opened || change.type == MovieChange::Closed)) {
      host.movieFileChanged(context, static_cast<int32_t>(change.type), context.movie->path);
    }
    if (host.movieChanged) host.movieChanged(change);
  }
  context.changes.clear();
  delivering = false;
}

}  // namespace ruvi
