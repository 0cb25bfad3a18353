/*
 * Carries answers from the platform service to script. A pump registers a client for the engine's
 * idle notifications, and each notification hands over the answers that have arrived. Code that
 * receives one can then call a movie's handler through svc_CallMovieHandler, which falls back to
 * the active movie when no asker is given. The service is reset separately, by a terminator class
 * registered in its own module row.
 */
#include "modules/common/service_module.h"

#include "interfaces/host/movie.h"
#include "interfaces/host/player.h"
#include "interfaces/host/text_services.h"
#include "interfaces/host/utilities.h"
#include "modules/modules.h"
#include "platform/services/services.h"
#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr NotificationPeriod kEveryTick = {0};

class AnswerClient final : public Component<IZunNotificationClient> {
 public:
  ZunResult Notify(const ZunID&, void*, void*) override {
    svc_DeliverAnswers();
    return kOk;
  }
};

// When the player closes, answers still waiting are dropped with the requests that they keep alive, while the objects
// that those need are still there.
class ServiceShutdown final : public Component<IZunMmTerminator> {
 public:
  static constexpr ZunID kClassId = ZunID("6E2B41D7-93A8-4C15-B0F2-7D5C1A98E304");

  ZunResult Terminate() override {
    svc_Reset();
    return kOk;
  }
};

ZunResult registerShutdown(RegCache& cache, IZunCallback&) {
  cache.AddEntry(ServiceShutdown::kClassId, IZunMmTerminator::kId);
  return kOk;
}

constexpr ClassRow kClasses[] = {classRow<ServiceShutdown>()};

}  // namespace

const ModuleRow kServiceShutdownModule = {"ServiceShutdown", kClasses, &registerShutdown};

// Without notification services nothing is registered, and this pump then delivers no answers. The
// callback is kept because the destructor has to query the services again to take the same client
// off.
ServiceAnswerPump::ServiceAnswerPump(IZunCallback& callback) : callback_(&callback), client_(makeRef<AnswerClient>()) {
  if (const auto services = query<IZunNotificationServices>(callback)) {
    services->RegisterNotificationClient(*client_, NotifyEngineIdle, kEveryTick);
  }
}

ServiceAnswerPump::~ServiceAnswerPump() {
  if (const auto services = query<IZunNotificationServices>(*callback_)) {
    services->UnregisterNotificationClient(*client_, nullptr);
  }
}

// Null both when there is no player and when the player reports failure, whatever the call left in
// `movie`.
Ref<IZunVtMovie> svc_ActiveMovie(IZunCallback& callback) {
  const auto player = query<IZunVtPlayer>(callback);
  Ref<IZunVtMovie> movie;
  return player && succeeded(player->GetActiveMovie(movie)) ? movie : nullptr;
}

ZunResult svc_CallMovieHandler(IZunCallback& callback, IZunVtMovie* asker, Symbol handler, ValueSpan arguments) {
  const Ref<IZunVtMovie> movie = asker ? Ref<IZunVtMovie>(asker) : svc_ActiveMovie(callback);
  return movie ? svc_CallMovieHandler(callback, *movie, handler, arguments) : kErrHandlerNotFound;
}

// The handler is the author's, so a script error in it is reported as any handler's is; the module hears of it
// through the result, and goes on.
ZunResult svc_CallMovieHandler(IZunCallback& callback, IZunVtMovie& movie, Symbol handler, ValueSpan arguments) {
  // The flag is optional: without the utilities the handler is still called.
  const auto utilities = query<IZunVtUtils>(callback);
  if (utilities) utilities->SetHandlerCallFlag(movie, true);
  const ZunResult result = movie.CallHandler(handler, arguments, nullptr);
  // The result is held until here so that the flag is cleared after a failed call too.
  if (utilities) utilities->SetHandlerCallFlag(movie, false);
  return result;
}

// The call yields the bundle and window together; the bundle is dropped.
Window* svc_StageWindow(IZunCallback& callback) {
  const auto text = query<IZunVtTextServices>(callback);
  std::string bundle;
  void* window = nullptr;
  return text && succeeded(text->GetAppBundleAndWindow(bundle, window)) ? static_cast<Window*>(window) : nullptr;
}

std::string svc_TextArgument(IZunMmUtils& utils, const ScriptValue& value, size_t limit) {
  std::string text;
  // A caller cannot tell a failed conversion from an empty string.
  if (failed(utils.ValueToString(value, text))) return {};
  // The limit counts bytes, not characters: "abcé" takes 5 bytes, so a limit of 4 leaves "abc".
  return std::string(txt_Truncate(text, limit));
}

}  // namespace ruvi
