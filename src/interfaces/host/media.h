// The media of members and movies as blocks of data.
#pragma once

#include "interfaces/module/script_object.h"
#include "interfaces/records.h"
#include "platform/base/mem_handle.h"

namespace ruvi {

class IZunNotificationClient;
class IZunVtScoreAccess;

struct MediaInfo {
  Symbol label = {};   // Which media: #composite, #image, #score, ...
  Symbol format = {};  // #zunHandle, #winDIB, ...
  Ref<MemHandle> data = {};
  int64_t options = 0;
  int64_t auxiliary = 0;
};

// What movies and members have in common.
class IZunMmMediaOwner : public IZunMmPropOwner {
 public:
  // Fills in the data for the label and format.
  virtual ZunResult GetMedia(MediaInfo& media) = 0;
  virtual ZunResult SetMedia(MediaInfo& media) = 0;
  // SetMedia, which on success also takes the data out of the record.
  virtual ZunResult AttachMedia(MediaInfo& media) = 0;
  // Over the owner's score, which is already loaded.
  virtual ZunResult NewScoreAccess(Ref<IZunVtScoreAccess>& access) = 0;
};

class IZunMmMediaUtils : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AC96CFC0-0045-6597-0000-0040105023FB");

  virtual ZunResult ValueToMemberRef(const ScriptValue& value, MovieMemberRef& member) = 0;
  virtual ZunResult MemberRefToValue(MovieMemberRef member, ScriptValue& value) = 0;
  static MediaInfo NewMediaInfo(Symbol label, Symbol format, Ref<MemHandle> data = {}) {
    return {label, format, std::move(data)};
  }
  // kErrBadMediaFormat, and the data stays, unless the format is one of the player's own.
  virtual ZunResult ReleaseMedia(MediaInfo& media) = 0;
  // Without an owner or a score.
  virtual ZunResult NewScoreAccess(Ref<IZunVtScoreAccess>& access) = 0;
  // Only kind 1 is served.
  virtual ZunResult RegisterNotification(IZunNotificationClient& client, int32_t kind, void* refCon) = 0;
  virtual ZunResult UnregisterNotification(IZunNotificationClient& client, int32_t kind) = 0;
};

}  // namespace ruvi
