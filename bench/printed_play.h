// Plays a bundle and answers what its movies printed in the message window, which is standard output, as the
// benchmark's own report is: the player's lines go to a file meanwhile.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "shell/main_loop.h"

namespace ruvi {

inline std::string playPrinting(const PlayOptions& options, int& status) {
  std::fflush(stdout);
  FILE* lines = std::tmpfile();
  const int saved = dup(STDOUT_FILENO);
  dup2(fileno(lines), STDOUT_FILENO);
  status = playBundle(options);
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::rewind(lines);
  std::string text;
  for (int c; (c = std::fgetc(lines)) != EOF;) text += static_cast<char>(c);
  std::fclose(lines);
  return text;
}

}  // namespace ruvi
