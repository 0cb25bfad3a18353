// What the command lines of our programs have in common.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>

namespace ruvi {

// Answers an exit status when there is nothing more to do: after --help, --version or a mistake.
inline std::optional<int> parseCommandLine(CLI::App& app, int argc, char** argv) {
  constexpr int kWrongCommandLine = 2;
  app.set_version_flag("--version", app.get_name() + " " RUVI_VERSION);
  try {
    app.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? EXIT_SUCCESS : kWrongCommandLine;
  }
}

}  // namespace ruvi
