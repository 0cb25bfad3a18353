/*
 * Captures what a headless player sounds, and makes the replies and movies for a sound file that
 * arrives in pieces. Capturing is switched on before the player is made and off once the samples
 * are taken. hearArrivingFile expects the movie of authorPlayingWhenCome: it waits for the first
 * words, releases the held pieces one by one and then waits for #come.
 */
#include "support/served_sounds.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "platform/audio/audio_output.h"

namespace ruvi {

PlayedAndHeard playHearing(const TempFolder& bundle, int ticks) {
  audio_CaptureSink(true);
  PlayedAndHeard played;
  {
    // The inner scope ends the player before the capture is taken.
    HeadlessPlayer player(bundle);
    player.tick(ticks);
    played.output = player.output();
  }
  played.heard = audio_TakeCapture();
  audio_CaptureSink(false);
  return played;
}

void playUntilItSays(HeadlessPlayer& player, std::string& output, std::string_view ending) {
  // The ending is sought in all the output so far, so it may come split over two ticks, but it
  // must be the last thing said when a tick ends. With an empty ending, text already in the output
  // is enough after one tick.
  EXPECT_TRUE(eventually([&] {
    player.tick();
    output += player.output();
    return ending.empty() ? !output.empty() : output.ends_with(ending);
  })) << output;
}

ScriptedServer::Reply replyInPieces(const std::string& file, const std::vector<size_t>& cuts, bool withLength) {
  ScriptedServer::Reply reply{fmt::format("HTTP/1.0 200 OK\r\n{}\r\n{}",
                                          withLength ? fmt::format("Content-Length: {}\r\n", file.size()) : "",
                                          file.substr(0, cuts.empty() ? file.size() : cuts[0]))};
  // Cuts must ascend and stay within the file. For 10 bytes and cuts 4 and 7, the reply starts
  // with bytes 0 to 3, then come 4 to 6, and the last piece runs from 7 to the end.
  for (size_t at = 0; at < cuts.size(); ++at)
    reply.later.push_back(file.substr(cuts[at], at + 1 < cuts.size() ? cuts[at + 1] - cuts[at] : std::string::npos));
  return reply;
}

void authorPlayingWhenCome(TestBundle& bundle, const std::string& url, size_t start, std::string_view handlers) {
  // The script counts its state in `played`: unset, 1 once the sound is started, 2 once the file
  // has come. The "else if" puts the two steps in different frames, so soundBusy is printed before
  // #come even if the whole file arrives at once.
  authorSpriteMovie(
      bundle, "a.vmov",
      {{"kMovie",
        fmt::format("global u, id\non startMovie\n  u = \"{}\"\n  id = preloadNetThing(u)\nend\n{}", url, handlers)},
       {"kFrame", fmt::format("global u, id, played\non exitFrame\n  if not played and "
                              "getStreamStatus(id).bytesSoFar >= {} then\n"
                              "    played = 1\n    sound playFile 1, u\n    put soundBusy(1)\n"
                              "  else if played = 1 and netDone(id) then\n"
                              "    played = 2\n    put #come\n  end if\n  go the frame\nend",
                              start)}});
}

std::vector<float> hearArrivingFile(TestBundle& bundle, ScriptedServer& server, size_t pieces, std::string& output,
                                    const std::function<void(HeadlessPlayer&, size_t)>& before) {
  audio_CaptureSink(true);
  HeadlessPlayer player(bundle);
  playUntilItSays(player, output);
  for (size_t piece = 0; piece < pieces; ++piece) {
    player.tick(40);
    if (before) before(player, piece);
    server.release();
  }
  playUntilItSays(player, output, "#come");
  player.tick(90);
  std::vector<float> heard = audio_TakeCapture();
  audio_CaptureSink(false);
  return heard;
}

}  // namespace ruvi
