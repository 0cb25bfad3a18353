// The sound device, on a machine that may have none.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/audio/audio_output.h"

namespace ruvi {
namespace {

// Without a device the player says so in one line, and the layers below it say nothing.
TEST(AudioDevice, WithoutOneThePlayerSaysSoInOneLine) {
  audio_Choose(AudioDevice::Device);
  testing::internal::CaptureStderr();
  const auto queue = AudioOutputQueue::create(
      {44100, 2, 16}, [](void*, AudioOutputQueue&, AudioQueueBuffer&) {}, nullptr);
  ASSERT_TRUE(queue);
  EXPECT_TRUE(queue->start());
  const std::string said = testing::internal::GetCapturedStderr();
  const bool onDevice = audio_IsDevicePlaying();
  queue->stop();
  audio_Choose(AudioDevice::Automatic);
  if (onDevice) {
    EXPECT_EQ(said, "");
  } else {
    EXPECT_TRUE(said.starts_with("no sound device: ")) << said;
    EXPECT_EQ(std::ranges::count(said, '\n'), 1) << said;
  }
}

}  // namespace
}  // namespace ruvi
