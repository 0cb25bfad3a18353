/*
 * Converts values to member references and back, releases media, opens a score access and passes
 * notifications between modules and the player. The service keeps no state: the calling player or
 * stage is looked up during the call that needs it. Releasing runs through host_ReleaseMediaData,
 * which attachMedia also calls once the owner has accepted the record.
 */
#include "host/values/media_info.h"

#include "host/score/score_access_object.h"
#include "host/support/from_value.h"
#include "host/support/host_classes.h"
#include "interfaces/host/notifications.h"
#include "movie/modules/notifications.h"

namespace ruvi {
namespace {

// A format missing from this list makes host_ReleaseMediaData refuse media that still holds data.
constexpr Symbol kOwnFormats[] = {sym::zunHandle, sym::zunPixels, sym::zunSound, sym::zunTEStyles};

class MediaUtils final : public Service<IZunMmMediaUtils, IZunNotificationServices> {
 public:
  ZunResult ValueToMemberRef(const ScriptValue& value, MovieMemberRef& member) override {
    return fromValue(value, member);
  }
  ZunResult MemberRefToValue(MovieMemberRef member, ScriptValue& value) override {
    value = memberRefValue(member);
    return kOk;
  }
  ZunResult ReleaseMedia(MediaInfo& media) override { return host_ReleaseMediaData(media); }
  ZunResult NewScoreAccess(Ref<IZunVtScoreAccess>& access) override {
    return host_NewScoreAccessObject(callingStage(), nullptr, access);
  }

  ZunResult RegisterNotification(IZunNotificationClient& client, int32_t kind, void* refCon) override {
    if (NotificationKind{kind} != NotificationKind::General) return kErrBadNotificationKind;
    return RegisterNotificationClient(client, notificationId(NotificationKind::General), {}, refCon);
  }
  ZunResult UnregisterNotification(IZunNotificationClient& client, int32_t kind) override {
    if (NotificationKind{kind} != NotificationKind::General) return kErrBadNotificationKind;
    // Passes the same id and empty match as RegisterNotification, so the two calls stay a pair.
    return UnregisterNotificationClient(client, &notificationId(NotificationKind::General), {});
  }

  ZunResult RegisterNotificationClient(IZunNotificationClient& client, const ZunID& id, const NotificationMatch& match,
                                       void* refCon) override {
    PlayerRecord* player = callingPlayer();
    return player ? reg_RegisterNotificationClient(*player, client, id, match, refCon) : kErrInternal;
  }
  ZunResult UnregisterNotificationClient(IZunNotificationClient& client, const ZunID* id,
                                         const NotificationMatch& match) override {
    PlayerRecord* player = callingPlayer();
    return player ? reg_UnregisterNotificationClient(*player, client, id, match) : kErrInternal;
  }
  ZunResult SendNotification(const ZunID& id, void* data) override {
    return inMovie(callingStage(), kOk, [&](StageContext& stage) {
      // Whatever the delivery does, the sender gets kOk.
      reg_NotifyPlixById(*stage.movie->context, id, data);
      return kOk;
    });
  }
};

}  // namespace

void* queryMediaServices(const ZunID& id, Ref<IZunUnknown>& holder) { return queryAmong<MediaUtils>(id, holder); }

ZunResult host_ReleaseMediaData(MediaInfo& media) {
  // Null data passes whatever the format, so a second release of the same record answers kOk
  // again. A refused record keeps its data.
  if (media.data && std::ranges::count(kOwnFormats, media.format) == 0) return kErrBadMediaFormat;
  media.data = nullptr;
  return kOk;
}

ZunResult attachMedia(IZunMmMediaOwner& owner, MediaInfo& media) {
  const ZunResult result = owner.SetMedia(media);
  // If SetMedia fails, the record keeps its data for the caller. Otherwise the answer is that of
  // the release.
  return failed(result) ? result : host_ReleaseMediaData(media);
}

}  // namespace ruvi
