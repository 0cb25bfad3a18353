// GPU programs as data. A program record holds, for one profile, either the program's source text with its entry
// point or a compiled program with its table of constants. Program data groups the programs of one stage (vertex
// or pixel) and hands a render layer the one whose profile it can run. This player's layer runs none, so program
// data is built and kept but never loaded; it behaves all the same, for a layer that could.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "3d/base/render_layer.h"
#include "3d/base/result.h"
#include "3d/base/unknown.h"
#include "3d/scene/palette/marker.h"

namespace ruvi {

// Profiles 1 to 5 are vertex programs, 8 to 12 pixel programs; 5 and 12 are source texts.
namespace gpuprofile {
inline constexpr uint32_t kCompiledVertex = 2;
inline constexpr uint32_t kCompiledVertexAlt = 4;
inline constexpr uint32_t kVertexSource = 5;
inline constexpr uint32_t kCompiledPixel = 9;
inline constexpr uint32_t kCompiledPixelAlt = 11;
inline constexpr uint32_t kPixelSource = 12;
}  // namespace gpuprofile

// The stages of profiles.
inline constexpr uint32_t kQlxVertexStage = 0;
inline constexpr uint32_t kQlxPixelStage = 1;
inline constexpr uint32_t kQlxNoStage = 3;

bool qlxValidProfile(uint32_t profile);
uint32_t qlxStageOfProfile(uint32_t profile);

// One constant of a compiled program. Apart from the name, its fields are the terms of the compiled program's own
// constant description, which the engine keeps and returns without reading them.
struct SGPUProgConstInfo {
  bool describeOnly = false;  // asks for no copy of the fields when set
  std::string name;
  uint8_t registerSet = 0;
  uint32_t registerIndex = 0;
  uint32_t registerCount = 0;
  uint8_t constantClass = 0;
  uint8_t type = 0;
  uint32_t rows = 0;
  uint32_t columns = 0;
  uint32_t elements = 0;
  uint32_t structMembers = 0;
  std::vector<uint8_t> defaultValue;
};

class QLXDXGPUProgConstInfoTable : public virtual QLXUnknown {
 public:
  virtual uint32_t GetConstantCount() = 0;
  virtual QLXRESULT GetConstantByName(const char* name, SGPUProgConstInfo* out) = 0;
  // kNotFound for an unknown name.
  virtual QLXRESULT GetConstantIndex(const char* name, uint32_t* index) = 0;
  virtual QLXRESULT GetConstant(uint32_t index, SGPUProgConstInfo* out) = 0;
  // Adds the constant or replaces the one of its name; the record must carry that name.
  virtual QLXRESULT SetConstant(const char* name, const SGPUProgConstInfo* record) = 0;
  // Reads a constant blob: the tag "BATC" (or "CTAB") and records up to its end.
  virtual QLXRESULT LoadConstants(std::span<const uint8_t> blob) = 0;
};

class CQLXDXGPUProgConstInfoTable final : public QLXDXGPUProgConstInfoTable {
 public:
  uint32_t GetConstantCount() override { return static_cast<uint32_t>(constants_.size()); }
  QLXRESULT GetConstantByName(const char* name, SGPUProgConstInfo* out) override;
  QLXRESULT GetConstantIndex(const char* name, uint32_t* index) override;
  QLXRESULT GetConstant(uint32_t index, SGPUProgConstInfo* out) override;
  QLXRESULT SetConstant(const char* name, const SGPUProgConstInfo* record) override;
  QLXRESULT LoadConstants(std::span<const uint8_t> blob) override;

 private:
  std::vector<SGPUProgConstInfo> constants_;
  std::unordered_map<std::string, uint32_t> indexes_;
};

class QLXGPUProgramSourceInfo : public virtual QLXUnknown {
 public:
  virtual QLXRESULT SetSource(uint32_t profile, std::span<const uint8_t> text, const std::string* entryPoint,
                              uint32_t sourceFlag) = 0;
  // With no buffer, *length becomes the text's length; else min(*length, the length) bytes are copied.
  virtual QLXRESULT GetSource(uint8_t* buffer, uint32_t* length, std::string* entryPoint) = 0;
  // The table is required.
  virtual QLXRESULT SetCompiled(uint32_t profile, std::span<const uint8_t> program,
                                QLXDXGPUProgConstInfoTable* constants) = 0;
  virtual QLXRESULT GetCompiled(uint8_t* buffer, uint32_t* length, Ref<QLXDXGPUProgConstInfoTable>* constants) = 0;
  virtual bool IsSourceFlagClear() = 0;
  virtual bool IsSourceFlagSet() = 0;
  virtual bool HasCompiled() = 0;
  virtual uint32_t GetProfile() = 0;
};

class CQLXGPUProgramSourceInfo final : public QLXGPUProgramSourceInfo {
 public:
  QLXRESULT SetSource(uint32_t profile, std::span<const uint8_t> text, const std::string* entryPoint,
                      uint32_t sourceFlag) override;
  QLXRESULT GetSource(uint8_t* buffer, uint32_t* length, std::string* entryPoint) override;
  QLXRESULT SetCompiled(uint32_t profile, std::span<const uint8_t> program,
                        QLXDXGPUProgConstInfoTable* constants) override;
  QLXRESULT GetCompiled(uint8_t* buffer, uint32_t* length, Ref<QLXDXGPUProgConstInfoTable>* constants) override;
  bool IsSourceFlagClear() override { return !sourceFlag_; }
  bool IsSourceFlagSet() override { return sourceFlag_; }
  bool HasCompiled() override { return !compiled_.empty(); }
  uint32_t GetProfile() override { return profile_; }

 private:
  bool sourceFlag_ = false;
  std::vector<uint8_t> source_;
  std::string entryPoint_;
  std::vector<uint8_t> compiled_;
  uint32_t profile_ = 0;
  Ref<QLXDXGPUProgConstInfoTable> constants_;
};

class QLXShaderProgramData : public virtual QLXMarker {
 public:
  // kNoSuchService when the object has no program of that profile.
  virtual QLXRESULT GetProgramByProfile(uint32_t profile, Ref<QLXGPUProgramSourceInfo>* out) = 0;
  virtual QLXRESULT GetProgramByIndex(uint32_t index, Ref<QLXGPUProgramSourceInfo>* out) = 0;
  // With no list, *count becomes the number of programs; else the first *count profiles are written.
  virtual QLXRESULT GetProfiles(uint32_t* profiles, uint32_t* count) = 0;
  // One program a profile, all of one stage; a program of a held profile takes its place.
  virtual QLXRESULT AddProgram(QLXGPUProgramSourceInfo* program) = 0;
  virtual bool NeedsLoad(QLXRenderLayer2* layer) = 0;
  virtual QLXRESULT ReleaseProgram() = 0;
  // Loads the program whose profile the layer chooses, when a program was added since the last load.
  virtual QLXRESULT Apply(QLXRenderLayer2* layer) = 0;
  virtual uint32_t GetStage() = 0;
  virtual uint32_t GetProgramCount() = 0;
  virtual uint32_t GetProgramHandle() = 0;
};

class CQLXShaderProgramData final : public QLXShaderProgramData, public CQLXMarker {
 public:
  ~CQLXShaderProgramData() override;

  QLXRESULT GetProgramByProfile(uint32_t profile, Ref<QLXGPUProgramSourceInfo>* out) override;
  QLXRESULT GetProgramByIndex(uint32_t index, Ref<QLXGPUProgramSourceInfo>* out) override;
  QLXRESULT GetProfiles(uint32_t* profiles, uint32_t* count) override;
  QLXRESULT AddProgram(QLXGPUProgramSourceInfo* program) override;
  bool NeedsLoad(QLXRenderLayer2* layer) override;
  QLXRESULT ReleaseProgram() override;
  QLXRESULT Apply(QLXRenderLayer2* layer) override;
  uint32_t GetStage() override;
  uint32_t GetProgramCount() override { return static_cast<uint32_t>(programs_.size()); }
  uint32_t GetProgramHandle() override { return handle_; }

 private:
  uint32_t handle_ = 0;
  bool dirty_ = false;
  std::vector<Ref<QLXGPUProgramSourceInfo>> programs_;
};

// Program data of one compiled program with its constant blob and one source text with the entry point "main",
// in that order: how the built-in programs are made.
QLXRESULT qlxBuildProgramData(uint32_t compiledProfile, std::span<const uint8_t> compiled,
                              std::span<const uint8_t> constants, uint32_t sourceProfile, std::string_view text,
                              Ref<QLXShaderProgramData>* out);

}  // namespace ruvi
