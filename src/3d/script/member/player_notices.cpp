// What a 3D member hears from the player: its frame cycles, which move the member's world on, and the movie starting
// over, holding still and going on, which set the world's clock.
#include "3d/script/member/world_asset.h"
#include "interfaces/host/callbacks.h"
#include "interfaces/host/movie.h"
#include "interfaces/host/player.h"

namespace ruvi {
namespace {

constexpr NotificationKind kHeardKinds[] = {
    NotificationKind::FrameStepped,
    NotificationKind::MovieRestarted,
    NotificationKind::PlayHeld,
    NotificationKind::PlayResumed,
};

}  // namespace

// The player holds what it notifies until it is told to let go, so the member listens through this small object,
// which it leaves behind, deaf, when it goes.
class CZun3dAsset::PlayerNotices final : public Component<IZunNotificationClient> {
 public:
  explicit PlayerNotices(CZun3dAsset& asset) : asset_(&asset) {}
  void forget() { asset_ = nullptr; }

  // A script that the world's step runs may erase the member: it stays until the step is done.
  ZunResult Notify(const ZunID& id, void*, void*) override {
    if (const Ref<CZun3dAsset> asset(asset_); asset) asset->playerNotice(notificationKind(id));
    return kOk;
  }

 private:
  CZun3dAsset* asset_;
};

// A member made where no player can be told of it listens from when it gets its place in a movie. Its world steps
// with the frames of the movie that holds it, not with those of every movie of the player; until it is a member, with
// any.
void CZun3dAsset::listenToPlayer() {
  const auto services = query<IZunNotificationServices>(callback());
  if (notices_ || !services) return;
  const auto notices = makeRef<PlayerNotices>(*this);
  const NotificationMatch own = member() ? NotificationMatch(Ref<IZunUnknown>(member())) : NotificationMatch();
  for (const NotificationKind kind : kHeardKinds) {
    const NotificationMatch& match = kind == NotificationKind::FrameStepped ? own : NotificationMatch();
    if (failed(services->RegisterNotificationClient(*notices, notificationId(kind), match))) {
      (void)services->UnregisterNotificationClient(*notices, nullptr);
      return;
    }
  }
  notices_ = Ref<IZunNotificationClient>(notices.get());
}

void CZun3dAsset::stopListening() {
  if (!notices_) return;
  const Ref<IZunNotificationClient> notices = std::exchange(notices_, nullptr);
  if (auto* relay = dynamic_cast<PlayerNotices*>(notices.get())) relay->forget();
  if (const auto services = query<IZunNotificationServices>(callback())) {
    (void)services->UnregisterNotificationClient(*notices, nullptr);
  }
}

bool CZun3dAsset::moviePlaying() const {
  const auto player = query<IZunVtPlayer>(callback());
  Ref<IZunVtMovie> movie;
  ScriptValue playing;
  if (!player || failed(player->GetActiveMovie(movie)) || !movie ||
      failed(movie->GetProp(symbolFor("playing"), playing))) {
    return false;
  }
  return playing.isInteger() && playing.integer() == 1;
}

// Every movie of the player, the stage's and those in windows, tells of its starting: the member heeds its own
// movie's, the one that holds the member among its casts while it tells. A member that no movie holds heeds any.
bool CZun3dAsset::inTellingMovie() const {
  const auto own = member() ? query<IZunVtAssetCallback>(*member()) : nullptr;
  const auto player = query<IZunVtPlayer>(callback());
  Ref<IZunVtMovie> movie;
  int32_t casts = 0;
  if (!own || !player || failed(player->GetActiveMovie(movie)) || !movie || failed(movie->GetCastCount(casts))) {
    return true;
  }
  const int32_t castLib = own->GetMemberRef().castLib;
  return castLib >= 1 && castLib <= casts;
}

void CZun3dAsset::playerNotice(NotificationKind kind) {
  const Ref<CZun3dWorldEngine> world = world_;
  if (!world) return;
  switch (kind) {
    case NotificationKind::FrameStepped: world->Service(); return;
    case NotificationKind::MovieRestarted: {
      if (!inTellingMovie()) return;
      // Setting the loop flag again hands it to every motion player anew.
      ScriptValue loop;
      if (failed(properties_->get(symbolFor("loop"), loop))) return;
      // The players take again the motions that the member's load left queued on them.
      if (CZun3dWorld* scripted = ScriptWorld()) scripted->restartSimulation(true);
      (void)properties_->set(symbolFor("loop"), loop);
      return;
    }
    case NotificationKind::PlayHeld:
    case NotificationKind::PlayResumed:
      if (actorCount() > 0 && !loadPending_ && moviePlaying()) {
        world->SetClockRunning(kind == NotificationKind::PlayResumed);
      }
      return;
    default: return;
  }
}

}  // namespace ruvi
