// A movie of many bitmap sprites, each moved a pixel to the right every frame by a behaviour, for the benchmarks that
// time a frame of them.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace ruvi {

// The behaviour of every sprite, which moves it.
inline constexpr const char* kMover = R"(property spriteNum, own
on beginSprite me
  own = sprite(spriteNum)
end
on enterFrame me
  own.locH = (own.locH + 1) mod 620
end)";

// Authoring statements for a movie whose members show `image`, an image expression, and whose one frame, played at 60
// frames a second with the frame script kLooper, holds `count` sprites spread over the stage, each moved by kMover;
// `more` makes further members after those.
inline std::string movingSpritesMovie(int count, std::string_view image, std::string_view more = "") {
  return fmt::format(R"(m = new(#bitmap)
m.image = {}
mover = new(#script)
mover.scriptType = #score
mover.scriptText = kMover
looper = new(#script)
looper.scriptType = #score
looper.scriptText = kLooper
{}beginRecording
the frameScript = looper.number
the frameTempo = 60
repeat with i = 1 to {}
  sprite(i).member = m
  sprite(i).loc = point(i * 37 mod 620, i * 11 mod 470)
  sprite(i).scriptNum = mover.number
end repeat
endRecording)",
                     image, more, count);
}

}  // namespace ruvi
