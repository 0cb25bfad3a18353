/*
 * Builds and keeps GPU programs as data and loads one of them into a render layer on request.
 * qlxBuildProgramData parses a constant blob into a table, wraps the compiled bytes and the source
 * text in a record each and groups both in one program data object. Apply then asks the layer
 * which held profile it can run and creates that program under a handle, which is kept until
 * ReleaseProgram gives it up. AddProgram sets a dirty flag and an attempt to create the program
 * clears it, so Apply does nothing while the layer still knows the handle and no program was
 * added.
 */
#include "3d/render/programs/gpu_program.h"

#include <algorithm>
#include <cstring>

#include "3d/render/layer/id_manager.h"
#include "3d/render/layer/render_layer_core.h"
#include "platform/base/byte_reader.h"

namespace ruvi {
namespace {

// The two tags are the same four letters in opposite byte order; a blob may start with either, and
// its integers are read as little-endian in both cases.
constexpr uint8_t kConstantTag[] = {'B', 'A', 'T', 'C'};
constexpr uint8_t kConstantTagAlt[] = {'C', 'T', 'A', 'B'};

// One record of a constant blob, all integers little-endian and unpadded.
QLXRESULT readConstant(ByteReader& in, size_t blobLength, SGPUProgConstInfo& out) {
  out.describeOnly = in.u8() != 0;
  const uint32_t nameLength = in.u32();
  if (!in.ok()) return qlx::kBadFileData;
  // Lengths come from the blob itself, so they are held against its size before any bytes are
  // taken. A name must be strictly shorter than the blob, which also has to hold the tag and the
  // other fields.
  if (nameLength >= blobLength) return qlx::kBadFileData;
  if (nameLength == 0) return qlx::kNullPointer;
  const ByteSpan name = in.bytes(nameLength);
  if (!in.ok()) return qlx::kBadFileData;
  // The name's last byte is its terminator.
  out.name.assign(reinterpret_cast<const char*>(name.data()), nameLength - 1);
  // Cuts the name at its first zero byte. A length of 6 over "abc" and three zeros gives five
  // characters above and three here. A length of 1 gives an empty name, which SetConstant refuses,
  // so the whole load fails.
  out.name.resize(std::strlen(out.name.c_str()));
  out.registerSet = in.u8();
  out.registerIndex = in.u32();
  out.registerCount = in.u32();
  out.constantClass = in.u8();
  out.type = in.u8();
  out.rows = in.u32();
  out.columns = in.u32();
  out.elements = in.u32();
  out.structMembers = in.u32();
  const uint32_t valueLength = in.u32();
  if (!in.ok() || valueLength > blobLength) return qlx::kBadFileData;
  const ByteSpan value = in.bytes(valueLength);
  if (!in.ok()) return qlx::kBadFileData;
  out.defaultValue.assign(value.begin(), value.end());
  return qlx::kOk;
}

// The count n is in elements but memcpy takes bytes, which agrees only for a one-byte T, as both
// callers have. A short buffer is no error: with 10 bytes held and *length 4, four are copied and
// *length stays 4, so the full size has to be asked for first.
template <class T>
QLXRESULT copyBytes(const std::vector<T>& held, uint8_t* buffer, uint32_t* length) {
  if (!length) return qlx::kNullPointer;
  if (!buffer) {
    *length = static_cast<uint32_t>(held.size());
    return qlx::kOk;
  }
  const auto n = std::min<size_t>(*length, held.size());
  if (n > 0) std::memcpy(buffer, held.data(), n);
  return qlx::kOk;
}

}  // namespace

// The gap at 6 and 7 is refused, and so is 0, the profile of a record that was never filled;
// AddProgram relies on that to turn such a record away.
bool qlxValidProfile(uint32_t profile) { return (profile >= 1 && profile <= 5) || (profile >= 8 && profile <= 12); }

uint32_t qlxStageOfProfile(uint32_t profile) {
  if (profile >= 1 && profile <= 5) return kQlxVertexStage;
  if (profile >= 8 && profile <= 12) return kQlxPixelStage;
  return kQlxNoStage;
}

QLXRESULT CQLXDXGPUProgConstInfoTable::GetConstantByName(const char* name, SGPUProgConstInfo* out) {
  uint32_t index = 0;
  if (const QLXRESULT result = GetConstantIndex(name, &index); qlxFailed(result)) return result;
  return GetConstant(index, out);
}

QLXRESULT CQLXDXGPUProgConstInfoTable::GetConstantIndex(const char* name, uint32_t* index) {
  if (!name || !index) return qlx::kNullPointer;
  const auto found = indexes_.find(name);
  if (found == indexes_.end()) return qlx::kNotFound;
  *index = found->second;
  return qlx::kOk;
}

QLXRESULT CQLXDXGPUProgConstInfoTable::GetConstant(uint32_t index, SGPUProgConstInfo* out) {
  // The record is read before it is written, so the caller must initialize it and leave
  // describeOnly clear.
  if (index >= constants_.size() || !out || out->describeOnly) return qlx::kOutOfRange;
  *out = constants_[index];
  return qlx::kOk;
}

// Keeps indexes_ in step with constants_: a name maps to its position, and since no constant is
// removed, an index once handed out stays right. A record with describeOnly set only reserves a
// new name with default fields, and leaves a constant that is already there as it was.
QLXRESULT CQLXDXGPUProgConstInfoTable::SetConstant(const char* name, const SGPUProgConstInfo* record) {
  if (!name || !record || record->name.empty() || record->name != name) return qlx::kNullPointer;
  uint32_t index = static_cast<uint32_t>(constants_.size());
  if (const auto found = indexes_.find(name); found != indexes_.end()) index = found->second;
  if (index == constants_.size()) {
    constants_.emplace_back();
    constants_.back().name = name;
    indexes_[name] = index;
  }
  if (!record->describeOnly) {
    constants_[index] = *record;
    constants_[index].describeOnly = false;
  }
  return qlx::kOk;
}

// Records go in one by one, so those read before a bad one stay in the table when the load fails.
// A name that occurs twice keeps its first index and takes the later fields.
QLXRESULT CQLXDXGPUProgConstInfoTable::LoadConstants(std::span<const uint8_t> blob) {
  if (blob.size() < 4) return qlx::kOutOfRange;
  if (!std::equal(blob.begin(), blob.begin() + 4, kConstantTag) &&
      !std::equal(blob.begin(), blob.begin() + 4, kConstantTagAlt)) {
    return qlx::kOutOfRange;
  }
  ByteReader in(ByteSpan(blob.data(), blob.size()), ByteOrder::Little);
  in.skip(4);
  while (!in.atEnd()) {
    SGPUProgConstInfo record;
    if (const QLXRESULT result = readConstant(in, blob.size(), record); qlxFailed(result)) return result;
    if (const QLXRESULT result = SetConstant(record.name.c_str(), &record); qlxFailed(result)) return result;
  }
  return qlx::kOk;
}

QLXRESULT CQLXGPUProgramSourceInfo::SetSource(uint32_t profile, std::span<const uint8_t> text,
                                              const std::string* entryPoint, uint32_t sourceFlag) {
  if (!text.data() || !entryPoint) return qlx::kNullPointer;
  // The old text is dropped before the profile is checked, so an invalid profile leaves the record
  // without source, while null arguments leave it untouched.
  source_.clear();
  if (!qlxValidProfile(profile)) return qlx::kOutOfRange;
  source_.assign(text.begin(), text.end());
  profile_ = profile;
  if (sourceFlag != 0) sourceFlag_ = true;
  entryPoint_ = *entryPoint;
  return qlx::kOk;
}

QLXRESULT CQLXGPUProgramSourceInfo::GetSource(uint8_t* buffer, uint32_t* length, std::string* entryPoint) {
  if (const QLXRESULT result = copyBytes(source_, buffer, length); qlxFailed(result)) return result;
  // The entry point comes only with the copy, not with the call that asks for the length.
  if (buffer && entryPoint) *entryPoint = entryPoint_;
  return qlx::kOk;
}

QLXRESULT CQLXGPUProgramSourceInfo::SetCompiled(uint32_t profile, std::span<const uint8_t> program,
                                                QLXDXGPUProgConstInfoTable* constants) {
  if (!program.data()) return qlx::kNullPointer;
  compiled_.clear();
  if (!qlxValidProfile(profile)) return qlx::kOutOfRange;
  if (!constants) return qlx::kNullPointer;
  compiled_.assign(program.begin(), program.end());
  profile_ = profile;
  // The table is shared by reference, not copied, so later changes to it show through this record.
  // Source text set earlier also stays, under the profile given here.
  constants_ = Ref<QLXDXGPUProgConstInfoTable>(constants);
  return qlx::kOk;
}

QLXRESULT CQLXGPUProgramSourceInfo::GetCompiled(uint8_t* buffer, uint32_t* length,
                                                Ref<QLXDXGPUProgConstInfoTable>* constants) {
  if (constants) *constants = constants_;
  return copyBytes(compiled_, buffer, length);
}

// The handle is an id from a shared manager and would stay taken if it were not given back here.
CQLXShaderProgramData::~CQLXShaderProgramData() { ReleaseProgram(); }

QLXRESULT CQLXShaderProgramData::GetProgramByProfile(uint32_t profile, Ref<QLXGPUProgramSourceInfo>* out) {
  if (!qlxValidProfile(profile) || !out) return qlx::kNullPointer;
  for (const auto& program : programs_) {
    if (program->GetProfile() == profile) return *out = program, qlx::kOk;
  }
  return qlx::kNoSuchService;
}

QLXRESULT CQLXShaderProgramData::GetProgramByIndex(uint32_t index, Ref<QLXGPUProgramSourceInfo>* out) {
  if (!out || index >= programs_.size()) return qlx::kOutOfRange;
  *out = programs_[index];
  return qlx::kOk;
}

// A list with room for one of two programs gets the first profile, and *count becomes 1.
QLXRESULT CQLXShaderProgramData::GetProfiles(uint32_t* profiles, uint32_t* count) {
  if (!count) return qlx::kNullPointer;
  if (!profiles) {
    *count = GetProgramCount();
    return qlx::kOk;
  }
  *count = std::min(*count, GetProgramCount());
  for (uint32_t i = 0; i < *count; ++i) profiles[i] = programs_[i]->GetProfile();
  return qlx::kOk;
}

QLXRESULT CQLXShaderProgramData::AddProgram(QLXGPUProgramSourceInfo* program) {
  if (!program) return qlx::kNullPointer;
  const uint32_t profile = program->GetProfile();
  if (!qlxValidProfile(profile)) return qlx::kOutOfRange;
  // The first program fixes the stage: after profile 2, profile 4 is accepted and 9 is refused.
  // This holds even when a single program is held, so an object cannot change its stage.
  if (!programs_.empty() && qlxStageOfProfile(profile) != GetStage()) return qlx::kOutOfRange;
  const auto same = std::find_if(programs_.begin(), programs_.end(),
                                 [profile](const auto& held) { return held->GetProfile() == profile; });
  // Replacing in place keeps the indexes of the other programs.
  if (same != programs_.end()) {
    *same = Ref<QLXGPUProgramSourceInfo>(program);
  } else {
    programs_.emplace_back(program);
  }
  dirty_ = true;
  return qlx::kOk;
}

bool CQLXShaderProgramData::NeedsLoad(QLXRenderLayer2* layer) {
  if (!layer) return true;
  bool live = false;
  // The layer is asked before the flag, because a handle that is clean here may be unknown to this
  // layer or deleted from it.
  if (qlxFailed(layer->IsShaderProgram(handle_, &live)) || !live) return true;
  return dirty_;
}

QLXRESULT CQLXShaderProgramData::ReleaseProgram() {
  if (handle_ == 0) return qlx::kOk;
  bool held = false;
  // The handle may be in use on several layers, so all live ones are asked before deciding who
  // returns the id; returning it here as well as in a layer would release it twice.
  for (CQLXRenderLayer2* layer : CQLXRenderLayer2::liveLayers()) {
    bool live = false;
    if (qlxSucceeded(layer->IsShaderProgram(handle_, &live)) && live) held = true;
  }
  // A layer that holds the program gives its id back when it deletes it.
  if (held) {
    CQLXRenderLayer2::DeleteShaderProgramEverywhere(handle_);
  } else {
    CQLXRLObjectIdManager::programIds().ReleaseId(handle_);
  }
  handle_ = 0;
  return qlx::kOk;
}

QLXRESULT CQLXShaderProgramData::Apply(QLXRenderLayer2* layer) {
  if (!layer) return qlx::kNullPointer;
  if (programs_.empty()) {
    ReleaseProgram();
    return qlx::kOk;
  }
  if (!NeedsLoad(layer)) return qlx::kOk;
  bool live = false;
  QLXRESULT handleResult = layer->IsShaderProgram(handle_, &live);
  // An id is generated only once. A handle that this layer does not know is used again, so the
  // same number serves on other layers too.
  if (!live && handle_ == 0) handleResult = layer->GenerateShaderProgramId(&handle_);
  std::vector<uint32_t> profiles(programs_.size());
  uint32_t count = GetProgramCount();
  const QLXRESULT collected = GetProfiles(profiles.data(), &count);
  // The codes are joined with a bitwise or, so that a failure of either shows in the value
  // returned.
  if (qlxFailed(handleResult) || qlxFailed(collected)) return handleResult | collected;
  uint32_t chosen = 0;
  // There is one slot for the choice, so the count goes in as 1. If it comes back as 0, nothing is
  // loaded and dirty_ stays set, so the next Apply asks again.
  uint32_t accepted = 1;
  QLXRESULT choice = qlx::kOk;
  switch (GetStage()) {
    case kQlxVertexStage: choice = layer->GetSupportedVertexProfiles(profiles.data(), count, &chosen, &accepted); break;
    case kQlxPixelStage:
      choice = layer->GetSupportedFragmentProfiles(profiles.data(), count, &chosen, &accepted);
      break;
    default: return qlx::kOutOfRange;
  }
  if (qlxFailed(choice) || accepted == 0) return choice;
  Ref<QLXGPUProgramSourceInfo> program;
  if (qlxFailed(GetProgramByProfile(chosen, &program))) return qlx::kOk;
  const QLXRESULT created = layer->CreateShaderProgram(handle_, program.get());
  // Cleared even when the creation failed; NeedsLoad still answers true then if the layer does not
  // know the handle.
  dirty_ = false;
  return created;
}

uint32_t CQLXShaderProgramData::GetStage() {
  return programs_.empty() ? kQlxNoStage : qlxStageOfProfile(programs_.front()->GetProfile());
}

QLXRESULT qlxBuildProgramData(uint32_t compiledProfile, std::span<const uint8_t> compiled,
                              std::span<const uint8_t> constants, uint32_t sourceProfile, std::string_view text,
                              Ref<QLXShaderProgramData>* out) {
  if (!out) return qlx::kNullPointer;
  *out = nullptr;
  // The steps run from the table outward, as SetCompiled needs a table and AddProgram needs
  // records with a valid profile. *out stays null unless all of them succeed, and both profiles
  // must be of one stage.
  const auto table = makeRef<CQLXDXGPUProgConstInfoTable>();
  if (const QLXRESULT result = table->LoadConstants(constants); qlxFailed(result)) return result;
  const auto binary = makeRef<CQLXGPUProgramSourceInfo>();
  if (const QLXRESULT result = binary->SetCompiled(compiledProfile, compiled, table.get()); qlxFailed(result)) {
    return result;
  }
  const auto source = makeRef<CQLXGPUProgramSourceInfo>();
  const std::string entry = "main";
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (const QLXRESULT result = source->SetSource(sourceProfile, bytes, &entry, 0); qlxFailed(result)) return result;
  const auto data = makeRef<CQLXShaderProgramData>();
  const QLXRESULT added = data->AddProgram(binary.get()) | data->AddProgram(source.get());
  if (qlxFailed(added)) return added;
  *out = Ref<QLXShaderProgramData>(data.get());
  return qlx::kOk;
}

}  // namespace ruvi
