// Calls between the player and its modules. A call out says on whose behalf it is made, so that whatever the module
// calls back can find its movie.
#pragma once

#include "movie/records/entry_scope.h"

namespace ruvi {

// What cannot be told is null.
struct CallContext {
  StageContext* stage = nullptr;
  MovieRecord* movie = nullptr;
  MovieScriptEnv* scriptEnv = nullptr;
  VmContext* vm = nullptr;
  PlayerRecord* player = nullptr;
  EngineData* engineData = nullptr;
};

CallContext reg_GetCallContext();
EngineRecord* reg_GetCallEngine();

// Runs `work` under the engine lock, on behalf of the stage when there is one.
template <class Work>
auto inStageContext(StageContext* stage, Work work) {
  const EngineLock lock;
  if (!stage) return work();
  const EntryScope scope(*stage);
  return work();
}

// Calls an operation of an asset or an actor: `reg_CallOut(stage, asset, &IZunMmXAsset::FreeMedia)`. The object is
// held meanwhile, since a script that it runs may erase its member or empty its channel.
template <class Interface, class Operation, class... Args>
ZunResult reg_CallOut(StageContext* stage, Ref<Interface> object, Operation operation, Args&&... args) {
  if (!object) return kErrNoSuchClass;
  return inStageContext(stage, [&] { return (object.get()->*operation)(std::forward<Args>(args)...); });
}

template <class Interface>
void reg_ReleaseMediaInterface(StageContext* stage, Ref<Interface>& object) {
  inStageContext(stage, [&] { object = nullptr; });
}

}  // namespace ruvi
