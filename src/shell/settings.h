// A bundle's settings file: ruvi.ini, or the file that its property list names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/files/path_ref.h"

namespace ruvi {

struct Settings {
  // The pause between two ticks while the application is active, and while it is not, in milliseconds.
  int32_t sleepTime = 0;
  int32_t backgroundSleepTime = 0;
  bool fullErrorText = true;
  bool loopMovies = false;
  std::optional<std::string> anonymousFtpPassword;
  // A PEM file of certificates that https servers may show beside those the system trusts.
  std::optional<PathRef> trustedCertificates;
  std::vector<PathRef> movies;
  std::string problem;  // why the bundle cannot be played; empty when it can
};

// Of the bundle that `path_SetBundleFolder` named.
Settings readSettings();

}  // namespace ruvi
