// The GL driver that the window system loads: the context asked for, which decides the library, its loading ahead of
// the first window, and its modules kept until the process ends.
#pragma once

namespace ruvi {

// Asks SDL for OpenGL ES 1.1, by which it chooses the GL library that it loads. Video must have started.
void gl_AskForOpenGlEs11();

// Starts loading the GL driver on a thread of its own once the display is open, so that the first window finds it
// loaded: the loading takes tens of milliseconds, which the movie's opening can use. Nothing else may reach SDL's GL
// state until gl_WaitForDriver has come back, and a closing display waits for it.
void gl_StartLoadingDriver();
// Waits for the loading started above, if one is going on. A loading that failed leaves nothing behind, and the first
// window then loads the driver itself and says why it cannot.
void gl_WaitForDriver();
// Waits for the loading, and gives back the reference on the driver that it took; as the display closes.
void gl_ReleaseDriver();

// Keeps every module of the GL driver loaded until the process ends. Called once the driver is loaded.
void gl_KeepDriverLoaded();

}  // namespace ruvi
