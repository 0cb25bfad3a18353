// A looping sound in the score's sound channel, whose cue points reach the movie's scripts as it plays.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include "support/headless_player.h"

namespace ruvi {
namespace {

constexpr int kRate = 22050;

// A mono WAVE file of a tone, with cue points at the given milliseconds and their labels.
std::string waveWithCues(int milliseconds, const std::vector<std::pair<int, std::string>>& cues) {
  std::string bytes;
  auto put = [&](std::string& to, uint32_t value, int size) {
    for (int at = 0; at < size; ++at) to.push_back(static_cast<char>(value >> (8 * at)));
  };
  auto chunk = [&](std::string_view id, const std::string& body) {
    std::string made(id);
    put(made, static_cast<uint32_t>(body.size()), 4);
    made += body;
    if (body.size() % 2) made.push_back('\0');
    return made;
  };
  std::string format;
  put(format, 1, 2), put(format, 1, 2), put(format, kRate, 4), put(format, kRate * 2, 4), put(format, 2, 2),
      put(format, 16, 2);
  std::string samples;
  const int frames = kRate * milliseconds / 1000;
  for (int frame = 0; frame < frames; ++frame) put(samples, static_cast<uint16_t>(frame % 2 ? 8000 : -8000), 2);
  std::string points;
  put(points, static_cast<uint32_t>(cues.size()), 4);
  std::string labels = "adtl";
  for (size_t at = 0; at < cues.size(); ++at) {
    const auto id = static_cast<uint32_t>(at + 1);
    const auto offset = static_cast<uint32_t>(int64_t{kRate} * cues[at].first / 1000);
    put(points, id, 4), put(points, offset, 4);
    points += "data";
    put(points, 0, 4), put(points, 0, 4), put(points, offset, 4);
    std::string label;
    put(label, id, 4);
    label += cues[at].second;
    label.push_back('\0');
    labels += chunk("labl", label);
  }
  const std::string body =
      "WAVE" + chunk("fmt ", format) + chunk("cue ", points) + chunk("LIST", labels) + chunk("data", samples);
  bytes = "RIFF";
  put(bytes, static_cast<uint32_t>(body.size()), 4);
  return bytes + body;
}

TEST(ScoreSound, ALoopingScoreSoundReportsItsCuesOncePerPass) {
  TestBundle bundle;
  const std::string file = bundle.write("cues.wav", waveWithCues(1000, {{200, "first"}, {600, "second"}}));
  bundle.author("a.vmov",
                fmt::format(R"(m = new(#sound)
m.importFileInto("{}")
m.loop = 1
s = new(#script)
s.scriptType = #movie
s.scriptText = movieScript
f = new(#script)
f.scriptType = #score
f.scriptText = "on exitFrame" & RETURN & "go the frame" & RETURN & "end"
beginRecording
the frameSound1 = m
set the frameScript to f.number
updateFrame
endRecording)",
                            file),
                {{"movieScript", "on cuePassed channel, number, name\nput [channel, number, name]\nend"}});
  HeadlessPlayer player(bundle);
  player.tick(60 * 3);
  const std::string heard = player.output();
  const std::string pass = "[#sound1, 1, \"first\"]\n[#sound1, 2, \"second\"]\n";
  // Nearly three passes: the output starts a quarter of a second late.
  EXPECT_TRUE(heard.starts_with(pass + pass)) << heard;
  EXPECT_EQ(player.output(), "");
}

TEST(ScoreSound, ASoundObjectsCuesReachTheMovie) {
  TestBundle bundle;
  const std::string file = bundle.write("cues.wav", waveWithCues(1000, {{200, "first"}, {600, "second"}}));
  bundle.author("a.vmov",
                fmt::format(R"(m = new(#sound)
m.importFileInto("{}")
m.name = "cues"
s = new(#script)
s.scriptType = #movie
s.scriptText = movieScript)",
                            file),
                {{"movieScript",
                  "on startMovie\nsound(3).play(member(\"cues\"))\nend\n"
                  "on exitFrame\ngo the frame\nend\n"
                  "on cuePassed channel, number, name\nput [channel, number, name]\nend"}});
  HeadlessPlayer player(bundle);
  player.tick(60 * 2);
  EXPECT_EQ(player.output(), "[#sound3, 1, \"first\"]\n[#sound3, 2, \"second\"]");
}

}  // namespace
}  // namespace ruvi
