// The GL driver that the window system loaded.
#pragma once

namespace ruvi {

// Keeps every module of the GL driver loaded until the process ends. Called once a GL context exists.
void gl_KeepDriverLoaded();

}  // namespace ruvi
