// The player as a whole: its properties, handlers, globals, movies and member classes.

#include "host/movie/movie_object.h"
#include "host/support/host_classes.h"
#include "host/support/host_properties.h"
#include "interfaces/host/player.h"
#include "movie/modules/hosting.h"
#include "platform/engine/engine_record.h"
#include "platform/files/folders.h"
#include "platform/window/display.h"
#include "registry/upcalls.h"
#include "script/interpreter/invoke.h"
#include "script/interpreter/variables.h"
#include "sound/sound_channels.h"

namespace ruvi {
namespace {

// Answers each request from whichever player or VM is calling at that moment and keeps no state
// between calls. Property reads go through a table of getters, which receive the VM wrapped in
// this struct; the same table tells SetProp which names exist. Handler calls and globals go to the
// VM, while movies and member classes are looked up in the player's own lists. Those are counted
// from 1, and an index holds only while its list is unchanged.
struct Player {
  VmContext& vm;
};

// A row here makes a property readable and also makes SetProp report it as read-only; there are no
// setters.
constexpr HostProperty<Player> kPlayerProperties[] = {
    {sym::name, [](Player&) -> ScriptValue { return path_GetLeafName(path_GetApplication()); }},
    {sym::pathname, [](Player&) -> ScriptValue { return path_ToString(path_GetApplication()); }},
    {sym::folderName, [](Player&) -> ScriptValue { return path_ToString(path_GetFolder(path_GetApplication())); }},
    {sym::authorMode,
     [](Player&) -> ScriptValue { return callingEngine() && shell_GetRunMode(*callingEngine()) == RunMode::Author; }},
    {sym::soundDevice, [](Player&) -> ScriptValue { return snd_GetSoundEngine(); }},
    {sym::isUserEventActive,
     [](Player& p) -> ScriptValue { return envOf(p.vm) && envOf(p.vm)->player && envOf(p.vm)->player->inUserEvent; }},
    {sym::screenScale, [](Player&) -> ScriptValue { return ui_GetScreenScale(); }},
};

const PlixClassTable& classTable() {
  // Stands in when no player is calling, so that the count is 0 and callers need no null check. It
  // is static because the function returns a reference.
  static const PlixClassTable none;
  const PlayerRecord* player = callingPlayer();
  return player ? reg_GetPlixClassTable(*player) : none;
}

class PlayerServices final : public Service<IZunVtPlayer> {
 public:
  ZunResult GetProp(Symbol property, ScriptValue& value) override {
    return withCallingVm([&](VmContext& vm) {
      Player player{vm};
      return getHostProperty(kPlayerProperties, player, property, value);
    });
  }
  ZunResult SetProp(Symbol property, const ScriptValue&) override {
    // The value offered is ignored; the lookup only decides whether the name is known but fixed or
    // not known at all.
    return std::ranges::count(kPlayerProperties, property, &HostProperty<Player>::name) ? kErrReadOnlyProperty
                                                                                        : kErrNoSuchProperty;
  }

  ZunResult CallHandler(Symbol handler, ValueSpan args, ScriptValue* result) override {
    return callByName(handler, args, result);
  }
  // As a part of the script's call: an error of the value's method is the script's, told as for the value in a
  // variable.
  ZunResult SendToValue(Symbol method, ValueSpan args, ScriptValue* result) override {
    const EngineLock lock;
    VmContext* vm = callingVm();
    // The first argument is the object that receives the method, and it stays in `args` for the
    // call. The order matters: the list must be known not to be empty before its first element is
    // examined.
    if (!vm || args.empty() || !args[0].isObject()) return kErrHandlerNotFound;
    ScriptValue answer;
    const bool handled = zvq_SendNested(*vm, *args[0].object(), method, args, &answer);
    // Looked at before `handled`, so that a method that ran and raised an error is not reported as
    // missing. The error itself is not cleared here.
    if (vm->failed()) return kErrBadParam;
    if (!handled) return kErrHandlerNotFound;
    // A method that answers nothing gives the caller kVoid. `result` may be null, and no failure
    // writes to it.
    if (result) *result = answer.isNone() ? kVoid : std::move(answer);
    return kOk;
  }
  ScriptValue GetGlobalValue(Symbol name) override {
    VmContext* vm = callingVm();
    return vm ? zvq_GetGlobal(*vm, name) : kVoid;
  }
  void SetGlobalValue(Symbol name, const ScriptValue& value) override {
    VmContext* vm = callingVm();
    // Names with a negative symbol number are ignored, and the caller is not told.
    if (!vm || symbolNumber(name) < 0) return;
    zvq_SetGlobal(*vm, name, value);
  }

  ZunResult GetActiveMovie(Ref<IZunVtMovie>& movie) override { return host_GetMovieObject(callingStage(), movie); }
  int32_t GetMovieCount() override {
    const PlayerRecord* player = callingPlayer();
    return player ? static_cast<int32_t>(player->contexts.size()) : 0;
  }
  ZunResult GetNthMovie(int32_t index, Ref<IZunVtMovie>& movie) override {
    // This also covers a missing player: the count is then 0, every index fails, and
    // callingPlayer() below is not dereferenced as null.
    if (index < 1 || index > GetMovieCount()) return kErrOutOfRange;
    // Index 1 is contexts[0].
    const MovieContext* context = callingPlayer()->contexts[index - 1].get();
    // An entry may be empty or have no movie, so an index within the count can still be out of
    // range.
    return context && context->movie ? host_GetMovieObject(context->movie->stage, movie) : kErrOutOfRange;
  }
  ZunResult ResolveFileName(std::string_view name, std::string& path) override {
    return host_ResolveFileName(name, path);
  }

  int32_t GetPlixClassCount() override { return static_cast<int32_t>(classTable().classes().size()); }
  ZunResult GetNthPlixClassSymbol(int32_t index, Symbol& symbol) override {
    // The index is passed on still counted from 1, unlike the one for movies.
    return index >= 1 && index <= GetPlixClassCount() ? reg_PlixClassKeyAt(classTable(), index, symbol)
                                                      : kErrOutOfRange;
  }
  ZunResult GetPlixClassName(Symbol symbol, std::string& name) override {
    return reg_GetPlixClassDisplayName(classTable(), symbol, name);
  }
};

}  // namespace

void* queryPlayerServices(const ZunID& id, Ref<IZunUnknown>& holder) { return queryAmong<PlayerServices>(id, holder); }

}  // namespace ruvi
