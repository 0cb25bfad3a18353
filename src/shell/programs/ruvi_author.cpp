/*
 * Passes a script's path and a movie's path to the authoring run; the second is an empty string
 * when the command line leaves it out.
 */
#include "shell/authoring.h"
#include "shell/programs/command_line.h"

int main(int argc, char** argv) {
  std::string script, movie;
  CLI::App app("Runs the handler `main` of an Ormel script in a new empty movie.", "ruvi-author");
  app.add_option("SCRIPT", script, "The script's source")->required();
  app.add_option("MOVIE", movie, "Where to save the movie afterwards");
  if (const auto status = ruvi::parseCommandLine(app, argc, argv)) return *status;
  return ruvi::author(script, movie);
}
