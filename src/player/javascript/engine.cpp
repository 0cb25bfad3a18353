#include "player/javascript/engine.h"

#include <js/Initialization.h>
#include <js/Promise.h>
#include <jsfriendapi.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <thread>
#include <utility>

#include "platform/base/scoped_value.h"
#include "platform/base/stack_size.h"
#include "platform/resources/resources.h"
#include "player/javascript/crossing.h"
#include "player/javascript/host_objects.h"
#include "player/records/script_env.h"
#include "script/core/conversions.h"
#include "script/trace/error_reports.h"
#include "script/trace/script_env.h"
#include "script/trace/upcalls.h"
#include "script/upcalls.h"

namespace ruvi {
namespace {

constexpr size_t kStackQuotaUnknown = 2 << 20;

// Half the room that the interpreter's nesting guard keeps at the end of the stack.
constexpr size_t kStackKeptByEngine = 512 * 1024;

// The engine's own limit on the thread's stack, counted from its top: JavaScript that calls itself is stopped
// within the stack there is, and beyond the room the nesting guard keeps, so that calls that cross between the two
// languages meet the guard first and report its error.
size_t stackQuota() {
  const size_t size = sys_StackSize();
  return size == 0 ? kStackQuotaUnknown : size - std::min(size / 2, kStackKeptByEngine);
}
constexpr uint32_t kFirstCollectionMegabytes = 8;
constexpr auto kInterruptPeriod = std::chrono::milliseconds(10);
constexpr int kEngineErrorNumber = 4;

std::vector<ValueObject*> collected;

void releaseCollected() {
  while (!collected.empty()) {
    for (ValueObject* object : std::exchange(collected, {})) object->Release();
  }
}

bool jsb_BranchCallback(JSContext* cx) {
  // The tracer's realm belongs to no engine.
  if (!js::GetContextRealm(cx) || !JS::GetRealmPrivate(js::GetContextRealm(cx)) || !engineOf(cx).owner) return true;
  VmContext& vm = crossToOwner(cx);
  if (MovieScriptEnv* env = envOf(vm)) env->throttleCount = env->throttleLimit;
  return !zvq_CheckAbort(vm);
}

// The jobs of promises, as a then's function or the rest of an async function, each kept by the engine whose script
// made it, which runs them once its scripts have returned.
class EngineJobQueue final : public JS::JobQueue {
 public:
  JSObject* getIncumbentGlobal(JSContext* cx) override { return JS::CurrentGlobalOrNull(cx); }
  bool enqueuePromiseJob(JSContext* cx, JS::HandleObject, JS::HandleObject job, JS::HandleObject,
                         JS::HandleObject) override {
    JS::Realm* realm = js::GetContextRealm(cx);
    auto* engine = realm ? static_cast<JsEngineState*>(JS::GetRealmPrivate(realm)) : nullptr;
    if (!engine) return false;
    if (engine->jobs.append(job)) {
      engine->jobMovies.push_back(engine->owner ? engine->owner->link : nullptr);
      return true;
    }
    JS_ReportOutOfMemory(cx);
    return false;
  }
  // The engines run their own jobs.
  void runJobs(JSContext*) override {}
  bool empty() const override { return true; }

 private:
  js::UniquePtr<SavedJobQueue> saveJobQueue(JSContext*) override { return js::MakeUnique<SavedJobQueue>(); }
};

// A promise rejected without a function to take the rejection, as a then's function that throws, is kept until the
// engine's jobs have run, which may yet take it.
void trackRejection(JSContext* cx, bool, JS::HandleObject promise, JS::PromiseRejectionHandlingState state, void*) {
  JS::Realm* realm = js::GetContextRealm(cx);
  auto* engine = realm ? static_cast<JsEngineState*>(JS::GetRealmPrivate(realm)) : nullptr;
  if (!engine) return;
  auto& rejected = engine->rejected;
  if (state == JS::PromiseRejectionHandlingState::Unhandled) {
    (void)rejected.append(promise);  // without the memory to keep it, the rejection goes unreported
  } else if (const auto taken = std::ranges::find(rejected, promise.get()); taken != rejected.end()) {
    rejected.erase(taken);
  }
}

}  // namespace

// The library allows a thread one context, so the engines of a process share it. It calls back only when asked to,
// which a second thread does for as long as JavaScript runs.
class JsProcessContext {
 public:
  static std::shared_ptr<JsProcessContext> get() {
    static const struct Library {
      const bool started = JS_Init();
      ~Library() { JS_ShutDown(); }
    } library;
    static std::weak_ptr<JsProcessContext> shared;
    auto process = shared.lock();
    if (JSContext* cx = process || !library.started ? nullptr : JS_NewContext(UINT32_MAX)) {
      shared = process = std::make_shared<JsProcessContext>(cx);
      JS_SetNativeStackQuota(cx, stackQuota());
      JS_SetGCParameter(cx, JSGC_ALLOCATION_THRESHOLD, kFirstCollectionMegabytes);
      JS::SetPromiseRejectionTrackerCallback(cx, trackRejection);
      if (!JS::InitSelfHostedCode(cx) || !JS_AddInterruptCallback(cx, jsb_BranchCallback)) return nullptr;
    }
    return process;
  }

  explicit JsProcessContext(JSContext* context)
      : cx(context), watchdog_([this](std::stop_token stop) { watch(stop); }) {
    JS::SetJobQueue(cx, &jobQueue_);
  }
  ~JsProcessContext() {
    watchdog_.request_stop();
    enter();
    watchdog_.join();
    JS_DestroyContext(cx);
    releaseCollected();
  }

  void enter() {
    if (entries_++ == 0) entries_.notify_one();
  }
  void leave() { --entries_; }

  JSContext* const cx;

 private:
  void watch(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      std::this_thread::sleep_for(kInterruptPeriod);
      if (entries_ > 0) JS_RequestInterruptCallback(cx);
      entries_.wait(0);
    }
  }

  std::atomic<int> entries_ = 0;
  EngineJobQueue jobQueue_;
  std::jthread watchdog_;
};

JsRoot::JsRoot(JsEngineState& engine, const JS::Value& value)
    : engine_(engine.weak_from_this()), index_(engine.roots.length()) {
  if (!engine.freeRoots.empty()) {
    index_ = engine.freeRoots.back();
    engine.freeRoots.pop_back();
    engine.roots[index_].set(value);
  } else if (!engine.roots.append(value)) {
    engine_.reset();
  }
}

JsRoot::~JsRoot() {
  if (const auto engine = engine_.lock()) {
    engine->roots[index_].setUndefined();
    engine->freeRoots.push_back(index_);
  }
}

JS::Value JsRoot::value() const {
  const auto engine = engine_.lock();
  return engine ? engine->roots[index_].get() : JS::UndefinedValue();
}

JsEngineState::JsEngineState(std::shared_ptr<JsProcessContext> shared)
    : process(std::move(shared)),
      cx(process->cx),
      global(cx),
      genericPrototype(cx),
      symbolPrototype(cx),
      accessPrototype(cx),
      tracer(cx),
      roots(cx),
      nameIds(cx),
      jobs(cx),
      rejected(cx) {
  if (!nameIds.resize(kNameSlots)) nameIds.clear();
}

JsEngineState::~JsEngineState() {
  global = genericPrototype = symbolPrototype = accessPrototype = tracer = nullptr;
  roots.clear();
  nameIds.clear();
  jobs.clear();
  jobMovies.clear();
  rejected.clear();
  if (process.use_count() > 1) JS_GC(cx);
}

JsEntry::JsEntry(VmContext& vm) : vm_(vm), nesting_(vm, 2), engine_(vm.globals.javaScript) {
  if (!nesting_) return;
  const bool creating = !engine_;
  if (auto process = creating ? JsProcessContext::get() : nullptr) engine_ = std::make_shared<JsEngineState>(process);
  if (!engine_ || (creating && !jsb_CreateGlobal(*engine_))) return;
  realm_.emplace(cx(), engine_->global);
  previousOwner_ = std::exchange(engine_->owner, &vm);
  link_ = vm.link;
  firstJob_ = engine_->jobs.length();
  if (++engine_->depth == 1) engine_->outerLink = link_;
  engine_->process->enter();
  if (!creating) return;
  vm.globals.javaScript = engine_;
  engine_->shutdownRequested = !jsb_InstallHostObjects(cx());
  if (vm.lineHook) setDebugHooks(vm, true);
}

namespace {

// Runs the jobs of promises that the engine's scripts made, and those that the jobs make in turn, as each script that
// the player runs ends. A job that throws, and a rejection that no function takes when the jobs have run, as of a
// then's function that throws, is reported as a handler's uncaught exception is; when the scripts were stopped, by an
// error, an abort or the movie's end, their jobs are dropped.
void runJobs(JsEngineState& engine, VmContext& vm, bool outermost, size_t first) {
  if (outermost && engine.runningJobs) return;
  const ScopedValue running(engine.runningJobs, true);
  // A script that passed its event on still has its jobs run.
  const ScopedValue passed(vm.runState, vm.runState == RunState::Pass ? RunState::Running : vm.runState);
  JSContext* cx = engine.cx;
  JS::RootedObject job(cx);
  JS::RootedValue ignored(cx);
  for (size_t next = first; next < engine.jobs.length() && !vm.failed() && vm.runState != RunState::Stop; ++next) {
    job = engine.jobs[next];
    if (!job) continue;  // of a movie that has been left
    const JSAutoRealm realm(cx, job);
    if (!JS::Call(cx, JS::UndefinedHandleValue, job, JS::HandleValueArray::empty(), &ignored) &&
        !jsb_ReportError(cx, nullptr, false)) {
      break;
    }
  }
  if (engine.jobs.length() > first) {
    engine.jobs.shrinkBy(engine.jobs.length() - first);
    engine.jobMovies.resize(first);
  }
  if (!outermost) return;
  JS::RootedObject promise(cx);
  while (!engine.rejected.empty() && !vm.failed() && vm.runState != RunState::Stop) {
    promise = engine.rejected[0];
    engine.rejected.erase(engine.rejected.begin());
    const JSAutoRealm realm(cx, promise);
    const JS::RootedValue reason(cx, JS::GetPromiseResult(promise));
    JS_SetPendingException(cx, reason);
    jsb_ReportError(cx, nullptr, false);
  }
  engine.rejected.clear();
}

}  // namespace

JsEntry::~JsEntry() {
  if (!realm_) return;
  // A movie playing in a sprite, stepped within a call of the script of the movie around it, runs the jobs that its own
  // script made as that script returns, while the script still sees that movie.
  if (engine_->depth == 1 || link_ != engine_->outerLink)
    runJobs(*engine_, vm_, engine_->depth == 1, engine_->depth == 1 ? 0 : firstJob_);
  crossToOwner(cx());
  engine_->process->leave();
  engine_->owner = previousOwner_;
  realm_.reset();
  if (--engine_->depth == 0 && engine_->shutdownRequested) shutdownEngine(vm_);
}

// An exception that no script caught ends the handlers as a script error of Ormel's does, told already: whoever
// called the handler, as a module calling a completion handler, learns that the call failed.
void JsEntry::fail(ScriptBlock* script) const {
  if (jsb_ReportError(cx(), script, false)) {
    vm_.error = static_cast<ScriptError>(zvq_LastErrorNumber());
    vm_.errorReported = true;
    vm_.runState = RunState::Error;
    return;
  }
  if (!vm_.failed() && vm_.runState != RunState::Pass) vm_.runState = RunState::Stop;
}

JsEngineState& engineOf(JSContext* cx) {
  return *static_cast<JsEngineState*>(JS::GetRealmPrivate(js::GetContextRealm(cx)));
}

VmContext& crossToOwner(JSContext* cx) { return crossToOwner(cx, engineOf(cx)); }

VmContext& crossToOwner(JSContext* cx, JsEngineState& engine) {
  if (!engine.newGlobals.empty()) adoptNewGlobals(cx);
  if (!collected.empty()) releaseCollected();
  return *engine.owner;
}

bool jsb_ThrowHostError(JSContext* cx) {
  JsEngineState& engine = engineOf(cx);
  VmContext& vm = *engine.owner;
  if (!vm.failed())
    return vm.runState != RunState::Stop && vm.runState != RunState::Pass && vm.runState != RunState::Resume;
  const ScriptError code = vm.error;
  if (vm.errorReported || code == ScriptError::Interrupted || code == ScriptError::OutOfMemory ||
      code == ScriptError::Silent) {
    return false;
  }
  const ScriptValue offender = vm.errorValue;
  std::string words = std::exchange(vm.errorText, {});
  zvq_ClearError(vm);
  vm.runState = vm.savedRunState;
  const std::string detail = offender.isNone() ? "" : val_LiteralText(vm, offender);
  // Words of an error's own, as a value of the wrong kind without an error of its own has, stand for the error's text
  // and are followed by the value, as in the report of an error that no script catches.
  const std::string text = (!words.empty() ? words : res_GetString(kRunErrorTexts + static_cast<int>(code))) +
                           (detail.empty() ? "" : ": " + detail);
  engine.hostError = {code, detail, wellFormed(text), std::move(words)};
  JS_ReportErrorUTF8(cx, "%s", engine.hostError->exceptionText.c_str());
  return false;
}

bool jsb_ReportError(JSContext* cx, ScriptBlock* script, bool compiling) {
  JS::ExceptionStack exception(cx);
  JS::ErrorReportBuilder builder(cx);
  if (!JS_IsExceptionPending(cx) || !JS::StealPendingExceptionStack(cx, &exception)) return false;
  const bool described = builder.init(cx, exception, JS::ErrorReportBuilder::WithSideEffects);
  JS_ClearPendingException(cx);
  JsEngineState& engine = engineOf(cx);
  VmContext& vm = *engine.owner;

  std::string message = described && builder.toStringResult() ? builder.toStringResult().c_str() : "uncaught exception";
  const int line = described ? static_cast<int>(builder.report()->lineno) - 1 : -1;
  const std::string_view file = described && builder.report()->filename ? builder.report()->filename : "";
  uint64_t serial = 0;
  std::from_chars(file.begin(), file.end(), serial);
  if (const auto thrower = engine.scripts.find(serial); thrower != engine.scripts.end())
    script = thrower->second->block;

  int number = kEngineErrorNumber;
  std::string detail;
  if (const auto host = std::exchange(engine.hostError, {}); host && message.ends_with(host->exceptionText)) {
    number = static_cast<int>(host->code);
    message = host->words.empty() ? res_GetString(kRunErrorTexts + number) : host->words;
    detail = host->detail;
  }
  const Ref<ScriptBlock> hold(script);
  const ScopedValue state(vm.runState, compiling ? vm.runState : RunState::Error);
  zvq_SetLastErrorNumber(number);
  plr_ReportError(vm, kRunErrorTexts, number);
  plr_ReportErrorText(vm, script, message, script ? scriptSourceLine(vm, *script, line) : "", detail, true, number,
                      line);
  return true;
}

void releaseAfterCollection(ValueObject* object) { collected.push_back(object); }

void collectGarbage(JSContext* cx) {
  JS_GC(cx);
  engineOf(cx).bytesAfterCollection = JS_GetGCParameter(cx, JSGC_BYTES);
  releaseCollected();
}

void collectGarbage(VmContext& vm) {
  if (!vm.globals.javaScript) return;
  if (const JsEntry entry{vm}) collectGarbage(entry.cx());
}

void shutdownEngine(VmContext& vm) {
  const auto engine = vm.globals.javaScript;
  if (!engine) return;
  engine->shutdownRequested = true;
  if (engine->depth > 0) return;
  vm.globals.javaScript.reset();
  if (!vm.globals.variables) return;
  for (auto& [name, value] : vm.globals.variables->properties) {
    if (value.isObject() && value.object()->ilk(vm) == sym::jobject) value = kVoid;
  }
}

void dropPromiseJobs(VmContext& vm, const ScriptEnvLink& movie) {
  JsEngineState* engine = vm.globals.javaScript.get();
  if (!engine) return;
  // Each keeps its place, which the jobs being run and the entries that began after it count by, as a job that runs
  // no more.
  for (size_t at = 0; at < engine->jobs.length(); ++at) {
    if (engine->jobMovies[at] == &movie) engine->jobs[at].set(nullptr);
  }
}

void dropContext(VmContext& vm) {
  vm.link->jsMovieObject.reset();
  const auto usesEngine = [](VmContext* other) { return other->link->jsMovieObject != nullptr; };
  if (vm.globals.javaScript->scripts.empty() && std::ranges::none_of(vm.globals.contexts, usesEngine))
    shutdownEngine(vm);
}

}  // namespace ruvi
