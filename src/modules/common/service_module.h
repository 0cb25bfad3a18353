// What the game, store and banner modules share: the answers of their platform service arrive on the engine's idle
// ticks, and reach the movie through its handlers.
#pragma once

#include "interfaces/host/movie.h"
#include "interfaces/host/notifications.h"
#include "interfaces/kit/script_class.h"

namespace ruvi {

// Delivers the service's answers each tick while the instance that registered it lives.
class ServiceAnswerPump {
 public:
  explicit ServiceAnswerPump(IZunCallback& callback);
  ~ServiceAnswerPump();
  ServiceAnswerPump(const ServiceAnswerPump&) = delete;
  ServiceAnswerPump& operator=(const ServiceAnswerPump&) = delete;

 private:
  Ref<IZunCallback> callback_;
  Ref<IZunNotificationClient> client_;
};

// Calls the handler of the movie that asked, as svc_ActiveMovie found it when the request was made, or of the active
// movie for a request made outside a movie: an answer comes on the tick of whichever movie steps first, and a movie
// in a window hears of its own requests. A script error in the handler is reported as the player reports one;
// kErrHandlerNotFound when there is no movie or no such handler.
ZunResult svc_CallMovieHandler(IZunCallback& callback, IZunVtMovie* asker, Symbol handler, ValueSpan arguments);
// The same for the given movie's handler.
ZunResult svc_CallMovieHandler(IZunCallback& callback, IZunVtMovie& movie, Symbol handler, ValueSpan arguments);
// The movie of the script that calls the module now; null outside a movie.
Ref<IZunVtMovie> svc_ActiveMovie(IZunCallback& callback);

class Window;

// The stage's window, over which the services' banner and screens lie; null without one.
Window* svc_StageWindow(IZunCallback& callback);

// The text of an argument, cut to at most that many bytes of whole characters; empty for a value that is no string.
std::string svc_TextArgument(IZunMmUtils& utils, const ScriptValue& value, size_t limit);

}  // namespace ruvi
