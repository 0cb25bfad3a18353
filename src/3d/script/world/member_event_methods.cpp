// The member's methods for the world's events: handlers registered for them, and the mouse events and
// notifications that scripts send.
#include <algorithm>

#include <fmt/core.h>

#include "3d/scene/models/model.h"
#include "3d/scene/views/view.h"
#include "3d/script/engine/input_events.h"
#include "3d/script/support/conversions.h"
#include "3d/script/support/results.h"
#include "3d/script/world/member_method_steps.h"
#include "interfaces/host/values.h"

namespace ruvi::member_method {
namespace {

// The input manager's buttons of the mouse events that scripts send.
constexpr std::pair<Event3d, uint32_t> kSentMouseEvents[] = {
    {Event3d::MouseDown, mouse::kLeftDown},
    {Event3d::MouseUp, mouse::kLeftUp},
    {Event3d::RightMouseDown, mouse::kRightDown},
    {Event3d::RightMouseUp, mouse::kRightUp},
};

// A mouse event at (x, y), in the view of a camera if one follows; no camera is the world's default view.
ZunResult sendMouse(CZun3dWorld& world, uint32_t buttons, ZunMmCallInfo& call) {
  // Argument 0 is the event itself, so a call has three arguments, or four with a camera.
  const size_t count = argumentCount(call);
  if (count != 3 && count != 4) return kErrArguments3;
  if (!argument(call, 1).isInteger() || !argument(call, 2).isInteger()) return kErrIntegerExpected;
  Ref<QLXView> view;
  if (count == 4) {
    Ref<IZunMmXValue> wrapped;
    const auto services = query<IZunMmXValueServices>(world.callback());
    const auto wrapper = services && !failed(services->ValueToXValue(argument(call, 3), wrapped))
                             ? query<World3dWrapper>(*wrapped)
                             : nullptr;
    view = wrapper && wrapper->alive() ? qlxQuery<QLXView>(wrapper->object()) : nullptr;
    // A camera that was given but is deleted, or is no view, is an error; it does not fall back to
    // the default view.
    if (!view) return kErrBadParam;
  } else if (Ref<QLXMarker> camera; !failed(world.byName(Family3d::Cameras, kDefaultViewName, camera))) {
    // If the world has no default view either, `view` stays null and the event is still submitted
    // without one.
    view = qlxQuery<QLXView>(camera);
  }
  if (!world.scheduler()) return kErr3dGone;
  const auto coordinate = [&](size_t n) {
    // Held to 32 bits rather than cast alone: 3,000,000,000 becomes 2,147,483,647, where a cast
    // would turn it into a negative place.
    return static_cast<int32_t>(std::clamp<int64_t>(argument(call, n).integer(), INT32_MIN, INT32_MAX));
  };
  return MapEngineResult(SubmitMouseInput(*world.scheduler(), buttons, coordinate(1), coordinate(2), view.get()));
}

}  // namespace

// (event, handler, object [, model] or [, begin, period, repetitions]).
ZunResult registerForEvent(CZun3dWorld& world, ZunMmCallInfo& call) {
  // Each kind of event fixes its own number of arguments, checked in the switch. What follows the
  // first three becomes `model` or `timing`, and the world's registerEvent does the rest. A
  // refusal inside the switch returns before call.result is set.
  const size_t count = argumentCount(call);
  if (count < 3) return kErrArguments3;
  if (!argument(call, 0).isSymbol() || !argument(call, 1).isSymbol()) return kErrSymbolExpected;
  const Event3d event = LookupEvent(argument(call, 0).symbol());
  CZun3dWorld::EventTiming timing;
  Ref<QLXNode> model;
  switch (event) {
    case Event3d::CollideWith: {
      if (count != 4) return kErrArguments4;
      Ref<IZunMmXValue> wrapped;
      const auto services = query<IZunMmXValueServices>(world.callback());
      if (!services || failed(services->ValueToXValue(argument(call, 3), wrapped))) {
        call.failure = "#collideWith names the model whose collisions it reports: its fourth argument is none";
        return kErrBadParam;
      }
      const auto wrapper = query<World3dWrapper>(*wrapped);
      QLXMarker* object = wrapper ? wrapper->object() : nullptr;
      model = object ? qlxQuery<QLXNode>(object) : nullptr;
      // Covers both a value that wraps no object of a 3D world and an object that is no node.
      if (!model) {
        call.failure = "#collideWith names the model whose collisions it reports: its fourth argument is none";
        return kErrBadParam;
      }
      // `model` is held as a node because registerEvent takes one, so a node of another kind gets
      // this far and needs a test of its own.
      if (!qlxQuery<QLXModel>(model.get())) {
        call.failure = "#collideWith names the model whose collisions it reports: only a model collides";
        return kErrBadParam;
      }
      break;
    }
    case Event3d::TimeFrame:
    case Event3d::TimeMS:
      // Event, handler and object, then begin, period and repetitions at places 3 to 5, all of
      // them required.
      if (count != 6) return kErrArguments5;
      for (size_t i = 3; i < 6; ++i) {
        // Any number passes, not just integers; WholeNumber makes the value whole below.
        if (!argument(call, i).isNumber()) return kErrIntegerExpected;
      }
      timing.begin = WholeNumber<uint32_t>(argument(call, 3));
      timing.period = WholeNumber<uint32_t>(argument(call, 4));
      timing.repetitions = WholeNumber<uint32_t>(argument(call, 5));
      break;
    case Event3d::MousePick:
      call.failure = "#mousePick is not an event that a handler can be registered for";
      // The event is refused whatever the arguments; only the code depends on their count, five
      // giving kErrArguments4 and any other number kErrArguments5.
      return count == 5 ? kErrArguments4 : kErrArguments5;
    case Event3d::KeyDown:
    case Event3d::KeyUp:
      call.failure = fmt::format("#{} is not an event of a 3D world: keys reach the movie's own handlers",
                                 sym_GetName(argument(call, 0).symbol()));
      return kErrInternal;
    default:
      // Mouse events, #collideAny, motions and the script's own names end up here. None takes a
      // model, so `model` stays null and the handler listens for the whole world, not for one
      // node.
      if (count != 3) return kErrArguments3;
  }
  const ZunResult result = world.registerEvent(argument(call, 0).symbol(), argument(call, 1).symbol(),
                                               argument(call, 2), timing, model.get());
  // The script gets 1 or 0 as the method's value, besides the error code that is returned.
  call.result = failed(result) ? 0 : 1;
  // The text is empty unless this was a #timeMS handler with both period and repetitions 0; other
  // failures are told by their code alone.
  if (failed(result)) call.failure = timing.refusal(argument(call, 0).symbol());
  return result;
}

// Scripts send the world's mouse and key input and the notifications that they registered by name; other events
// of the world come from the world.
ZunResult sendEvent(CZun3dWorld& world, ZunMmCallInfo& call) {
  // Input events go straight to the scheduler through the Submit functions, and names of the
  // script's own go through the world's sendEvent. The number of arguments is checked on each
  // path, since it differs between them.
  if (argumentCount(call) < 1) return kErrArguments1;
  if (!argument(call, 0).isSymbol()) return kErrBadParam;
  const Event3d event = LookupEvent(argument(call, 0).symbol());
  for (const auto& [sent, buttons] : kSentMouseEvents) {
    // sendMouse counts the arguments itself, because a camera may follow the place.
    if (sent == event) return sendMouse(world, buttons, call);
  }
  if (event == Event3d::KeyDown || event == Event3d::KeyUp) {
    if (argumentCount(call) != 3) return kErrArguments3;
    if (!argument(call, 1).isInteger() || !argument(call, 2).isInteger()) return kErrIntegerExpected;
    // The scheduler is dereferenced in the next call, so a world that has lost it must be turned
    // away first.
    if (!world.scheduler()) return kErr3dGone;
    return MapEngineResult(SubmitKeyInput(*world.scheduler(), event == Event3d::KeyDown ? key::kDown : key::kUp,
                                          static_cast<uint32_t>(argument(call, 1).integer()),
                                          static_cast<uint32_t>(argument(call, 2).integer())));
  }
  const std::string_view name = sym_GetName(argument(call, 0).symbol());
  // Stricter than the world's own sendEvent, which also accepts the start and end of a motion: a
  // script that calls this method cannot raise those two.
  if (event != Event3d::Custom) {
    // Collisions, timers, picks and the starts and ends of motions are the world's own: it raises them itself.
    call.failure = fmt::format("#{} is raised by the 3D world itself and cannot be sent", name);
    return kErrBadParam;
  }
  // A notification carries nothing but its name, so further arguments are refused rather than
  // dropped.
  if (argumentCount(call) != 1) return kErrArguments1;
  const ZunResult result = world.sendEvent(argument(call, 0).symbol());
  // The world looks the name up without making it, so a name that no handler was registered for
  // fails. Only the text is added here; the code goes back unchanged.
  if (result == kErr3dNotFound) {
    call.failure = fmt::format("#{} names no event of this 3D world: registerForEvent gives it a handler first", name);
  }
  return result;
}

}  // namespace ruvi::member_method
