// The post-effect script object as the other 3D script objects see it. Before each frame a camera hands the
// engine effects of its post-effect list to its view, in list order, after each object has copied its script
// texture and op lists into its engine effect.
#pragma once

#include "3d/render/post/post_effect.h"
#include "interfaces/module/script_object.h"

namespace ruvi {

class IZun3dPPEffect : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("5C1F0B77-3E2A-4D61-8B4C-1A7E90D2C320");

  // The engine effect (null before one is made); the script object keeps its own reference.
  virtual ZunResult getEffect(Ref<QLXPPEffect>& out) = 0;
  // The script lists into the engine effect's lists; a kind that reads no such list refuses.
  virtual ZunResult applyTextureList() = 0;
  virtual ZunResult applyOpList() = 0;
};

}  // namespace ruvi
