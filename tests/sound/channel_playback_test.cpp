// Sounds played in the channels and heard through the sink, on the stepped clock: what the sink played is compared
// with the samples that were queued.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/audio_output.h"
#include "platform/base/clock.h"
#include "platform/system/timer.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"
#include "sound/channels/channel_access.h"
#include "sound/engine/sound_engine_module.h"
#include "sound/sound_channels.h"

namespace ruvi {
namespace {

// Each test queues a generated sound, starts its channel and steps the clock, then checks the
// sample values and times gathered from the sink. The fixture owns that path: tick() advances the
// clock, runs the timers and appends the captured left side to heard_, from which firstSound() and
// heardMilliseconds() measure. Time passes for the channels through run() or tick(), so a test
// that has not called them has heard nothing. Queued ramps hold no zero sample, which lets the
// tests treat zero as silence. The cue tests also install a delivery function and clear it before
// their local storage goes away.
constexpr int kRate = 44100;
constexpr int kFrameBytes = 4;
const ModuleRow* const kModules[] = {&kSoundEngineModule, &kSoundAccessModule};

// A stereo sound at the sink's own rate, so that it plays sample for sample. The left side counts frames from 1 and
// the right side is its negative, so that every frame of a second and a half is told apart.
struct TestSound {
  SoundDescription description;
  Ref<MemHandle> samples;
};

// The values run from 1 to 32000 and then start again at 1, so a played frame is never mistaken
// for silence and its negative still fits 16 bits.
int16_t leftAt(int64_t frame) { return static_cast<int16_t>(frame % 32000 + 1); }

// Loop bounds are in milliseconds. A constant of 0 means the counting ramp, so a flat sound needs
// a nonzero value.
TestSound testSound(int milliseconds, std::optional<std::pair<int, int>> loop = std::nullopt, int16_t constant = 0) {
  // The division rounds down to whole frames: 1500 ms gives 66150 frames, and 1 ms gives 44.
  const int64_t frames = int64_t{kRate} * milliseconds / 1000;
  Bytes bytes(static_cast<size_t>(frames * kFrameBytes));
  for (int64_t frame = 0; frame < frames; ++frame) {
    const int16_t left = constant ? constant : leftAt(frame);
    const int16_t right = static_cast<int16_t>(-left);
    std::memcpy(&bytes[static_cast<size_t>(frame * kFrameBytes)], &left, 2);
    std::memcpy(&bytes[static_cast<size_t>(frame * kFrameBytes + 2)], &right, 2);
  }
  SoundDescription description{.iSize = frames * kFrameBytes,
                               .iPlaybackEnd = frames * kFrameBytes,
                               .iPlaybackEndFrame = frames,
                               .iNumFrames = frames,
                               .iFrameRate = kRate,
                               .iBitsPerSample = 16,
                               .iBytesPerSample = 2,
                               .iNumChannels = 2,
                               .iBytesPerFrame = kFrameBytes};
  // Frame and byte positions must describe the same points: a loop from 500 ms starts at frame
  // 22050 and byte 88200. Without a loop all four fields keep their defaults.
  if (loop) {
    description.iLoopStartFrame = int64_t{kRate} * loop->first / 1000;
    description.iLoopEndFrame = int64_t{kRate} * loop->second / 1000;
    description.iLoopStart = description.iLoopStartFrame * kFrameBytes;
    description.iLoopEnd = description.iLoopEndFrame * kFrameBytes;
  }
  return {description, makeRef<MemHandle>(std::move(bytes))};
}

class ChannelPlayback : public testing::Test {
 protected:
  // The sink is chosen before the channels are set up. The stepped clock and the registry are
  // members, so both already exist when this body runs.
  ChannelPlayback() {
    audio_Choose(AudioDevice::Sink);
    snd_InitChannels();
    audio_CaptureSink(true);
  }
  // The channels close while the sink is still the chosen device, and before the registry and the
  // clock are destroyed as members.
  ~ChannelPlayback() override {
    snd_CloseChannels();
    audio_CaptureSink(false);
    audio_Choose(AudioDevice::Automatic);
  }

  // A failed ASSERT here leaves only this helper. The test that called it carries on with the
  // failure recorded.
  void queue(const TestSound& sound, uint64_t flags = 0, int channel = 0) {
    ASSERT_TRUE(snd_QueueSoundData(channel, sound.description, sound.samples, flags));
  }

  // Runs the main loop tick by tick, and keeps the left side of what the sink played.
  void run(int milliseconds) {
    // The step is rounded down to whole milliseconds, so where the tick rate does not divide 1000
    // the loop runs somewhat longer than asked, not shorter.
    for (int elapsed = 0; elapsed < milliseconds; elapsed += 1000 / kTicksPerSecond) tick();
  }

  void tick() {
    clock_.advanceTicks();
    // The timers run after the clock has moved and before the capture is taken, so what this tick
    // played is in heard_ when the tick returns.
    time_RunTimers();
    const std::vector<float> played = audio_TakeCapture();
    // Samples come as left and right in turn, so a step of 2 keeps the left. Scaling by 32768
    // brings them back to 16-bit values: 0.5 becomes 16384.
    for (size_t at = 0; at < played.size(); at += 2)
      heard_.push_back(static_cast<int>(std::lround(played[at] * 32768)));
  }

  // Where the sound begins, after the silence that the output starts with.
  size_t firstSound() const {
    // If all is silent this gives heard_.size(), which makes heardMilliseconds() 0.
    const auto found = std::ranges::find_if(heard_, [](int value) { return value != 0; });
    return static_cast<size_t>(found - heard_.begin());
  }

  // Everything after the first sound counts, pauses and trailing silence too, so this is the time
  // since the sound began and not the amount of sound played.
  double heardMilliseconds() const { return (heard_.size() - firstSound()) * 1000.0 / kRate; }

  SteppedClock clock_;
  RegistryScope registry_{kModules};
  std::vector<int> heard_;
};

TEST_F(ChannelPlayback, TheEngineIsFoundInTheRegistry) {
  EXPECT_EQ(snd_GetChannelCount(), 16);
  EXPECT_EQ(snd_ListSoundEngines(), std::vector<std::string>{"CoreAudio"});
  EXPECT_EQ(snd_GetSoundEngine(), 0);
  // Channels are numbered from 0, so 16 is the first number past the last of them.
  EXPECT_FALSE(snd_QueueSoundData(16, testSound(100).description, testSound(100).samples, 0));
}

TEST_F(ChannelPlayback, AWholeSoundLoopPlaysThreeTimesWithoutAGap) {
  const TestSound sound = testSound(1500);
  SoundDescription looping = sound.description;
  looping.iLoopEnd = looping.iPlaybackEnd;
  looping.iLoopEndFrame = looping.iPlaybackEndFrame;
  queue({looping, sound.samples});
  ASSERT_TRUE(snd_PlayChannel(0));
  // Three passes take 4500 ms; the other 500 ms leave room for the silence at the start.
  run(5000);
  const size_t start = firstSound();
  const int64_t frames = sound.description.iNumFrames;
  ASSERT_GE(heard_.size(), start + 3 * frames);
  // At the seam, frame 66149 is heard as 2150 and the next must be 1, the sound's first frame
  // again. A single dropped or repeated frame shifts all that follow.
  for (int64_t at = 0; at < 3 * frames; ++at) {
    ASSERT_EQ(heard_[start + static_cast<size_t>(at)], leftAt(at % frames)) << "frame " << at;
  }
  EXPECT_TRUE(snd_IsChannelBusy(0));
}

TEST_F(ChannelPlayback, ALoopInsideTheSoundRepeatsUntilItIsBroken) {
  // 0.5 s before the loop, a loop of 1.2 s, and 0.3 s after it.
  const TestSound sound = testSound(2000, std::pair(500, 1700));
  // In frames: the loop runs from 22050 to 74970 and the sound ends at 88200.
  const int64_t loopStart = kRate / 2, loopEnd = int64_t{kRate} * 1700 / 1000, end = kRate * 2;
  queue(sound);
  snd_PlayChannel(0);
  run(3500);
  ASSERT_TRUE(snd_BreakLoop(0));
  run(3000);
  EXPECT_FALSE(snd_IsChannelBusy(0));

  // What comes before the loop, whole passes of it, and once the loop is broken the rest of the sound.
  std::vector<int> heard;
  std::ranges::copy_if(heard_, std::back_inserter(heard), [](int value) { return value != 0; });
  // The first run up to the loop's end and the last run from its start to the sound's end are
  // taken off, and what remains is divided by the loop's 52920 frames. For 194040 heard frames
  // that is 1 pass. A remainder is dropped here, but the size comparison below then fails.
  const int64_t passes = (std::ssize(heard) - loopEnd - (end - loopStart)) / (loopEnd - loopStart);
  EXPECT_GE(passes, 1);
  std::vector<int> expected;
  for (int64_t at = 0; at < loopEnd; ++at) expected.push_back(leftAt(at));
  for (int64_t pass = 0; pass < passes; ++pass) {
    for (int64_t at = loopStart; at < loopEnd; ++at) expected.push_back(leftAt(at));
  }
  for (int64_t at = loopStart; at < end; ++at) expected.push_back(leftAt(at));
  ASSERT_EQ(heard.size(), expected.size());
  for (size_t at = 0; at < heard.size(); ++at) ASSERT_EQ(heard[at], expected[at]) << at;
  // Without a gap: nothing silent between the first and the last sample.
  const auto first = heard_.begin() + static_cast<ptrdiff_t>(firstSound());
  // The range is as long as the count of nonzero samples, so one silent frame inside the sound
  // would fall within it.
  EXPECT_TRUE(std::all_of(first, first + static_cast<ptrdiff_t>(heard.size()), [](int value) { return value != 0; }));
}

TEST_F(ChannelPlayback, PlayingOnceIgnoresTheLoopAndEnds) {
  queue(testSound(600, std::pair(100, 300)), PlayFlag::Once);
  snd_PlayChannel(0);
  run(1500);
  // 600 ms is 26460 frames. An exact count shows that the loop from 100 to 300 ms was not repeated
  // and the end was not cut off.
  EXPECT_EQ(std::ranges::count_if(heard_, [](int value) { return value != 0; }), kRate * 600 / 1000);
  EXPECT_FALSE(snd_IsChannelBusy(0));
  EXPECT_EQ(snd_GetChannelState(0), ChannelState::Stopped);
}

TEST_F(ChannelPlayback, PauseHoldsTheSoundAndItsTime) {
  queue(testSound(1000));
  snd_PlayChannel(0);
  run(500);
  ASSERT_TRUE(snd_PauseChannel(0));
  const uint32_t pausedAt = snd_GetChannelTime(0);
  // Everything from this index on must be silent, so sound already buffered when the pause came
  // may not leak out after it.
  const size_t heardBefore = heard_.size();
  run(1000);
  EXPECT_EQ(snd_GetChannelTime(0), pausedAt);
  EXPECT_TRUE(std::all_of(heard_.begin() + static_cast<ptrdiff_t>(heardBefore), heard_.end(),
                          [](int value) { return value == 0; }));
  EXPECT_TRUE(snd_IsChannelBusy(0));
  // Playing a paused channel has to resume it. A restart would repeat the first half, and the
  // count of 44100 samples below would be exceeded.
  snd_PlayChannel(0);
  run(1500);
  // Every frame was heard once, in order, with the pause in between.
  std::vector<int> sound;
  std::ranges::copy_if(heard_, std::back_inserter(sound), [](int value) { return value != 0; });
  ASSERT_EQ(sound.size(), static_cast<size_t>(kRate));
  for (size_t at = 0; at < sound.size(); ++at) ASSERT_EQ(sound[at], leftAt(static_cast<int64_t>(at)));
  EXPECT_FALSE(snd_IsChannelBusy(0));
}

TEST_F(ChannelPlayback, TheTimeIsWhatWasHeard) {
  queue(testSound(2000));
  snd_PlayChannel(0);
  for (int step = 0; step < 90; ++step) {
    tick();
    // Until something is heard there is no heard time to compare with.
    if (heard_.size() <= firstSound()) continue;
    // The engine counts what it played; the sink may have played up to a tick more since.
    EXPECT_LE(snd_GetChannelTime(0), heardMilliseconds() + 1);
    // Together the two checks keep the channel's time within 1 ms above what was heard and one
    // tick plus 1 ms below it.
    EXPECT_GE(snd_GetChannelTime(0) + 1000.0 / kTicksPerSecond + 1, heardMilliseconds());
  }
}

struct HeardCue {
  int32_t number;
  double heardAt;
};

// The delivery function captures nothing, so it reaches the running test's list and the current
// heard time through these two variables.
std::vector<HeardCue>* heardCues = nullptr;
double heardNow = 0;

TEST_F(ChannelPlayback, CuesArriveInOrderNeitherEarlyNorLate) {
  const TestSound sound = testSound(1000);
  SoundDescription looping = sound.description;
  looping.iLoopEnd = looping.iPlaybackEnd;
  looping.iLoopEndFrame = looping.iPlaybackEndFrame;
  queue({looping, sound.samples});
  const CueItem cues[] = {{150, "one"}, {420, "two"}, {800, "three"}};
  // Only the address matters: it ties the cues set on the channel to the later cue_Deliver calls.
  const int context = 0;
  ASSERT_TRUE(snd_SetChannelCuePoints(0, cue_FromItems(cues), 0, &context));
  snd_PlayChannel(0);
  std::vector<HeardCue> delivered;
  heardCues = &delivered;
  cue_SetDelivery([](const CueEvent& event) {
    heardCues->push_back({event.number, heardNow});
    return true;
  });
  for (int step = 0; step < 200; ++step) {
    tick();
    // The heard time is updated before delivery, so a cue is stamped with the output of the tick
    // that delivers it.
    heardNow = heard_.size() > firstSound() ? heardMilliseconds() : 0;
    cue_Deliver(&context);
  }
  // The list of delivered cues is local, so the function that writes to it must be gone before the
  // test returns.
  cue_SetDelivery(nullptr);
  const std::vector<int32_t> order = {1, 2, 3, 1, 2, 3, 1, 2, 3};
  ASSERT_GE(delivered.size(), order.size());
  for (size_t at = 0; at < order.size(); ++at) {
    const HeardCue& cue = delivered[at];
    EXPECT_EQ(cue.number, order[at]) << at;
    // Whole passes come from integer division: entry 4 is the second cue of the second pass, due
    // at 1000 + 420 = 1420 ms.
    const double due = static_cast<double>(at / 3) * 1000 + cues[static_cast<size_t>(cue.number - 1)].milliseconds;
    EXPECT_GE(cue.heardAt, due) << "cue " << at << " came early";
    EXPECT_LE(cue.heardAt, due + 100 + 1000.0 / kTicksPerSecond) << "cue " << at << " came late";
  }
}

TEST_F(ChannelPlayback, AFadeEndsAtItsTargetAndTime) {
  // With a flat sound, any change in the samples comes from the volume. It lasts 4 s, so the
  // silence found below is the fade's and not the sound's end.
  queue(testSound(4000, std::nullopt, 16000));
  snd_PlayChannel(0);
  run(500);
  const double fadeStart = heardMilliseconds();
  const VolumePair silence;
  ASSERT_TRUE(snd_FadeChannel(0, 1000, {-kFullVolume, -kFullVolume}, &silence, true));
  run(2000);
  VolumePair engine, resting;
  snd_GetChannelVolume(0, &engine, &resting);
  EXPECT_EQ(engine, VolumePair{});
  // The volume is applied as the output buffers fill, which is at most two of them ahead of what is heard.
  const auto quiet = std::find(heard_.begin() + static_cast<ptrdiff_t>(firstSound()), heard_.end(), 0);
  const double silentAt =
      static_cast<double>(quiet - heard_.begin() - static_cast<ptrdiff_t>(firstSound())) * 1000 / kRate;
  // For a fade started at 500 ms, silence must begin between 1400 and 1850 ms.
  EXPECT_GE(silentAt, fadeStart + 900);
  EXPECT_LE(silentAt, fadeStart + 1000 + 250 + 100);
  for (auto at = heard_.begin() + static_cast<ptrdiff_t>(firstSound()) + 1; at < quiet; ++at) ASSERT_LE(*at, *(at - 1));
  // The fade went to silence and asked for the volume back once the channel stops.
  snd_StopChannel(0);
  snd_GetChannelVolume(0, &engine, &resting);
  EXPECT_EQ(engine, (VolumePair{kFullVolume, kFullVolume}));
}

TEST_F(ChannelPlayback, AFadeInReachesTheRestingVolume) {
  ASSERT_TRUE(snd_SetChannelVolume(0, {40000, 40000}));
  queue(testSound(3000, std::nullopt, 16000));
  snd_PlayChannel(0);
  // The volume is dropped to nothing after play begins, so the fade has to climb from silence to
  // the target.
  ASSERT_TRUE(snd_SetChannelVolume(0, {}));
  const VolumePair target = {40000, 40000};
  // A fade of no duration is refused, and the same fade over 500 ms is then accepted.
  EXPECT_FALSE(snd_FadeChannel(0, 0, {kFullVolume, kFullVolume}, &target, false));
  ASSERT_TRUE(snd_FadeChannel(0, 500, {kFullVolume, kFullVolume}, &target, false));
  run(1500);
  VolumePair engine, resting;
  snd_GetChannelVolume(0, &engine, &resting);
  EXPECT_EQ(engine, target);
  // Unlike the fade out above, this one passes false, and the target is also the resting volume
  // afterwards.
  EXPECT_EQ(resting, target);
}

TEST_F(ChannelPlayback, TheSoundLevelRoundsToTheTable) {
  snd_SetSoundLevel(9);
  EXPECT_EQ(snd_GetSoundLevel(), 7);
  snd_SetSoundLevel(3);
  EXPECT_EQ(snd_GetSoundLevel(), 3);
  snd_SetSoundLevel(0);
  EXPECT_EQ(snd_GetSoundLevel(), 0);
}

TEST_F(ChannelPlayback, ModulesDriveChannelsThroughTheInterface) {
  Ref<IZunSoundChannels> channels;
  ASSERT_EQ(reg_CreateInstance(kSoundChannelsClassId, channels), kOk);
  const TestSound sound = testSound(400);
  auto stream = makeRef<CMemStream>(sound.samples);
  ASSERT_EQ(stream->Open(StreamMode::Read, StreamSettings::Random), kOk);
  EXPECT_EQ(channels->QueueStream(16, sound.description, *stream, 0), kErrBadSoundChannel);
  EXPECT_EQ(channels->PlayChannel(16), kErrBadSoundChannel);
  // The calls that return a result report the bad channel, while this query simply answers false.
  EXPECT_FALSE(channels->IsChannelBusy(16));
  ASSERT_EQ(channels->QueueStream(3, sound.description, *stream, 0), kOk);
  EXPECT_TRUE(channels->IsChannelWaiting(3));
  EXPECT_EQ(channels->PlayChannel(3), kOk);
  // The fade would last 2000 ms but the sound only 400, so the sound ends in mid-fade. The volume
  // must still be back at full afterwards.
  EXPECT_EQ(channels->FadeOut(3, 2000, {-kFullVolume, -kFullVolume}), kOk);
  run(1000);
  EXPECT_EQ(std::ranges::count_if(heard_, [](int value) { return value != 0; }) > 0, true);
  EXPECT_FALSE(channels->IsChannelBusy(3));
  VolumePair engine;
  EXPECT_EQ(channels->GetVolume(3, &engine, nullptr), kOk);
  EXPECT_EQ(engine, (VolumePair{kFullVolume, kFullVolume}));
}

TEST_F(ChannelPlayback, CueListsKeepShortNamesAndSelectByTime) {
  Ref<IZunCuePointList> lists;
  ASSERT_EQ(reg_CreateInstance(kCuePointClassId, lists), kOk);
  const Ref<CueList> list = lists->NewList(0);
  // Entries are set out of order, the highest index first, so the list has to grow to hold it.
  lists->SetCuePoint(*list, 2, 300, "third");
  lists->SetCuePoint(*list, 0, 500, std::string(40, 'x'));
  lists->SetCuePoint(*list, 1, 100, "second");
  lists->SortCuePoints(*list);
  std::string name;
  uint32_t time = 0;
  ASSERT_EQ(lists->CountCuePoints(list.get()), 3u);
  EXPECT_EQ(lists->GetCuePoint(*list, 0, time, name), kOk);
  EXPECT_EQ(std::pair(time, name), std::pair(100u, std::string("second")));
  EXPECT_EQ(lists->GetCuePoint(*list, 2, time, name), kOk);
  // After sorting, the times are 100, 300 and 500. The last entry is the one given a name of 40
  // characters, which was stored as an empty name.
  EXPECT_EQ(std::pair(time, name), std::pair(500u, std::string()));
  EXPECT_EQ(lists->GetCuePoint(*list, 3, time, name), 1);
  // Entries lie at 100, 300 and 500, yet 2 are selected, so the range does not take in both of its
  // ends.
  EXPECT_EQ(lists->CountCuePoints(lists->SelectRange(*list, 100, 500).get()), 2u);
}

TEST_F(ChannelPlayback, RemovingOneOwnersCuesKeepsTheOthersInOrder) {
  // Owners are told apart by address, so equal values do not matter.
  const int first = 0, second = 0;
  for (int index = 0; index < 6; ++index) cue_Post(-1, index, "cue", index % 2 ? &second : &first);
  cue_RemoveContext(&first);
  std::vector<int32_t> numbers;
  static std::vector<int32_t>* delivered = nullptr;
  delivered = &numbers;
  cue_SetDelivery([](const CueEvent& event) { return delivered->push_back(event.number), true; });
  cue_Deliver(&second);
  cue_SetDelivery(nullptr);
  // The second owner posted indexes 1, 3 and 5, and an event's number is its index plus one.
  EXPECT_EQ(numbers, (std::vector<int32_t>{2, 4, 6}));
  for (int index = 0; index < 300; ++index) cue_Post(-1, index, "cue", &first);
  // Of 300 posted cues 255 are waiting, so the queue has a limit and posting beyond it is
  // harmless. They are removed afterwards to leave nothing for another test.
  EXPECT_EQ(cue_WaitingCount(), 255u);
  cue_RemoveContext(&first);
}

// A sound at half the output's rate is interpolated between its frames, across the buffers it is handed out in as
// well as inside them: a ramp of steps of 2 plays as a ramp of steps of 1, with no frame held at a buffer's end.
TEST_F(ChannelPlayback, ASoundAtAnotherRateIsInterpolatedAcrossBuffers) {
  constexpr int kHalfRate = kRate / 2;
  // 700 ms at 22050 Hz is 15435 frames, so the ramp's highest value is 30870 and fits 16 bits.
  const int64_t frames = kHalfRate * 7 / 10;
  Bytes bytes(static_cast<size_t>(frames * kFrameBytes));
  for (int64_t frame = 0; frame < frames; ++frame) {
    const auto left = static_cast<int16_t>(2 * (frame + 1)), right = static_cast<int16_t>(-left);
    std::memcpy(&bytes[static_cast<size_t>(frame * kFrameBytes)], &left, 2);
    std::memcpy(&bytes[static_cast<size_t>(frame * kFrameBytes + 2)], &right, 2);
  }
  // The short sound only supplies the format fields; its lengths, rate and samples are all
  // replaced below.
  TestSound sound = testSound(1);
  sound.description.iSize = sound.description.iPlaybackEnd = frames * kFrameBytes;
  sound.description.iPlaybackEndFrame = sound.description.iNumFrames = frames;
  sound.description.iFrameRate = kHalfRate;
  sound.samples = makeRef<MemHandle>(std::move(bytes));
  queue(sound);
  ASSERT_TRUE(snd_PlayChannel(0));
  run(1500);
  const size_t start = firstSound();
  // The 15435 frames have 15434 intervals between them, each giving two output frames, so 30868
  // are checked. The hold after the last frame is left out.
  const size_t played = static_cast<size_t>(2 * (frames - 1));
  ASSERT_GE(heard_.size(), start + played);
  for (size_t at = 1; at < played; ++at) ASSERT_EQ(heard_[start + at] - heard_[start + at - 1], 1) << "frame " << at;
}

}  // namespace
}  // namespace ruvi
