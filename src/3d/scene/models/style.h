// A shader list: one shader id per mesh of a model, each naming an entry of the scene graph's shader palette. Model
// data keeps one per model that uses it, named after the model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/unknown.h"

namespace ruvi {

class QLXSceneGraph;

class QLXStyle : virtual public QLXUnknown {
 public:
  // Sizes the list, keeping the ids it has and giving new entries the default shader (id 0).
  virtual QLXRESULT SetShaderCount(uint32_t count, QLXSceneGraph* graph) = 0;
  virtual uint32_t GetShaderCount() = 0;
  virtual QLXRESULT GetShaderId(uint32_t index, uint32_t* id) = 0;
  virtual QLXRESULT GetShaderName(uint32_t index, std::string* name) = 0;
  virtual QLXRESULT SetShaderId(uint32_t index, uint32_t id) = 0;
};

class CQLXStyle final : public QLXStyle {
 public:
  QLXRESULT SetShaderCount(uint32_t count, QLXSceneGraph* graph) override;
  uint32_t GetShaderCount() override { return static_cast<uint32_t>(ids_.size()); }
  QLXRESULT GetShaderId(uint32_t index, uint32_t* id) override;
  QLXRESULT GetShaderName(uint32_t index, std::string* name) override;
  QLXRESULT SetShaderId(uint32_t index, uint32_t id) override;

 private:
  QLXSceneGraph* sceneGraph_ = nullptr;
  std::vector<uint32_t> ids_;
};

}  // namespace ruvi
