// The player's switch for all sound, as a movie turns it off while its channels play.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/audio/audio_output.h"
#include "support/headless_player.h"
#include "support/wave_file.h"

namespace ruvi {
namespace {

constexpr int kRate = 22050;

// A puppet sound in channel 1 and a sound object's in channel 2, each two seconds long, until the movie turns the
// sound off half a second in.
TEST(SoundSwitch, TurningSoundOffSilencesEveryChannel) {
  TestBundle bundle;
  bundle.write("tone.wav", waveFile(kRate, 1, 2 * kRate,
                                    [](int64_t frame, int) { return static_cast<int16_t>(frame % 2 ? 8000 : -8000); }));
  ASSERT_EQ(bundle.author("a.vmov",
                          "s = new(#sound)\ns.importFileInto(kFile)\n"
                          "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kScript",
                          {{"kFile", bundle.path() + "/tone.wav"}, {"kScript", R"(global gStep
on exitFrame
  if gStep = 0 then
    puppetSound 1, member("tone")
    sound(2).play(member("tone"))
    gStep = 1
  end if
  if gStep = 1 and the ticks >= 30 then
    gStep = 2
    put soundBusy(1), soundBusy(2), sound(2).status, the soundEnabled
    the soundEnabled = 0
    put soundBusy(1), soundBusy(2), sound(2).status, the soundEnabled
  end if
  go the frame
end)"}}),
            "");
  audio_CaptureSink(true);
  std::string output;
  size_t quarterSecond = 0;  // of samples, left and right
  {
    HeadlessPlayer player(bundle);
    player.tick(90);
    output = player.output();
    quarterSecond = audio_OutputRate() / 2;
  }
  const std::vector<float> heard = audio_TakeCapture();
  audio_CaptureSink(false);

  EXPECT_EQ(output, "1 1 3 1\n0 0 0 0");
  // Heard until the switch; nothing in the last quarter of a second, which is well within the tone.
  ASSERT_GT(heard.size(), 4 * quarterSecond);
  const auto lastQuarter = heard.end() - static_cast<std::ptrdiff_t>(quarterSecond);
  EXPECT_TRUE(std::any_of(heard.begin(), lastQuarter, [](float sample) { return sample != 0; }));
  EXPECT_TRUE(std::all_of(lastQuarter, heard.end(), [](float sample) { return sample == 0; }));
}

}  // namespace
}  // namespace ruvi
