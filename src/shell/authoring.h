// Making movies by script, which is all that ruvi-author does.
#pragma once

#include "shell/engine.h"

namespace ruvi {

// Gives the stage a new empty movie that stands on frame 1.
bool openBlankMovie(Engine& engine);
// Compiles the source as a movie script that takes no cast slot and is never saved, and calls its handler `main`.
// Errors in it name `fileName`, the file the source was read from.
void runAuthoringScript(Engine& engine, std::string_view source, std::string_view fileName = {});

// `movie` may be empty. Answers the exit status.
int author(const std::string& script, const std::string& movie);

}  // namespace ruvi
