// The managers that hand out the ids of render-layer objects and take them back. Two process-wide object-id
// managers serve shader programs and program sets; one process-wide texture-id manager hands out the names of
// textures, from the hardware once a layer has given it a source of names, and counts them itself before.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/unknown.h"

namespace ruvi {

class QLXRenderLayer;

class QLXRLObjectIdManager : public virtual QLXUnknown {
 public:
  virtual QLXRESULT GetId(uint32_t* out) = 0;
  virtual QLXRESULT ReleaseId(uint32_t id) = 0;
  virtual QLXRESULT AddLayer(QLXRenderLayer* layer) = 0;
  virtual QLXRESULT RemoveLayer(QLXRenderLayer* layer) = 0;
};

// Ids from 1 up; a returned id is handed out again before new ones, the most recently returned first, and returning
// the highest id lowers the next one.
class CQLXRLObjectIdManager : public QLXRLObjectIdManager {
 public:
  QLXRESULT GetId(uint32_t* out) override;
  QLXRESULT ReleaseId(uint32_t id) override;
  QLXRESULT AddLayer(QLXRenderLayer* layer) override;
  QLXRESULT RemoveLayer(QLXRenderLayer* layer) override;

  uint32_t nextId() const { return nextId_; }

  // The process-wide managers; made on first use and kept until the process ends.
  static CQLXRLObjectIdManager& programIds();
  static CQLXRLObjectIdManager& programSetIds();

 private:
  std::deque<uint32_t> freeIds_;
  std::vector<QLXRenderLayer*> layers_;  // not counted
  uint32_t nextId_ = 1;
};

// Where the texture-id manager takes names from while hardware is there.
class TextureNameSource {
 public:
  virtual uint32_t GenerateName() = 0;
  virtual void DeleteName(uint32_t name) = 0;

 protected:
  ~TextureNameSource() = default;
};

class QLXTextureIdManager : public virtual QLXUnknown {
 public:
  virtual QLXRESULT GetId(uint32_t* out) = 0;
  virtual QLXRESULT ReleaseId(uint32_t id) = 0;
  virtual QLXRESULT AddLayer(QLXRenderLayer* layer) = 0;
  virtual QLXRESULT RemoveLayer(QLXRenderLayer* layer) = 0;
};

class CQLXTextureIdManager : public QLXTextureIdManager {
 public:
  // The one instance, made when nothing holds it.
  static Ref<QLXTextureIdManager> Get();
  ~CQLXTextureIdManager() override;

  QLXRESULT GetId(uint32_t* out) override;
  QLXRESULT ReleaseId(uint32_t id) override;
  QLXRESULT AddLayer(QLXRenderLayer* layer) override;
  QLXRESULT RemoveLayer(QLXRenderLayer* layer) override;

  // A layer with hardware installs itself and removes itself again before it goes; removing another's is ignored.
  static void SetNameSource(TextureNameSource* source);
  static void RemoveNameSource(TextureNameSource* source);

 private:
  CQLXTextureIdManager() = default;
  CQLXRLObjectIdManager counted_;  // the names while there is no source
};

}  // namespace ruvi
