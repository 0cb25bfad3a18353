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

// A file of the player's own kinds that does not import leaves the member as it was, and one cut short gives what it
// holds; either way the log names the file and what happened, by importFileInto and by fileName alike.
TEST(SoundMembers, FilesThatDoNotImportWholeAreNamedInTheLog) {
  TempFolder folder;
  ASSERT_TRUE(
      folder.run("sox -n -r 22050 -c 1 -b 16 whole.wav synth 1 sine 440 && head -c 22000 whole.wav > cut.wav && "
                 "sox -n -B -r 8000 -c 1 -b 16 rifx.wav synth 0.1 sine 300 && "
                 "sox -n -r 8000 -c 1 -b 32 -e floating-point float.wav synth 0.1 sine 300 && "
                 "pgmnoise 128 128 | pnmtojpeg > whole.jpg && head -c 6000 whole.jpg > cut.jpg"));
  const std::string riff = "RIFF\x10\0\0\0AVI LIST\x04\0\0\0hdrl";
  folder.write("video.wav", riff);
  // A format chunk of 65,535 channels of 65,535 bits.
  folder.write("wide.wav",
               std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\xFF\xFF\x22\x56\0\0\x44\xAC\0\0\x02\0\xFF\xFF"
                           "data\0\0\0\0",
                           44));
  const std::string notRead = "the file did not import into member 1 of castLib 1: it is damaged or of a kind that a ";
  const struct {
    std::string file, type, read, log;
  } cases[] = {
      {"gone.wav", "sound", "[0, 0]", "the file for member 1 of castLib 1 was not found, and the member is as it was"},
      {"rifx.wav", "sound", "[0, 0]", notRead + "sound member does not read"},
      {"float.wav", "sound", "[0, 0]", notRead + "sound member does not read"},
      {"video.wav", "sound", "[0, 0]", notRead + "sound member does not read"},
      {"wide.wav", "sound", "[0, 0]", notRead + "sound member does not read"},
      // The 21,956 bytes of samples that it holds, of 44,100.
      {"cut.wav", "sound", "[1, 497]",
       "the media of member 1 of castLib 1 is cut short: the member holds what the file held"},
      {"cut.jpg", "bitmap", "[1, 128]",
       "the media of member 1 of castLib 1 is cut short: the member holds what the file held"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string size = c.type == "sound" ? "m.duration" : "m.width";
    for (const char* how : {"put [m.importFileInto(file), ", "m.fileName = file\nput [m.fileName = file, "}) {
      AuthoringSession session;
      testing::internal::CaptureStderr();
      const std::string output =
          session.run("file = \"" + folder / c.file + "\"\nm = new(#" + c.type + ")\n" + how + size + "]");
      const std::string log = testing::internal::GetCapturedStderr();
      EXPECT_EQ(output, c.read) << how;
      EXPECT_EQ(log, folder / c.file + ": " + c.log + "\n") << how;
    }
  }
  // A file read whole says nothing.
  AuthoringSession session;
  testing::internal::CaptureStderr();
  EXPECT_EQ(session.run("m = new(#sound)\nput m.importFileInto(\"" + folder / "whole.wav" + "\"), m.duration"),
            "1 1000");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace ruvi
