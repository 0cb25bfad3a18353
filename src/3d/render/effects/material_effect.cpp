/*
 * Holds an effect as a tree: the effect has profiles, a profile has techniques, a technique has
 * passes, and a pass has the GPU programs. Apply on a pass uploads the programs and builds their
 * program set when the layer lacks them, and otherwise just selects the set. The begin, render and
 * end calls of passes and techniques hand over to callbacks, where a concrete effect does its
 * work. Lists in the tree are sized first and filled by index afterwards.
 */
#include "3d/render/effects/material_effect.h"

#include <algorithm>

#include "3d/render/layer/render_layer_core.h"

namespace ruvi {
namespace {

// The upper limit for profile indices; the vector itself grows only as far as the highest place
// that was set.
constexpr uint32_t kProfilePlaces = 3;
constexpr uint32_t kOwnLayerProfile = 1;

template <class T>
QLXRESULT getAt(const std::vector<Ref<T>>& list, uint32_t index, Ref<T>* out) {
  if (!out) return qlx::kNullPointer;
  // Only the index is checked. A place that was sized but not filled answers success with an empty
  // reference, so callers test both the result and the pointer, as qlxOnePassALight does.
  if (index >= list.size()) return qlx::kOutOfRange;
  *out = list[index];
  return qlx::kOk;
}

template <class T>
QLXRESULT setAt(std::vector<Ref<T>>& list, uint32_t index, T* item) {
  // The list is never grown here, so the count has to be set before the items. Null is refused,
  // which means that a filled place can be replaced but not emptied.
  if (index >= list.size()) return qlx::kOutOfRange;
  if (!item) return qlx::kNullPointer;
  list[index] = Ref<T>(item);
  return qlx::kOk;
}

template <class T>
QLXRESULT countOf(const std::vector<Ref<T>>& list, uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = static_cast<uint32_t>(list.size());
  return qlx::kOk;
}

template <class T>
QLXRESULT sizeTo(std::vector<Ref<T>>& list, uint32_t n) {
  // Growing adds empty places after the present ones. Shrinking drops the references past the end:
  // going from 3 to 1 keeps only place 0.
  list.resize(n);
  return qlx::kOk;
}

// A pass or technique answers its callback only when it has one, and keeps the one it had when given none.
template <class T>
QLXRESULT callbackOf(T* held, T** out) {
  if (!out || !held) return qlx::kNullPointer;
  *out = held;
  return qlx::kOk;
}

template <class T>
QLXRESULT keepCallback(T*& held, T* given) {
  // Only the plain pointer is stored, without a reference, so the callback must outlive the pass
  // or technique that holds it.
  if (given) held = given;
  return qlx::kOk;
}

}  // namespace

CQLXMaterialPass::~CQLXMaterialPass() {
  // An id of 0 means that no set was ever generated. The deletion is not tied to one layer,
  // because a pass can have been applied on several.
  if (programSetId_ != 0) CQLXRenderLayer2::DeleteShaderProgramSetEverywhere(programSetId_);
}

bool CQLXMaterialPass::NeedsUpload(QLXRenderLayer2* layer) {
  // Apply tests for a null layer and an empty program list itself before asking here, so for it
  // the answer true means that there is something to upload.
  if (!layer || programs_.empty()) return true;
  for (const auto& program : programs_) {
    if (program->NeedsLoad(layer)) return true;
  }
  bool known = false;
  // Asked for each layer, so a pass that is ready on one is uploaded again on another that does
  // not know its set.
  if (qlxFailed(layer->IsShaderProgramSet(programSetId_, &known)) || !known) return true;
  return changed_;
}

QLXRESULT CQLXMaterialPass::Apply(QLXRenderLayer2* layer) {
  if (!layer) return qlx::kNullPointer;
  if (programs_.empty()) return qlx::kNotInitialised;
  if (!NeedsUpload(layer)) {
    changed_ = false;
    return layer->SetShaderProgramSet(programSetId_);
  }
  bool known = false;
  QLXRESULT result = layer->IsShaderProgramSet(programSetId_, &known);
  // An id is generated only once. If the layer does not know an id that the pass already has, as
  // after SetPrograms, the set is created again under that same id.
  if (!known && programSetId_ == 0) result = layer->GenerateShaderProgramSetId(&programSetId_);
  if (qlxFailed(result)) return result;
  // The programs are uploaded into the current context, so this must come before the loop.
  layer->MakeCurrent();
  QLXRESULT uploads = qlx::kOk;
  std::vector<uint32_t> ids;
  for (const auto& program : programs_) {
    // Results are combined instead of stopping at the first failure, so each program gets its
    // upload. The handle is read afterwards, from a program that has been through Apply on this
    // layer.
    uploads |= program->Apply(layer);
    ids.push_back(program->GetProgramHandle());
  }
  const QLXRESULT made = layer->CreateShaderProgramSet(programSetId_, ids.data(), static_cast<uint32_t>(ids.size()));
  // Returning here leaves changed_ as it was, so after SetPrograms a failed build is tried again
  // at the next Apply.
  if (qlxFailed(made) || qlxFailed(uploads)) return made | uploads;
  changed_ = false;
  return layer->SetShaderProgramSet(programSetId_);
}

QLXRESULT CQLXMaterialPass::Unbind(QLXRenderLayer2* layer) {
  if (!layer) return qlx::kNullPointer;
  return layer->SetShaderProgramSet(0);
}

QLXRESULT CQLXMaterialPass::SetPrograms(QLXShaderProgramData* const* programs, uint32_t count) {
  if (!programs || count == 0) return qlx::kNullPointer;
  // Nothing is uploaded yet, as no layer is given here. The set id is kept although its set is
  // deleted below, and changed_ makes the next Apply rebuild it.
  changed_ = true;
  programs_.clear();
  for (uint32_t i = 0; i < count; ++i) programs_.emplace_back(programs[i]);
  // The next Apply builds the program set again from the new programs.
  if (programSetId_ != 0) CQLXRenderLayer2::DeleteShaderProgramSetEverywhere(programSetId_);
  return qlx::kOk;
}

QLXRESULT CQLXMaterialPass::FindProgram(uint32_t stage, Ref<QLXShaderProgramData>* out) {
  if (!out) return qlx::kNullPointer;
  if (programs_.empty()) return qlx::kNotInitialised;
  for (const auto& program : programs_) {
    // If two programs have the same stage, the first one given to SetPrograms is returned. A stage
    // without a program has its own error, distinct from a pass that has no programs yet.
    if (program && program->GetStage() == stage) return *out = program, qlx::kOk;
  }
  return qlx::kNoSuchService;
}

QLXRESULT CQLXMaterialPass::GetCallback(QLXRenderPassCallback** out) { return callbackOf(callback_, out); }

QLXRESULT CQLXMaterialPass::SetCallback(QLXRenderPassCallback* callback) { return keepCallback(callback_, callback); }

QLXRESULT CQLXMaterialPass::BeginPass(const QLXPassContext& context) {
  // The pass binds no programs in these three calls; that is left to Apply. Without a callback
  // each of them succeeds and does nothing.
  return callback_ ? callback_->BeginPass(context) : qlx::kOk;
}

QLXRESULT CQLXMaterialPass::RenderPass(const QLXPassContext& context) {
  return callback_ ? callback_->RenderPass(context) : qlx::kOk;
}

QLXRESULT CQLXMaterialPass::EndPass(const QLXPassContext& context) {
  return callback_ ? callback_->EndPass(context) : qlx::kOk;
}

QLXRESULT CQLXMaterialTechnique::GetPassCount(uint32_t* out) { return countOf(passes_, out); }

QLXRESULT CQLXMaterialTechnique::SetPassCount(uint32_t n) { return sizeTo(passes_, n); }

QLXRESULT CQLXMaterialTechnique::GetPass(uint32_t index, Ref<QLXMaterialPass>* out) {
  return getAt(passes_, index, out);
}

QLXRESULT CQLXMaterialTechnique::SetPass(uint32_t index, QLXMaterialPass* pass) { return setAt(passes_, index, pass); }

QLXRESULT CQLXMaterialTechnique::GetCallback(QLXRenderTechniqueCallback** out) { return callbackOf(callback_, out); }

QLXRESULT CQLXMaterialTechnique::SetCallback(QLXRenderTechniqueCallback* callback) {
  return keepCallback(callback_, callback);
}

QLXRESULT CQLXMaterialTechnique::BeginTechnique(const QLXTechniqueContext& context) {
  return callback_ ? callback_->BeginTechnique(context) : qlx::kOk;
}

QLXRESULT CQLXMaterialTechnique::EndTechnique(const QLXTechniqueContext& context) {
  return callback_ ? callback_->EndTechnique(context) : qlx::kOk;
}

QLXRESULT CQLXMaterialEffectProfile::GetTechniqueCount(uint32_t* out) { return countOf(techniques_, out); }

QLXRESULT CQLXMaterialEffectProfile::SetTechniqueCount(uint32_t n) { return sizeTo(techniques_, n); }

QLXRESULT CQLXMaterialEffectProfile::GetTechnique(uint32_t index, Ref<QLXMaterialTechnique>* out) {
  return getAt(techniques_, index, out);
}

QLXRESULT CQLXMaterialEffectProfile::SetTechnique(uint32_t index, QLXMaterialTechnique* technique) {
  return setAt(techniques_, index, technique);
}

CQLXMaterialEffect::~CQLXMaterialEffect() = default;

QLXRESULT CQLXMaterialEffect::GetProfileForRenderLayer(QLXRenderLayer2* layer, Ref<QLXMaterialEffectProfile>* out) {
  if (!layer) return qlx::kNullPointer;
  // The layer is only checked for null, so each layer gets the profile in place 1. It must have
  // been set beforehand, as buildSinglePassProfiles does.
  return GetProfile(kOwnLayerProfile, out);
}

QLXRESULT CQLXMaterialEffect::GetProfile(uint32_t index, Ref<QLXMaterialEffectProfile>* out) {
  // A valid index can still lie past the vector's end. After buildSinglePassProfiles the vector
  // has two places, so index 2 passes this check and is refused by getAt with the same error.
  if (index >= kProfilePlaces) return qlx::kOutOfRange;
  return getAt(profiles_, index, out);
}

QLXRESULT CQLXMaterialEffect::SetProfile(uint32_t index, QLXMaterialEffectProfile* profile) {
  if (index >= kProfilePlaces) return qlx::kOutOfRange;
  // Setting place 2 of an empty effect makes three places, and places 0 and 1 stay empty.
  if (profiles_.size() <= index) profiles_.resize(index + 1);
  // The place is cleared before the null check, so passing null removes the profile even though
  // the call returns an error.
  profiles_[index] = nullptr;
  if (!profile) return qlx::kNullPointer;
  profiles_[index] = Ref<QLXMaterialEffectProfile>(profile);
  return qlx::kOk;
}

QLXRESULT CQLXMaterialEffect::GetFallbackShader(Ref<QLXShader>* out) {
  if (!out) return qlx::kNullPointer;
  *out = fallback_;
  return qlx::kOk;
}

QLXRESULT CQLXMaterialEffect::SetFallbackShader(QLXShader* shader) {
  // A null shader is ignored and the earlier fallback stays. Until one is set, GetFallbackShader
  // succeeds with an empty reference.
  if (shader) fallback_ = Ref<QLXShader>(shader);
  return qlx::kOk;
}

QLXRESULT CQLXMaterialEffect::GetProperty(std::string_view name, int32_t* type, const void** data) {
  return properties_.Get(name, type, data);
}

QLXRESULT CQLXMaterialEffect::SetProperty(std::string_view name, uint32_t key, int32_t type, const void* data) {
  return properties_.Set(name, key, type, data);
}

QLXRESULT CQLXMaterialEffect::GetPropertyNames(std::string* names, uint32_t* count) {
  if (!count) return qlx::kNullPointer;
  const std::vector<std::string>& held = properties_.Names();
  // On entry the count is the room in the caller's array, and on return it is the number of names
  // copied. Room for 2 with 5 names held copies 2 and answers 2. With no room, or no names held,
  // the array may be null.
  const auto n = std::min<size_t>(*count, held.size());
  if (n > 0 && !names) return qlx::kNullPointer;
  std::copy_n(held.begin(), n, names);
  *count = static_cast<uint32_t>(n);
  return qlx::kOk;
}

float CQLXMaterialEffect::floatProperty(std::string_view name, float fallback) {
  return properties_.FloatValue(name, fallback);
}

bool CQLXMaterialEffect::hasProperty(std::string_view name) {
  // Passes no place for the type or the value, as only the success of the lookup matters.
  return qlxSucceeded(GetProperty(name, nullptr, nullptr));
}

QLXRESULT CQLXMaterialEffect::buildSinglePassProfiles(QLXShaderProgramData* vertex, QLXShaderProgramData* pixel,
                                                      QLXRenderTechniqueCallback* techniqueCallback,
                                                      QLXRenderPassCallback* passCallback) {
  if (!vertex || !pixel) return qlx::kNullPointer;
  Ref<QLXMaterialEffectProfile> built[2];
  // Makes two separate trees that share the programs and callbacks. Each has its own pass, so each
  // gets its own program set id and upload state.
  for (auto& profile : built) {
    const auto pass = makeRef<CQLXMaterialPass>();
    QLXShaderProgramData* const programs[] = {vertex, pixel};
    if (const QLXRESULT result = pass->SetPrograms(programs, 2); qlxFailed(result)) return result;
    pass->SetCallback(passCallback);
    const auto technique = makeRef<CQLXMaterialTechnique>();
    // The counts here and on the profile must come first, because setting an item outside the
    // present size is refused.
    technique->SetPassCount(1);
    technique->SetPass(0, pass.get());
    technique->SetCallback(techniqueCallback);
    const auto made = makeRef<CQLXMaterialEffectProfile>();
    made->SetTechniqueCount(1);
    made->SetTechnique(0, technique.get());
    profile = Ref<QLXMaterialEffectProfile>(made.get());
  }
  // The profiles are installed only after both are complete, so an error in the loop leaves the
  // effect's earlier profiles in place.
  SetProfile(0, built[0].get());
  SetProfile(1, built[1].get());
  return qlx::kOk;
}

}  // namespace ruvi
