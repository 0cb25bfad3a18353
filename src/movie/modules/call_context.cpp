/*
 * Finds on whose behalf a call is running by walking the chain of entry scope frames from the
 * innermost outward. One walk gathers a context and lets the nearest stage and script machine win;
 * the other stops at the first frame that leads to an engine.
 */
#include "movie/modules/call_context.h"

#include "platform/engine/engine_record.h"
#include "stage/stage_context.h"

namespace ruvi {
namespace {

EngineData* engineDataOf(const ContextFrame& frame) {
  if (const auto* data = std::get_if<EngineData*>(&frame.object)) return *data;
  const auto* stage = std::get_if<StageContext*>(&frame.object);
  return stage && *stage && (*stage)->player ? (*stage)->player->engineData : nullptr;
}

}  // namespace

CallContext reg_GetCallContext() {
  CallContext call;
  for (const ContextFrame* frame = EntryScope::innermost(); frame; frame = frame->previous) {
    if (EngineData* data = engineDataOf(*frame)) {
      // The walk ends at the first frame of a different engine, before taking anything from it. An
      // outer engine's stage therefore cannot fill a gap that the inner frames left null.
      if (call.engineData && call.engineData != data) break;
      call.engineData = data;
    }
    if (const auto* stage = std::get_if<StageContext*>(&frame->object); stage && !call.stage) call.stage = *stage;
    if (const auto* vm = std::get_if<VmContext*>(&frame->object); vm && !call.vm) call.vm = *vm;
  }
  call.player = call.stage ? call.stage->player : call.engineData ? call.engineData->player : nullptr;
  call.movie = call.stage ? call.stage->movie : nullptr;
  call.scriptEnv = call.movie ? call.movie->scriptEnv : nullptr;
  return call;
}

EngineRecord* reg_GetCallEngine() {
  for (const ContextFrame* frame = EntryScope::innermost(); frame; frame = frame->previous) {
    if (const auto* engine = std::get_if<EngineRecord*>(&frame->object)) return *engine;
    if (const EngineData* data = engineDataOf(*frame)) return data->engine;
  }
  return nullptr;
}

}  // namespace ruvi
