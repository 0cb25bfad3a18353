// The render layer's GPU programs. None is ever recorded, so no program set is made and none becomes current.
#include <algorithm>
#include <functional>

#include "3d/render/layer/render_layer_core.h"
#include "3d/render/layer/status_check.h"

namespace ruvi {
namespace {

// Hands out ids for GPU programs and program sets, keeps the records filed under them, and answers
// lookups, binding and profile queries. The id managers are reached through static calls while the
// tables belong to one layer, so an id can exist with no record behind it in this layer.
// Generating takes an id, creating files a record under it, and deleting drops the record and then
// gives the id back. Selecting a set looks up its record, passes the set to the bind method and
// notes the id as current only if that succeeds.
constexpr uint32_t kVertexProfile = 5;
constexpr uint32_t kFragmentProfile = 12;

// The record is held until its id is given back, so that its destructor runs last.
template <class Record>
QLXRESULT deleteRecord(RLObjectTable<Record>& table, CQLXRLObjectIdManager& ids, uint32_t id) {
  Ref<Record> record;
  // An id with no record in this table gets the lookup's own error and is not released, so an id
  // that was generated but not used stays taken.
  if (const QLXRESULT missing = table.find(id, &record); qlxFailed(missing)) return missing;
  table.remove(id);
  // The id goes back after the table entry is gone, so that it cannot be handed out again while
  // the old record is still filed under it.
  return ids.ReleaseId(id);
}

}  // namespace

// Returns the position of the set in this program's list and appends it only if it is new. With
// {4, 9}, adding 9 returns 1, and adding 7 appends it and returns 2.
uint32_t IRLShaderProgramObject::AddProgramSet(uint32_t id) {
  const auto found = std::find(programSetIds.begin(), programSetIds.end(), id);
  if (found != programSetIds.end()) return static_cast<uint32_t>(found - programSetIds.begin());
  programSetIds.push_back(id);
  return static_cast<uint32_t>(programSetIds.size() - 1);
}

QLXRESULT CQLXRenderLayer2::GenerateShaderProgramId(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  return CQLXRLObjectIdManager::programIds().GetId(out);
}

QLXRESULT CQLXRenderLayer2::GenerateShaderProgramSetId(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  QLX_NEEDS_STATUS
  return CQLXRLObjectIdManager::programSetIds().GetId(out);
}

QLXRESULT CQLXRenderLayer2::CreateShaderProgram(uint32_t id, QLXGPUProgramSourceInfo* program) {
  if (!program) return qlx::kNullPointer;
  return programs_.insert(id, makeRef<IRLShaderProgramObject>());
}

QLXRESULT CQLXRenderLayer2::CreateShaderProgramSet(uint32_t id, const uint32_t* programIds, uint32_t count) {
  if (!programIds || count == 0) return qlx::kNullPointer;
  for (uint32_t i = 0; i < count; ++i) {
    Ref<IRLShaderProgramObject> record = programs_.find(programIds[i]);
    // A record that holds no program is refused like an absent one; `CreateShaderProgram` files
    // its records without setting one.
    if (!record || !record->program) return qlx::kNullPointer;
    record->AddProgramSet(id);
  }
  return programSets_.insert(id, makeRef<IRLShaderProgramSetObject>());
}

QLXRESULT CQLXRenderLayer2::IsShaderProgram(uint32_t id, bool* out) {
  if (!out) return qlx::kNullPointer;
  *out = programs_.contains(id);
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::IsShaderProgramSet(uint32_t id, bool* out) {
  if (!out) return qlx::kNullPointer;
  *out = programSets_.contains(id);
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::SetShaderProgramSet(uint32_t id) {
  // Id 0 succeeds without binding anything and leaves the current set and its id as they were.
  if (id == 0) return qlx::kOk;
  Ref<IRLShaderProgramSetObject> record = programSets_.find(id);
  if (!record) return qlx::kOutOfRange;
  const QLXRESULT bound = BindShaderProgramSet(record->programSet);
  // A refused bind keeps the earlier id, which `GetShaderProgramSet` goes on reporting.
  if (qlxSucceeded(bound)) currentProgramSetId_ = id;
  return bound;
}

QLXRESULT CQLXRenderLayer2::GetShaderProgramSet(uint32_t* out) {
  if (out) *out = currentProgramSetId_;
  return qlx::kOk;
}

QLXRESULT CQLXRenderLayer2::DeleteShaderProgram(uint32_t id) {
  if (id == 0) return qlx::kOutOfRange;
  QLX_NEEDS_STATUS
  return deleteRecord(programs_, CQLXRLObjectIdManager::programIds(), id);
}

QLXRESULT CQLXRenderLayer2::DeleteShaderProgramSet(uint32_t id) {
  if (id == 0) return qlx::kOutOfRange;
  QLX_NEEDS_STATUS
  return deleteRecord(programSets_, CQLXRLObjectIdManager::programSetIds(), id);
}

QLXRESULT CQLXRenderLayer2::SetShaderProgramConstant(uint32_t setId, uint32_t, const char*, uint32_t, uint32_t,
                                                     const void*) {
  // The id decides which refusal is given: a recorded set answers not supported, an unknown one
  // out of range. The other arguments are not read.
  return programSets_.contains(setId) ? qlx::kNotSupported : qlx::kOutOfRange;
}

// Copies to `outList` the requested profiles that equal `accepted` and passes over the others
// without an error. For accepted 5, available, with profiles {5, 3, 5} and an incoming count of 4,
// the list becomes {5, 5}, the count 2 and the result ok.
QLXRESULT CQLXRenderLayer2::Profiles(uint32_t accepted, bool available, const uint32_t* profiles, uint32_t count,
                                     uint32_t* outList, uint32_t* inOutCount) {
  if (!profiles || !outList || !inOutCount) return qlx::kNullPointer;
  // Read before the count is zeroed, because the same variable then counts the entries written.
  const bool allowed = *inOutCount != 0;
  *inOutCount = 0;
  QLXRESULT result = qlx::kOk;
  for (uint32_t i = 0; i < count; ++i) {
    if (profiles[i] != accepted) continue;
    if (allowed && available) {
      outList[(*inOutCount)++] = accepted;
    } else {
      // A match that cannot be listed, because the incoming count was 0 or programs are
      // unavailable, turns the whole answer into out of range.
      result = qlx::kOutOfRange;
    }
  }
  std::sort(outList, outList + *inOutCount, std::greater<>());
  return result;
}

QLXRESULT CQLXRenderLayer2::GetSupportedVertexProfiles(const uint32_t* profiles, uint32_t count, uint32_t* outList,
                                                       uint32_t* inOutCount) {
  return Profiles(kVertexProfile, cache_.vertexPrograms, profiles, count, outList, inOutCount);
}

QLXRESULT CQLXRenderLayer2::GetSupportedFragmentProfiles(const uint32_t* profiles, uint32_t count, uint32_t* outList,
                                                         uint32_t* inOutCount) {
  return Profiles(kFragmentProfile, cache_.fragmentPrograms, profiles, count, outList, inOutCount);
}

QLXRESULT CQLXRenderLayer2::BindShaderProgramSet(QLXShaderProgramSet* set) {
  // No set, or the one already current, needs no work and counts as success.
  if (!set || set == currentProgramSet_) return qlx::kOk;
  return qlx::kNotSupported;
}

int CQLXRenderLayer2::IsOwnProgramSet(QLXShaderProgramSet*) { return 0; }

}  // namespace ruvi
