// Hands documents and pages to other programs, always with an argument vector and never through a shell.
#pragma once

#include <string>

namespace ruvi {

// Opens the document (a path or a URL; may be empty) with the application, or without one with the user's own.
bool ui_LaunchApplication(const std::string& application, const std::string& document);

}  // namespace ruvi
