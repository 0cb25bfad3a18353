/*
 * Turns the player's command line into PlayOptions and plays the bundle, whose result is the exit
 * status.
 */
#include "shell/main_loop.h"
#include "shell/programs/command_line.h"

namespace {

// Every number of so many digits fits in 64 bits.
constexpr size_t kMostTickDigits = 19;

// An empty answer accepts the text, any other is the error message. Signs, spaces and fractions
// are refused, so "600" passes while "-5" and "1.5" do not.
std::string checkTicks(const std::string& text) {
  const bool whole =
      !text.empty() && text.size() <= kMostTickDigits && text.find_first_not_of("0123456789") == std::string::npos;
  return whole ? std::string() : "'" + text + "' is not a number of ticks";
}

}  // namespace

int main(int argc, char** argv) {
  ruvi::PlayOptions options;
  CLI::App app("Plays a bundle of interactive movies.", "ruvi");
  app.add_option("BUNDLE", options.bundle, "A folder with ruvi.ini and its movies")->required();
  app.add_flag("--headless", options.headless, "No window or sound device; the clock advances 1/60 s a tick");
  // The check sees the text before it is converted to a number. Without the option, ticks stays
  // unset and sets no limit.
  app.add_option("--ticks", options.ticks, "Stop after N ticks")->type_name("N")->check(CLI::Validator(checkTicks, ""));
  app.add_option("--screenshot", options.screenshot, "Write the last presented frame as PNG")->type_name("FILE");
  if (const auto status = ruvi::parseCommandLine(app, argc, argv)) return *status;
  return ruvi::playBundle(options);
}
