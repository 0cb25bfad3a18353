// Sound members imported from files by scripts, with the formats that the readers find, played in a channel to their
// end.
#include <gtest/gtest.h>

#include "support/headless_player.h"

namespace ruvi {
namespace {

TEST(SoundMembers, ImportedFilesPlayInChannels) {
  TempFolder folder;
  ASSERT_TRUE(
      folder.run("sox -n -r 22050 -c 2 -b 16 a.wav synth 0.5 sine 440 && lame -t --quiet -b 64 a.wav b.mp3 && "
                 "sox -n -r 11025 -c 1 -b 8 c.aiff synth 0.4 sine 300 && "
                 "sox -n -r 8000 -c 1 -e ima-adpcm d.wav synth 0.3 sine 300"));
  AuthoringSession session;
  const std::string folderText = folder.path() + "/";
  struct Case {
    std::string file;
    std::string described;
  };
  const Case cases[] = {
      {"a.wav", "[22050, 16, 2, 500]"},
      {"b.mp3", "[22050, 16, 2, 574]"},
      {"c.aiff", "[11025, 8, 1, 400]"},
      // Whole blocks of ADPCM, past the frames that the file counts.
      {"d.wav", "[8000, 16, 1, 315]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(session.run("m = new(#sound)\nput m.importFileInto(\"" + folderText + c.file +
                          "\")\nput [m.sampleRate, m.sampleSize, m.channelCount, m.duration]\n"
                          "puppetSound 1, m\nupdateStage\nput soundBusy(1)"),
              "1\n" + c.described + "\n1")
        << c.file;
    session.tick(60);
    EXPECT_EQ(session.run("put soundBusy(1)"), "0") << c.file;
  }
  // A file that no reader takes leaves the member as it was.
  folder.write("e.wav", "RIFF, and then nothing like a sound");
  EXPECT_EQ(session.run("m = new(#sound)\nput m.importFileInto(\"" + folderText + "e.wav\")\nput m.type"), "0\n#sound");
}

// A variable-rate file that gives no count of its frames lasts as long as its frames: the first frame's length says
// nothing of the others'.
TEST(SoundMembers, AVariableRateMp3LastsAsLongAsItsFrames) {
  TempFolder folder;
  ASSERT_TRUE(
      folder.run("sox -n -r 44100 -c 1 -b 16 a.wav synth 1 sine 440 && lame -t --quiet -V 2 a.wav a.mp3 && "
                 "mpg123 -q -s a.mp3 > a.raw"));
  const auto decoded = static_cast<int>(folder.read("a.raw").size() / 2);
  AuthoringSession session;
  const std::string duration = session.run("m = new(#sound)\nput m.importFileInto(\"" + folder / "a.mp3" +
                                           "\")\nput m.duration\n" + "puppetSound 1, m\nupdateStage");
  ASSERT_EQ(duration.substr(0, 2), "1\n");
  EXPECT_NEAR(std::stoi(duration.substr(2)), decoded * 1000 / 44100, 1);
  // The output is primed with a quarter of a second of silence before the sound.
  session.tick(70);
  EXPECT_EQ(session.run("put soundBusy(1)"), "1");
  session.tick(20);
  EXPECT_EQ(session.run("put soundBusy(1)"), "0");
}

}  // namespace
}  // namespace ruvi
