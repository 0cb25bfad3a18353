// News from the player, or from one module to another. Each kind has an id; any other id reaches the clients that
// registered for exactly it.
#pragma once

#include <array>
#include <string>
#include <variant>

#include "interfaces/script_value.h"
#include "platform/base/component.h"

namespace ruvi {

enum class NotificationKind : int32_t {
  General = 1,
  MemberChanged,  // Queued. The data is an IZunVtMember.
  CastChanged,    // Queued, at most one.
  ScoreChanged,
  Kind5,
  PaletteChanged,  // The data is a ScriptValue.
  FrameStepped,    // The data is an IZunVtMovie.
  EngineIdle,      // The data is an int64_t: the milliseconds since this client was last served.
  CuePointPassed,  // The data is a CuePointNote.
  ById,
  MovieOpened,    // The data is an IZunVtMovie.
  MovieReleased,  // The data is an IZunVtMovie.
  Kind13,
  Kind14,
  SoundDeviceChosen,
  PlayState,  // The data is an int16_t, 0 or less when playback stops.
  Kind17,
  MovieRestarted,  // The movie starts playing from a frame, before its startMovie. No data.
  PlayHeld,        // The playing movie is about to hold still, out of sight. No data.
  PlayResumed,     // A movie held still plays on. No data.
  Kind21,
  Kind22,
};

inline constexpr std::array kNotificationIds = {
    ZunID("6C6D0FA8-46CE-11D0-B849-00059A80E82F"), ZunID("010840D0-3E12-11D0-99A6-00059A80E82F"),
    ZunID("03F13356-3E12-11D0-99A6-00059A80E82F"), ZunID("065EBFA0-3E12-11D0-99A6-00059A80E82F"),
    ZunID("092315BA-3E12-11D0-99A6-00059A80E82F"), ZunID("0FF83488-3E12-11D0-99A6-00059A80E82F"),
    ZunID("12ABC686-3E12-11D0-99A6-00059A80E82F"), ZunID("3B881B5E-3E12-11D0-99A6-00059A80E82F"),
    ZunID("66C0FB00-46C9-11D0-BDEB-00059A80E82F"), ZunID{},
    ZunID("90366D2C-5CB2-11D0-A1BD-00059A80E82F"), ZunID("A7B849FC-5CB2-11D0-A1BD-00059A80E82F"),
    ZunID("3841A1D6-FEBA-11D0-9680-00050244307F"), ZunID("BFF0E392-FEC2-11D0-B9A4-00050244307F"),
    ZunID("0E4E8311-CCF3-11D2-B2C9-00A0C920A2EE"), ZunID("8338A8EA-7AE8-11D3-B3DD-4002CF000000"),
    ZunID("8950A3C1-5823-11D4-8E0F-005004B9F67F"), ZunID("1C155800-AB70-11D4-A615-00010267221A"),
    ZunID("403A1C31-02A8-11D5-A605-00010275A885"), ZunID("403A1C33-02A8-11D5-A605-00010275A885"),
    ZunID("95A08D02-4F2A-11B2-A62D-003065838ECE"), ZunID("1B8E63BD-501E-11B2-9434-003065838ECE"),
};

constexpr const ZunID& notificationId(NotificationKind kind) { return kNotificationIds[static_cast<size_t>(kind) - 1]; }

constexpr NotificationKind notificationKind(const ZunID& id) {
  for (size_t i = 0; i < kNotificationIds.size(); ++i) {
    if (kNotificationIds[i] == id) return static_cast<NotificationKind>(i + 1);
  }
  return NotificationKind::ById;
}

inline constexpr ZunID NotifyEngineIdle = notificationId(NotificationKind::EngineIdle);
inline constexpr ZunID NotifyMovieReleased = notificationId(NotificationKind::MovieReleased);
inline constexpr ZunID NotifyPlayState = notificationId(NotificationKind::PlayState);
// Sent for movie change 32, without data.
inline constexpr ZunID NotifyMovieChange32 = ZunID("0BC7D2F1-6FC5-11D2-B6FD-00A0C920A2EE");
// Between modules; the data is a StreamStatusNote.
inline constexpr ZunID NotifyStreamStatus = ZunID("1A36EF62-019E-11D0-96CE-0800070CAF01");

struct CuePointNote {
  ScriptValue channel;  // A sprite or a sound channel.
  int32_t number = 0;
  std::string name;
};

struct StreamStatusNote {
  enum class Kind : int32_t { Opened = 0, Ended = 1, Stopped = 2, OwnerIntroduced = 3 };

  IZunUnknown* sender = nullptr;
  Kind kind = Kind::Opened;
  ZunResult result = kOk;
  int64_t netId = 0;  // The receiver gives an opened stream its number.
};

struct NotificationPeriod {
  int64_t milliseconds = 0;
};

// Narrows a registration: to a member or movie object, to a period, or to the cue points of one channel.
using NotificationMatch = std::variant<std::monostate, Ref<IZunUnknown>, NotificationPeriod, ScriptValue>;

class IZunNotificationClient : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("E58EE2CC-3D86-11D0-90AC-00059A80E82F");

  // `data` points to what the kind says; `refCon` is what the client registered with.
  virtual ZunResult Notify(const ZunID& id, void* data, void* refCon) = 0;
};

class IZunNotificationServices : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("CA015FDA-3D86-11D0-8125-00059A80E82F");

  // Holds the client until it is unregistered.
  virtual ZunResult RegisterNotificationClient(IZunNotificationClient& client, const ZunID& id,
                                               const NotificationMatch& match = {}, void* refCon = nullptr) = 0;
  // Without an id, from every kind. A client may do this while it is being notified.
  virtual ZunResult UnregisterNotificationClient(IZunNotificationClient& client, const ZunID* id,
                                                 const NotificationMatch& match = {}) = 0;
  virtual ZunResult SendNotification(const ZunID& id, void* data) = 0;
};

}  // namespace ruvi
