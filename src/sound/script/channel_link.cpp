/*
 * Forwards requests, with the link's channel number, to the snd_ functions and turns a true or
 * false from them into a result code through checked. Whether there are channels to talk to is
 * settled in the constructor, and the methods test that answer before they call out. Between calls
 * the link remembers the volume pair it last passed on and the queue serial that taken compares.
 */
#include "sound/script/channel_link.h"

#include "platform/streams/buf_stream.h"
#include "sound/sound_channels.h"

namespace ruvi {

namespace {

ZunResult checked(bool done) { return done ? kOk : kErrFailed; }

}  // namespace

// The count is read this once, so channels that open later do not bring the link to life. Only the
// count is tested: a number past the last channel still gives an available link, and refusing it
// is left to the manager.
ChannelLink::ChannelLink(int32_t channel) : channel_(channel), available_(snd_GetChannelCount() > 0) {}

ZunResult ChannelLink::queue(const SoundDescription& description, std::unique_ptr<BufStream>& stream, FourCC format,
                             uint64_t flags) {
  if (!available_) return kOk;
  const bool queued = snd_QueueStream(channel_, description, stream, format, flags);
  // The serial is taken even when queueing failed, so that taken compares with how the channel
  // stood after this attempt.
  queued_ = snd_GetQueueSerial(channel_);
  return checked(queued);
}

// Before the first queue there is no serial to compare and the answer is false, so queued_ must be
// tested before it is dereferenced.
bool ChannelLink::taken() const { return available_ && queued_ && snd_GetQueueSerial(channel_) != *queued_; }

ZunResult ChannelLink::setTimeCallback(uint32_t channelTime, void* value, SoundTimeCallback callback) const {
  return available_ ? checked(snd_SetTimeCallback(channel_, channelTime, value, callback)) : kOk;
}

ZunResult ChannelLink::play() const { return available_ ? checked(snd_PlayChannel(channel_)) : kOk; }

bool ChannelLink::busy() const { return available_ && snd_IsChannelBusy(channel_); }

ZunResult ChannelLink::breakLoop() const { return available_ ? checked(snd_BreakLoop(channel_)) : kOk; }

ZunResult ChannelLink::stop() const { return available_ ? checked(snd_StopChannel(channel_)) : kOk; }

ZunResult ChannelLink::pause() const { return available_ ? checked(snd_PauseChannel(channel_)) : kOk; }

bool ChannelLink::paused() const { return available_ && snd_GetChannelState(channel_) == ChannelState::Paused; }

uint32_t ChannelLink::flush() const { return available_ ? snd_FlushChannel(channel_) : 0; }

void ChannelLink::refill() const {
  if (available_) snd_RefillChannelNow(channel_);
}

ZunResult ChannelLink::setVolume(VolumePair volume) {
  if (!available_) return kOk;
  lastVolume_ = volume;
  return checked(snd_SetChannelVolume(channel_, volume));
}

ZunResult ChannelLink::volumes(VolumePair* current, VolumePair* resting) const {
  if (current) *current = lastVolume_;
  if (resting) *resting = lastVolume_;
  return available_ ? checked(snd_GetChannelVolume(channel_, current, resting)) : kOk;
}

// Unlike in volumes, the pointer must not be null.
ZunResult ChannelLink::restingVolume(VolumePair* resting) const {
  *resting = lastVolume_;
  return available_ ? checked(snd_GetRestingVolume(channel_, resting)) : kOk;
}

ZunResult ChannelLink::fade(int32_t milliseconds, VolumePair change, const VolumePair& target) {
  if (!available_) return kOk;
  lastVolume_ = target;
  return checked(snd_FadeChannel(channel_, milliseconds, change, &target, false));
}

ZunResult ChannelLink::fadeOut(int32_t milliseconds, VolumePair change) {
  if (!available_) return kOk;
  lastVolume_ = {};
  const VolumePair silence;
  return checked(snd_FadeChannel(channel_, milliseconds, change, &silence, true));
}

ZunResult ChannelLink::changeFormat(const SoundDescription& description) const {
  if (available_) snd_ChangeChannelFormat(channel_, description);
  return kOk;
}

uint32_t ChannelLink::time() const { return available_ ? snd_GetChannelTime(channel_) : 0; }

}  // namespace ruvi
