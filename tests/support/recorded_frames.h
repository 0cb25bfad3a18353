// Scores that authoring scripts record, shared by the tests that play them in film loops and in movies in sprites.
#pragma once

#include <string>
#include <string_view>

namespace ruvi {

// An authoring script that records three frames of a square of 10 filled with `colour`, the bitmap `b` registered at
// its top left, in sprite 1 at `x` (an expression of the frame's index `i`, 0 to 2) across the top: by default 15
// pixels further each frame from the left.
inline std::string squareFrames(std::string_view colour = "rgb(0, 0, 0)", std::string_view x = "i * 15") {
  std::string script = "art = image(10, 10, 32)\nart.fill(art.rect, ";
  script.append(colour);
  script +=
      ")\nb = new(#bitmap)\nb.image = art\nb.regPoint = point(0, 0)\nbeginRecording\nrepeat with i = 0 to 2\n"
      "  sprite(1).member = b\n  sprite(1).loc = point(";
  script.append(x);
  script += ", 0)\n  updateFrame\nend repeat\nendRecording\n";
  return script;
}

}  // namespace ruvi
