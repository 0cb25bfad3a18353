/*
 * Carries out sound requests that name channels by the numbers of scripts, from 1, and passes them
 * on to the sound layer and the channel manager, which count from 0. Each entry first opens an
 * EntryScope. Sounds reach the manager as a member or as an opened file, while levels and fades go
 * to it directly as volumes. Where the error word is taken at the end, plr_PuppetSound turns it
 * into its result and the other functions drop it.
 */
#include "player/sound/sound_entries.h"

#include "movie/member/linked_media.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/records/entry_scope.h"
#include "platform/base/error_word.h"
#include "platform/files/file_kind.h"
#include "platform/files/files.h"
#include "player/sound/sound_commands.h"
#include "sound/sound_channels.h"
#include "sound/sound_reading.h"
#include "stage/channels/effect_channels.h"
#include "stage/stage_context.h"

namespace ruvi {

namespace {

// Spreads the levels 0 to 255 over the full 16-bit range: 255 * 257 = 65535. Shifting right by 8
// gives the level back, as 128 * 257 = 32896 and 32896 >> 8 = 128.
constexpr int kVolumePerLevel = 257;
constexpr int32_t kNoReader = 110;
constexpr int32_t kUnreadableMedia = 112;

// Channels here count from 1; the manager's from 0.
int managerChannel(int channel) { return channel - 1; }

}  // namespace

bool plr_PuppetSound(MovieContext& context, StageContext* stage, PlayerMemberRef member, int channel) {
  if (!context.ready || !context.movie || !context.movie->stage) return false;
  const EntryScope scope(context, stage);
  // The movie is that of the stage in scope, so a sound started for a given stage belongs to that
  // stage's movie.
  MovieRecord& movie = *scope.stage().movie;
  if (member.isNull()) {
    plr_SoundChannelStop(movie, managerChannel(channel));
    return true;
  }
  MemberRecord* found = mbr_FindMember(*context.player, member);
  if (!found || found->type != MemberType::Sound) return false;
  if (mbr_IsLinked(*found)) {
    plr_PlaySoundFile(scope.stage(), *found, managerChannel(channel));
  } else {
    plr_PlaySoundMember(movie, scope.stage(), *found, managerChannel(channel));
  }
  // The results of the two play calls are not looked at; the error word alone decides between true
  // and false.
  const auto error = static_cast<int32_t>(err_Take());
  if (error == 0) return true;
  // Just these two codes are reported by member; another error only makes the result false.
  if (error == kNoReader || error == kUnreadableMedia) plr_ReportUnplayableSound(scope.stage(), *found);
  return false;
}

void plr_PlaySoundFileOnChannel(StageContext& stage, int channel, const PathRef& path) {
  const EntryScope scope(stage);
  MovieRecord& movie = *stage.movie;
  const int count = snd_GetChannelCount();
  if (count == 0) return;
  int chosen = channel - 1;
  // A number outside 1 to count means any channel. The search runs from the last channel down:
  // with 8 channels, 0 tries index 7 first. Busy means started by this movie, so another movie's
  // channel counts as free. If all are busy, the last one is taken over.
  if (channel < 1 || channel > count) {
    chosen = count - 1;
    for (int at = count - 1; at >= 0; --at) {
      if (!plr_SoundChannelIsBusy(movie, at)) {
        chosen = at;
        break;
      }
    }
  }
  std::unique_ptr<BufStream> file = strm_OpenFile(path, StreamAccess::Read);
  const FourCC typeCode = file_GetTypeCode(path);
  const std::optional<SoundMedia> info = file ? snd_ReadSoundInfo(*file, typeCode) : std::nullopt;
  // Reading the info has moved the stream, so it goes back to the start before it is queued. The
  // sound plays only after both the stream and its cue points are set; a failure on the way leaves
  // the channel unplayed.
  if (info && info->description && file->seek(0) &&
      snd_QueueStream(chosen, *info->description, file, typeCode, PlayFlag::Once) &&
      snd_SetChannelCuePoints(chosen, cue_FromItems(info->cuePoints), 0, movie.context)) {
    plr_SoundChannelPlay(movie, chosen);
  }
  err_Take();
}

void plr_StopSoundChannel(MovieRecord& movie, int channel) {
  plr_SoundChannelStop(movie, managerChannel(channel));
  err_Take();
}

bool plr_SetChannelLevel(MovieContext& context, int channel, int level) {
  const EntryScope scope(context);
  const int volume = std::clamp(level, 0, UINT8_MAX) * kVolumePerLevel;
  const bool done = snd_SetChannelVolume(managerChannel(channel), {volume, volume});
  err_Take();
  return done;
}

int plr_GetChannelLevel(MovieContext& context, int channel) {
  const EntryScope scope(context);
  VolumePair resting;
  if (!snd_GetChannelVolume(managerChannel(channel), nullptr, &resting)) return 0;
  // The mean of both sides of the resting volume, so a running fade does not show. Sides of 65535
  // and 0 give 32767 >> 8 = 127.
  return (resting.left + resting.right) / 2 >> 8;
}

int plr_GetChannelFadeLevel(MovieContext& context, int channel, bool in) {
  const EntryScope scope(context);
  const int index = managerChannel(channel);
  // A fade in rises from silence to the volume the channel rests at, even while a fade out has it lower; a fade out
  // falls from the volume heard now.
  VolumePair volume;
  if (!(in ? snd_GetRestingVolume(index, &volume) : snd_GetChannelVolume(index, &volume, nullptr))) return 0;
  // Takes the louder side, not the mean: 65535 and 0 give 255 here.
  return std::max(volume.left, volume.right) >> 8;
}

bool plr_FadeChannelLevel(MovieContext& context, int channel, int milliseconds, int change) {
  if (change == 0) return false;
  const EntryScope scope(context);
  const int index = managerChannel(channel);
  VolumePair target;
  const bool in = change > 0;
  if (in) {
    // A fade out that this cuts short has not changed the volume to come back to.
    snd_GetRestingVolume(index, &target);
    // The target is read before the channel is silenced, so the fade climbs to the earlier volume
    // and not to zero.
    snd_SetChannelVolume(index, {});
  }
  const bool done = snd_FadeChannel(index, milliseconds, {change, change}, &target, !in);
  err_Take();
  return done;
}

bool plr_IsSoundBusy(StageContext& stage, int channel) {
  const EntryScope scope(stage);
  MovieRecord& movie = *stage.movie;
  // With a single channel, script channels 1 and 2 share it, and the frame's second sound entry
  // tells which of them is heard. If that entry is kSoundLeaveAlone, a busy channel is reported
  // for 2 and not for 1; other numbers get true whenever it is busy.
  if (snd_GetChannelCount() != 1) return plr_SoundChannelIsBusy(movie, managerChannel(channel));
  if (!plr_SoundChannelIsBusy(movie, 0)) return false;
  const bool secondSource = stage.frameSound[1].member == kSoundLeaveAlone;
  if (channel == 2) return secondSource;
  if (channel == 1) return !secondSource;
  return true;
}

}  // namespace ruvi
