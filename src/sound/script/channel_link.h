// A sound object's handle on its channel of the channel manager. Each operation answers kErrFailed when the manager
// refuses it. When the manager had no channels at all as the link was made, the link is not available: it does
// nothing, answers 0 or false, and its volumes read back the pair last set.
#pragma once

#include <memory>
#include <optional>

#include "interfaces/sound_access.h"
#include "interfaces/sound_description.h"
#include "platform/base/four_cc.h"
#include "platform/base/result.h"

namespace ruvi {

class BufStream;

class ChannelLink {
 public:
  explicit ChannelLink(int32_t channel = 0);

  ZunResult queue(const SoundDescription& description, std::unique_ptr<BufStream>& stream, FourCC format,
                  uint64_t flags);
  // Whether a sound that someone else queued, another movie's or a streaming member's, has taken the channel since
  // this link's last queue.
  bool taken() const;
  ZunResult setTimeCallback(uint32_t channelTime, void* value, SoundTimeCallback callback) const;
  ZunResult play() const;
  bool busy() const;
  ZunResult breakLoop() const;
  ZunResult stop() const;
  ZunResult pause() const;
  // Whether the channel holds a sound paused: one queued and not yet played is not.
  bool paused() const;
  // The bytes dropped from the channel's queue.
  uint32_t flush() const;
  // Reads into the channel at once, after a flush.
  void refill() const;
  ZunResult setVolume(VolumePair volume);
  ZunResult volumes(VolumePair* current, VolumePair* resting) const;
  // The volume the channel comes back to, while a fade runs too.
  ZunResult restingVolume(VolumePair* resting) const;
  // A fade over the given milliseconds; a fade that restores the volume at its end fades out to silence.
  ZunResult fade(int32_t milliseconds, VolumePair change, const VolumePair& target);
  ZunResult fadeOut(int32_t milliseconds, VolumePair change);
  ZunResult changeFormat(const SoundDescription& description) const;
  // The channel's play time in ms; 0 without a channel.
  uint32_t time() const;

  int32_t channel() const { return channel_; }

 private:
  static constexpr int32_t kUnsetLevel = 0xFFFF;

  int32_t channel_;
  bool available_;
  VolumePair lastVolume_ = {kUnsetLevel, kUnsetLevel};
  std::optional<uint32_t> queued_;  // the channel's queue serial after this link's last queue
};

}  // namespace ruvi
