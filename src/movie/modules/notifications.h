// Telling the modules that asked for it about events of the player.
#pragma once

#include <memory>
#include <string_view>

#include "interfaces/host/notifications.h"

namespace ruvi {

struct MovieContext;
struct PlayerRecord;
struct PlixNotificationTable;
struct StageContext;

std::shared_ptr<PlixNotificationTable> newNotificationTable();

// kErrInternal while the player hosts no modules, kErrBadParam for a match that does not suit the kind.
ZunResult reg_RegisterNotificationClient(PlayerRecord& player, IZunNotificationClient& client, const ZunID& id,
                                         const NotificationMatch& match = {}, void* refCon = nullptr);
ZunResult reg_UnregisterNotificationClient(PlayerRecord& player, IZunNotificationClient& client, const ZunID* id,
                                           const NotificationMatch& match = {});

struct PassedCuePoint {
  int32_t channel = 0;  // negative for a sound channel
  int32_t number = 0;
  std::string_view name;
};

// `index` is a NotificationKind. `data` lives only as long as the call: a MovieMemberRef for a changed member or
// palette, a PassedCuePoint for a cue point, and otherwise whatever the clients are to receive.
void reg_NotifyPlixByIndex(MovieContext& context, int32_t index, void* data);
void reg_NotifyPlixById(MovieContext& context, const ZunID& id, void* data);
// Delivers the changes of members and casts, which wait in queues.
void reg_FlushPlixNotifications(MovieContext& context);
void reg_ForgetPlixNotificationTarget(PlayerRecord& player, const StageContext& stage);

}  // namespace ruvi
