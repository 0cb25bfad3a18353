// The outer movie of the tests that play a movie in a sprite of another.
#pragma once

#include <string>
#include <string_view>

#include "support/headless_player.h"

namespace ruvi {

// Authors a.vmov, the movie that the bundle plays: its one frame stays and shows b.vmov, its scripts enabled, in
// sprites 1 to `sprites`, and then runs `placing` (statements such as "sprite(1).rect = rect(0, 0, 320, 240)") in the
// recorded frame. kScript in `texts`, when given, is its movie script. Answers what the authoring printed.
inline std::string authorMovieInASprite(TestBundle& bundle, std::string_view placing, ScriptTexts texts = {},
                                        int sprites = 1) {
  bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  texts.try_emplace("kPath", bundle / "b.vmov");
  std::string script = "m = new(#movie)\nm.fileName = kPath\nm.scriptsEnabled = TRUE\n";
  if (texts.contains("kScript")) script += "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kScript\n";
  script +=
      "b = new(#script)\nb.scriptType = #score\n"
      "b.scriptText = \"on exitFrame\" & RETURN & \"go the frame\" & RETURN & \"end\"\n"
      "beginRecording\nset the frameScript to b.number\n";
  for (int i = 1; i <= sprites; ++i) script += "sprite(" + std::to_string(i) + ").member = m\n";
  script.append(placing);
  script += "\nupdateFrame\nendRecording";
  return bundle.author("a.vmov", script, texts);
}

}  // namespace ruvi
