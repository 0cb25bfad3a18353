// Time for the player during a module's long work, and the modal wait for transfers.

#include "host/support/host_classes.h"
#include "host/support/module_call.h"
#include "interfaces/host/player.h"
#include "movie/file/net_wait.h"
#include "movie/modules/hosting.h"
#include "movie/upcalls.h"
#include "player/sound/movie_sounds.h"

namespace ruvi {
namespace {

// Gives the player time during a module's work and runs a modal wait for transfers. A caller opens
// the wait with BeginWait, repeats StepWait until it returns false, then calls EndWait for the
// outcome. An error met on the way stays in status_ until EndWait reports it.
class IdleServices final : public Service<IZunVtIdle> {
 public:
  bool Idle() override {
    plr_SoundIdle();
    return true;
  }

  bool BeginWait(IZunUnknown* progressClient, IZunPathName*) override {
    // Closes a wait still open, so that its state and client do not carry over.
    EndWait(kErrInternal);
    status_ = kOk;
    PlayerRecord* player = callingPlayer();
    if (!player) return false;
    player->abortWait = false;
    active_ = continuing_ = reg_IdleNetManager(*player, false, status_);
    if (active_) client_ = progressClient;
    return active_;
  }

  bool StepWait() override {
    PlayerRecord* player = callingPlayer();
    // Once false, continuing_ stays false until the next BeginWait.
    continuing_ = continuing_ && player && shell_PollStatus(*player, status_);
    if (continuing_ && (player->abortWait || plr_PeriodicYield(*player))) {
      status_ = kErrWaitCancelled;
      continuing_ = false;
    }
    return continuing_;
  }

  ZunResult EndWait(ZunResult result) override {
    ZunResult last = kOk;
    if (PlayerRecord* player = active_ ? callingPlayer() : nullptr) shell_PollStatus(*player, last);
    active_ = continuing_ = false;
    client_ = nullptr;
    // The caller's own error comes first, then the wait's, then the last poll's: EndWait(kOk)
    // after a cancelled wait returns kErrWaitCancelled.
    return result != kOk ? result : status_ != kOk ? status_ : last;
  }

 private:
  // Stays true after the steps have stopped, so that EndWait still polls once more.
  bool active_ = false;
  bool continuing_ = false;
  ZunResult status_ = kOk;
  Ref<IZunUnknown> client_;
};

}  // namespace

void* queryIdleServices(const ZunID& id, Ref<IZunUnknown>& holder) { return queryAmong<IdleServices>(id, holder); }

}  // namespace ruvi
