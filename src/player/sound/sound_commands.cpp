/*
 * Plays, pauses and stops sounds on numbered channels for scripts and for the score. Most commands
 * are offered first to the sound channel module's object; when that declines, the player works on
 * the channel itself and, on starting it, notes the movie's instance as owner. The score enters
 * through plr_UpdateScoreSound, which compares the frame's sound with `lastSound`, starts, stops
 * or pauses accordingly and remembers which stage started what. Those records, together with the
 * queue serial, let later calls tell a frame sound from one started since.
 */
#include "player/sound/sound_commands.h"

#include <fmt/format.h>

#include <utility>

#include "movie/cast/cast_table.h"
#include "movie/member/linked_media.h"
#include "movie/member/media_data.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "movie/movie_settings.h"
#include "movie/records/entry_scope.h"
#include "movie/records/movie_versions.h"
#include "platform/base/error_word.h"
#include "platform/base/log.h"
#include "platform/files/file_kind.h"
#include "platform/window/display.h"
#include "platform/window/window.h"
#include "player/core/player_core.h"
#include "player/members/member_object.h"
#include "player/sound/plix_channel.h"
#include "sound/sound_channels.h"
#include "sound/sound_reading.h"
#include "stage/channels/effect_channels.h"
#include "stage/stage_context.h"
#include "stage/view/stage_view.h"

namespace ruvi {

namespace {

constexpr int kOwnedChannels = kSoundChannelOwnerCount;
// Movies up to this version say that a sound without loop points does not loop.
constexpr int32_t kLastVersionOfUnloopedSounds = 1115;
// If either of these is left as the current error, plr_UpdateScoreSound reports the sound as
// unplayable.
constexpr int32_t kNoReader = 110;
constexpr int32_t kUnreadableMedia = 112;

// The table belongs to the player's core, so its movies share it. The index is not checked here:
// call ownedChannel first. The answer is a reference, so that callers can assign the owner through
// it.
PlayerInstance*& ownerOf(MovieRecord& movie, int channel) {
  return playerOf(movie).core->soundChannelOwners[static_cast<size_t>(channel)];
}

bool ownedChannel(int channel) { return channel >= 0 && channel < kOwnedChannels; }

CoreGlobals::FrameSoundStart& frameStartOf(MovieRecord& movie, int channel) {
  return playerOf(movie).core->frameSoundStarts[static_cast<size_t>(channel)];
}

const StageContext*& frameStageOf(MovieRecord& movie, int channel) { return frameStartOf(movie, channel).stage; }

// Whether the channel still plays the frame sound that `stage` started: nothing was started there since, neither
// through the player nor by a sound object, which queues on the channel itself.
bool stillPlaysFrameSoundOf(MovieRecord& movie, int channel, const StageContext& stage) {
  const CoreGlobals::FrameSoundStart& start = frameStartOf(movie, channel);
  return start.stage == &stage && start.queueSerial == snd_GetQueueSerial(channel);
}

struct Scope {
  // Enters through the movie's context, which must not be null, and stays entered until the
  // command returns.
  explicit Scope(MovieRecord& movie) : entry(*movie.context) {}
  EntryScope entry;
};

// The loop region made empty, at the start of play.
void removeLoop(SoundDescription& description) {
  // Both ends are put on the start of playback, in both sets of fields. A sound that plays from 0
  // to 44100 and loops from 1000 to 2000 gets a loop from 0 to 0.
  description.iLoopStart = description.iLoopEnd = description.iPlaybackStart;
  description.iLoopStartFrame = description.iLoopEndFrame = description.iPlaybackStartFrame;
}

void noteScoreLoop(StageContext& stage, MemberRecord& member, int channel) {
  // plr_UpdateScoreSound reads this when the score's sound channel becomes empty: a looping sound
  // is then let out of its loop, and another is stopped at once.
  if (channel < kFrameSoundCount)
    stage.soundLooping[static_cast<size_t>(channel)] = !mbr_TestInfoFlag(member, MemberInfoFlag::NoLoop);
}

// A request goes first to the sound channel module's object for the channel, while that object has a sound of its
// own on the channel. An idle object leaves the channel to the player, which queues score and puppet sounds itself.
std::optional<int64_t> offerToModule(MovieRecord& movie, int channel, std::string_view method,
                                     const ScriptValue* argument = nullptr) {
  const std::optional<PlixChannel> object = snd_GetPlixChannel(movie, channel);
  // A status of 0, or one that cannot be read, counts as idle. Nothing is also the answer when the
  // call itself fails, so in each of these cases the caller goes on with the player's own channel.
  if (!object || snd_GetPlixChannelProp(*object, "status").value_or(0) == 0) return std::nullopt;
  return snd_CallPlixChannel(*object, method, argument);
}

// A member to play goes to the channel's object, which the module makes when no script asked for it yet: the object
// then owns what plays there, and the requests that follow reach it because it is busy.
bool memberToModule(MovieRecord& movie, const MemberRecord& member, int channel) {
  const std::optional<PlixChannel> object = snd_GetPlixChannel(movie, channel);
  if (!object) return false;
  // The script object names the member by the position of its cast in this movie, so the cast
  // number is converted first.
  const ScriptValue value = obj_NewMemberObject(plr_CastLibIdToPos(movie, member.ref));
  return snd_CallPlixChannel(*object, "play", &value).has_value();
}

}  // namespace

bool plr_SoundChannelPlay(MovieRecord& movie, int channel) {
  const Scope scope(movie);
  // Cleared before the module is asked, so whoever starts the channel, it no longer counts as
  // playing a frame sound. plr_UpdateScoreSound sets it again after its own start.
  if (ownedChannel(channel)) frameStageOf(movie, channel) = nullptr;
  if (offerToModule(movie, channel, "play")) return true;
  if (!ownedChannel(channel)) return false;
  ownerOf(movie, channel) = movie.context->instance;
  return snd_PlayChannel(channel);
}

// Takes the channel for the movie without starting anything on it.
void plr_SoundChannelClaim(MovieRecord& movie, int channel) {
  if (ownedChannel(channel)) ownerOf(movie, channel) = movie.context->instance;
}

bool plr_SoundChannelPause(MovieRecord& movie, int channel) {
  const Scope scope(movie);
  if (offerToModule(movie, channel, "pause")) return true;
  return ownedChannel(channel) && snd_PauseChannel(channel);
}

bool plr_SoundChannelIsPaused(MovieRecord& movie, int channel) {
  const Scope scope(movie);
  // Here the answer's value matters: 0 from the module means not paused, and the player's channel
  // is asked only when there was no answer.
  if (const auto paused = offerToModule(movie, channel, "isPaused")) return *paused != 0;
  return ownedChannel(channel) && snd_IsChannelWaiting(channel);
}

// Only the module tells this from a pause; on the player's own channel the two are the same.
bool plr_SoundChannelSuspend(MovieRecord& movie, int channel) {
  const Scope scope(movie);
  if (offerToModule(movie, channel, "suspend")) return true;
  return ownedChannel(channel) && snd_PauseChannel(channel);
}

bool plr_SoundChannelResume(MovieRecord& movie, int channel) {
  const Scope scope(movie);
  if (offerToModule(movie, channel, "resume")) return true;
  if (!ownedChannel(channel)) return false;
  // Resuming takes over the channel as playing does, so an unowned channel belongs to this movie
  // afterwards.
  ownerOf(movie, channel) = movie.context->instance;
  return snd_PlayChannel(channel);
}

bool plr_SoundChannelIsBusy(MovieRecord& movie, int channel) {
  const Scope scope(movie);
  if (const auto busy = offerToModule(movie, channel, "isBusy")) return *busy != 0;
  // A channel that no movie started here was started by a sound object, which plays for the movie that asks.
  const PlayerInstance* owner = ownedChannel(channel) ? ownerOf(movie, channel) : nullptr;
  // A channel that another movie owns is not busy for this one, even while it sounds.
  return ownedChannel(channel) && snd_IsChannelBusy(channel) && (!owner || owner == movie.context->instance);
}

bool plr_SoundChannelBreakLoop(MovieRecord& movie, int channel) {
  const Scope scope(movie);
  if (offerToModule(movie, channel, "breakLoop")) return true;
  return ownedChannel(channel) && snd_BreakLoop(channel);
}

bool plr_SoundChannelStop(MovieRecord& movie, int channel) {
  const Scope scope(movie);
  if (offerToModule(movie, channel, "stop")) return true;
  return snd_StopChannel(channel);
}

bool plr_PlaySoundFile(StageContext& stage, MemberRecord& member, int channel) {
  MovieRecord& movie = *stage.movie;
  const EntryScope scope(stage);
  PathRef path;
  if (!mbr_ResolveLinkedFile(movie, member, path, LinkSearch::Quietly)) {
    err_Post(ErrorWord::NotFound);
    return false;
  }
  std::unique_ptr<BufStream> file = openLinkedFile(movie, member);
  if (!file) {
    err_Post(ErrorWord::NotFound);
    return false;
  }
  // The module comes before the file is read, so the sound's format matters only when the player
  // has to play it. The loop setting is noted on either path, since the score needs it when the
  // sound leaves the channel.
  if (memberToModule(movie, member, channel)) {
    noteScoreLoop(stage, member, channel);
    return true;
  }
  const FourCC typeCode = file_GetTypeCode(path);
  std::optional<SoundMedia> info = snd_ReadSoundInfo(*file, typeCode);
  // Reading the description moves the position in the file, and the stream must start again from
  // the beginning when it is queued.
  if (!info || !info->description || !file->seek(0)) {
    err_Post(static_cast<ErrorWord>(kNoReader));
    return false;
  }
  SoundDescription description = *info->description;
  // A linked file is queued to play once with no loop region, whatever its own description says.
  removeLoop(description);
  // The order matters: the sound is queued, then gets its cue points, and only then starts. A step
  // that fails keeps the later ones from running.
  const bool played = snd_QueueStream(channel, description, file, typeCode, PlayFlag::Once) &&
                      snd_SetChannelCuePoints(channel, cue_FromItems(info->cuePoints), 0, movie.context) &&
                      plr_SoundChannelPlay(movie, channel);
  if (played) noteScoreLoop(stage, member, channel);
  return played;
}

bool plr_PlaySoundMember(MovieRecord& movie, StageContext& stage, MemberRecord& member, int channel) {
  const EntryScope scope(stage);
  if (memberToModule(movie, member, channel)) {
    noteScoreLoop(stage, member, channel);
    return true;
  }
  // Keeps the media resident while its description and data are used. The module path above
  // returns before it is needed.
  const MediaLock lock(&stage, member);
  if (!lock) return false;
  const SoundMedia& sound = member.data<SoundMedia>();
  // A member without data or description queues nothing but still counts as played, so the score
  // does not treat it as an error.
  if (sound.data && sound.description) {
    SoundDescription description = *sound.description;
    if (description.iLoopStart >= description.iLoopEnd &&
        mov_GetFileVersion(movie.config) <= kLastVersionOfUnloopedSounds) {
      // The flag is set on the member itself and before it is tested below, so the loop noted for
      // the stage agrees with what is queued.
      mbr_SetInfoFlag(member, MemberInfoFlag::NoLoop);
    }
    if (mbr_TestInfoFlag(member, MemberInfoFlag::NoLoop)) {
      // Three outcomes: a member marked as not looping loses its loop, one with a usable region
      // keeps it, and one without a region loops as a whole. In the last case a playback of 0 to
      // 44100 with a loop of 0 to 0 becomes a loop of 0 to 44100.
      removeLoop(description);
    } else if (description.iLoopStart >= description.iLoopEnd) {
      description.iLoopStart = description.iPlaybackStart;
      description.iLoopEnd = description.iPlaybackEnd;
      description.iLoopStartFrame = description.iPlaybackStartFrame;
      description.iLoopEndFrame = description.iPlaybackEndFrame;
      if (channel < kFrameSoundCount) stage.loopingMemberStarted[static_cast<size_t>(channel)] = true;
    }
    const bool played = snd_QueueSoundData(channel, description, sound.data, 0) &&
                        snd_SetChannelCuePoints(channel, cue_FromItems(sound.cuePoints), 0, movie.context) &&
                        plr_SoundChannelPlay(movie, channel);
    if (!played) return false;
  }
  noteScoreLoop(stage, member, channel);
  return true;
}

// Called with the sound that the frame names. True means there is nothing left to do, also for
// special numbers that are not known here; false means a bad channel or an error, and `lastSound`
// then stays as it was, so the next call with that sound tries again.
bool plr_UpdateScoreSound(MovieRecord& movie, int channel, StageContext& stage, PlayerMemberRef sound) {
  const EntryScope scope(stage);
  if (channel < 0 || channel >= kFrameSoundCount) return false;
  const auto slot = static_cast<size_t>(channel);
  // A sound that spans many frames starts once, because the same reference in the next frame ends
  // here.
  if (sound == stage.lastSound[slot]) return true;
  if (sound.member <= 0) {
    switch (sound.member) {
      case 0:
        if (stage.soundLooping[slot]) {
          plr_SoundChannelBreakLoop(movie, channel);
        } else {
          plr_SoundChannelStop(movie, channel);
        }
        break;
      case kSoundStop: plr_SoundChannelStop(movie, channel); break;
      // Pausing and playing leave `lastSound` alone. If member 5 plays, is paused, and the score
      // then names member 5 again, it equals `lastSound` and is not started over.
      case kSoundPause: plr_SoundChannelPause(movie, channel); return true;
      case kSoundPlay: plr_SoundChannelPlay(movie, channel); return true;
      default: return true;
    }
    stage.lastSound[slot] = sound;
    return true;
  }
  MemberRecord* member = mbr_FindMember(*stage.player, sound);
  if (member && member->type == MemberType::Sound) {
    if (mbr_IsLinked(*member)) {
      plr_PlaySoundFile(stage, *member, channel);
    } else {
      plr_PlaySoundMember(movie, stage, *member, channel);
    }
    mbr_TouchPurgeList(*member);
    movie.scoreSoundStage[slot] = &stage;
    // Must follow the start: plr_SoundChannelPlay clears the stage, and the serial has to be the
    // one after this sound was queued. stillPlaysFrameSoundOf compares both later.
    if (ownedChannel(channel)) frameStartOf(movie, channel) = {&stage, snd_GetQueueSerial(channel)};
  }
  // The play functions' own answers are not used; the error they post decides. Taking it also
  // clears it for whoever comes next. A member that does not exist or is no sound posts nothing
  // here, and if no other error stands it is remembered like a played one.
  const auto error = static_cast<int32_t>(err_Take());
  if (error != 0) {
    if (member && (error == kNoReader || error == kUnreadableMedia)) plr_ReportUnplayableSound(stage, *member);
    return false;
  }
  stage.lastSound[slot] = sound;
  return true;
}

// The error is not left to stand as the current one, where it would answer for the next entry point, whose own
// failure it is not: a `go the frame` would take itself for failed, and a movie of one frame would end.
void plr_ReportUnplayableSound(StageContext& stage, MemberRecord& member) {
  PlayerRecord& player = *member.player;
  const ErrorRecord before = player.errors.current;
  const bool linked = mbr_IsLinked(member);
  mbr_SetError(member, linked ? PlayerError::CannotPlayLinkedSound : PlayerError::CannotPlaySound);
  player.errors.current = before;
  // The member's error is set each time, but the log gets one line per member, however often the
  // score comes back to it.
  if (std::exchange(member.damageReported, true)) return;
  const CastLibRecord* cast = mbr_GetCastLib(member);
  // Names the file of the movie that the cast belongs to, or else the cast's own. A linked sound
  // that can be resolved is named by its own file instead.
  PathRef file = !cast ? PathRef{} : cast->movie ? cast->movie->path : cast->path;
  if (PathRef linkedFile; linked && mbr_ResolveLinkedFile(*stage.movie, member, linkedFile, LinkSearch::None)) {
    file = linkedFile;
  }
  const std::string_view name = mbr_GetName(member);
  const std::string sound = fmt::format("sound of member {} of castLib {}{} cannot be played", member.ref.member,
                                        plr_CastLibIdToPos(*stage.movie, member.ref).castLib,
                                        name.empty() ? "" : fmt::format(" \"{}\"", name));
  // A movie not yet saved has no file to name.
  const std::string shown = path_ToShownText(file);
  if (shown.empty()) return logLine("The {}", sound);
  logLine("{}: the {}", shown, sound);
}

// Forgets the score's sound without stopping it. True means that a sound was remembered, or that
// the channel is not one of the frame's; false means that no stage had one there or that its entry
// was already empty.
bool plr_ClearScoreSound(MovieRecord& movie, int channel) {
  if (channel < 0 || channel >= kFrameSoundCount) return true;
  const auto slot = static_cast<size_t>(channel);
  StageContext* stage = std::exchange(movie.scoreSoundStage[slot], nullptr);
  if (!stage) return false;
  return std::exchange(stage->lastSound[slot], {}).member != 0;
}

// A sound that something else started on the channel since, a frame sound of another movie too, plays on.
void plr_StopStageScoreSounds(MovieRecord& movie, StageContext& stage) {
  for (int channel = 0; channel < kScoreSoundChannels; ++channel) {
    // Asked before the next line clears the stage that the answer depends on.
    const bool playsIt = stillPlaysFrameSoundOf(movie, channel, stage);
    if (frameStageOf(movie, channel) == &stage) frameStageOf(movie, channel) = nullptr;
    const auto slot = static_cast<size_t>(channel);
    if (movie.scoreSoundStage[slot] != &stage) continue;
    movie.scoreSoundStage[slot] = nullptr;
    // Only a real member is stopped, not an entry left by a stop command, and only while the
    // channel still plays what this stage started.
    if (std::exchange(stage.lastSound[slot], {}).member > 0 && playsIt) plr_SoundChannelStop(movie, channel);
  }
}

void plr_HandOverScoreSound(MovieRecord& movie, int channel, const StageContext& from, StageContext& to) {
  if (channel < 0 || channel >= kScoreSoundChannels) return;
  movie.scoreSoundStage[static_cast<size_t>(channel)] = &to;
  // The queue serial stays as it is, so the sound that is playing now counts as started by the new
  // stage.
  if (frameStageOf(movie, channel) == &from) frameStageOf(movie, channel) = &to;
}

bool plr_IsScoreSoundOff(const MovieRecord& movie, int channel) {
  return channel >= 0 && channel < kFrameSoundCount && movie.scoreSoundOff[static_cast<size_t>(channel)];
}

void plr_SuspendMovieSounds(MovieRecord& movie, bool suspend) {
  const Scope scope(movie);
  for (int channel = 0; channel < kOwnedChannels; ++channel) {
    PlayerInstance* owner = ownerOf(movie, channel);
    // Channels without an owner are included, as sound objects may play there; only those of other
    // movies are left out.
    if (owner && owner != movie.context->instance) continue;
    if (suspend) {
      plr_SoundChannelSuspend(movie, channel);
    } else if (snd_GetChannelState(channel) == ChannelState::Paused) {
      plr_SoundChannelResume(movie, channel);
    }
  }
}

void plr_ResumeMovieSounds(MovieRecord& movie) { plr_SuspendMovieSounds(movie, false); }

void plr_StopPausedScoreSounds(MovieRecord& movie) {
  const Scope scope(movie);
  for (int channel = 0; channel < kOwnedChannels; ++channel) {
    if (!plr_SoundChannelIsPaused(movie, channel)) continue;
    StageContext* stage = std::exchange(movie.scoreSoundStage[0], nullptr);
    if (stage && std::exchange(stage->lastSound[0], {}).member != 0) plr_SoundChannelStop(movie, channel);
    return;
  }
}

// Changes each screen that the stage's window overlaps, so a window across two screens sets both.
// A depth of 0 or less leaves the screens as they are, and so does a stage without a window.
void plr_ApplyScreenDepth(MovieRecord& movie) {
  const int depth = mov_GetColorDepth(movie);
  const Window* window = movie.stage && movie.stage->view ? movie.stage->view->window : nullptr;
  if (!window || depth <= 0) return;
  for (int screen = 0; screen < ui_GetScreenCount(); ++screen) {
    const std::optional<ScreenInfo> info = ui_GetScreenInfo(screen);
    if (info && info->rect.intersects(window->frame())) ui_SetScreenDepth(screen, depth);
  }
}

int plr_NextCuePointNumber(MovieContext& context, int tag) {
  const EntryScope scope(context);
  if (tag < 0 && context.movie) {
    // A negative tag stands for a channel, and its complement is the channel's number from 0: -1
    // is channel 0 and -3 is channel 2. Other tags go straight to the channel manager.
    const std::optional<PlixChannel> object = snd_GetPlixChannel(*context.movie, ~tag);
    if (object && snd_GetPlixChannelProp(*object, "status").value_or(0) != 0) {
      // If the busy object gives no integer, the channel manager's own count below is used. A most
      // recent cue point of 2 makes the next one 3.
      if (const auto number = snd_GetPlixChannelProp(*object, "mostRecentCuePoint"))
        return static_cast<int>(*number) + 1;
    }
  }
  return static_cast<int>(snd_MostRecentCuePoint(&context, tag)) + 1;
}

bool plr_IsPastCuePoint(MovieRecord& movie, int tag, int cuePoint) {
  const Scope scope(movie);
  const ScriptValue number = cuePoint;
  if (tag < 0) {
    if (const auto passed = offerToModule(movie, ~tag, "isPastCuePoint", &number)) return *passed != 0;
  }
  // Testing for a positive number first keeps a negative one from turning into a huge unsigned
  // index.
  return cuePoint > 0 && snd_IsPastCuePoint(movie.context, tag, static_cast<uint32_t>(cuePoint), {}, false) != 0;
}

}  // namespace ruvi
