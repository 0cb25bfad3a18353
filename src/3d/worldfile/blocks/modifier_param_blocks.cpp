#include "3d/worldfile/blocks/modifier_param_blocks.h"

#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/modifiers/lod_param.h"
#include "3d/scene/palette/palette.h"
#include "3d/worldfile/models/modifier_coding.h"

namespace ruvi {

namespace {

constexpr uint32_t kNodes = uint32_t(QLXPaletteType::Nodes);
constexpr uint32_t kLevelOfDetail = 0xFFFFFF94;

#define QLX_TRY(expression)                                                   \
  do {                                                                        \
    if (const QLXRESULT tried = (expression); qlxFailed(tried)) return tried; \
  } while (false)

}  // namespace

QLXRESULT CQLXModifierParamLoader::decode(QLXDataBlock& block, CQLXBitStream& in, QLXSceneGraph& graph) {
  uint32_t type = 0;
  block.GetBlockType(&type);
  // Collision and player parameters are not read yet; their blocks fail the load rather than vanish unseen.
  if (type != kLevelOfDetail) return qlx::kNotSupported;
  Ref<QLXPalette> nodes;
  QLX_TRY(graph.GetPalette(kNodes, &nodes));
  std::string name;
  QLX_TRY(in.ReadString(&name));
  QLX_TRY(mapName(kNodes, &name));
  uint32_t id = 0;
  QLX_TRY(nodes->Find(name, &id));
  Ref<QLXUnknown> held;
  QLX_TRY(nodes->GetResourcePtr(id, &held));
  const Ref<QLXModel> model = qlxQuery<QLXModel>(held.get());
  if (!model) return qlx::kNotFound;

  const auto param = makeRef<CQLXMRMGeneratorParam>();
  QLXMRMGeneratorParam& lod = *param;
  QLX_TRY(lod.SetSceneGraph(&graph));
  uint32_t automatic = 0;
  float bias = 0, level = 0;
  QLX_TRY(in.ReadU32(&automatic));
  QLX_TRY(lod.SetAuto(automatic != 0));
  QLX_TRY(in.ReadF32(&bias));
  QLX_TRY(lod.SetBias(bias));
  QLX_TRY(in.ReadF32(&level));
  QLX_TRY(lod.SetLevel(level));
  lod.SetNext(model->GetModifierParams().get());
  model->SetModifierParams(&lod);
  return lod.SetKind(qlxKindSymbol("lod"));
}

QLXRESULT qlxEncodeModifierParam(QLXModifierParam& param, const std::string& modelName, CQLXBitStream& out,
                                 uint32_t* type) {
  const Ref<QLXMRMGeneratorParam> lod = qlxQuery<QLXMRMGeneratorParam>(&param);
  if (!lod) return qlx::kNotSupported;
  bool automatic = false;
  float bias = 0, level = 0;
  QLX_TRY(lod->GetAuto(&automatic));
  QLX_TRY(lod->GetBias(&bias));
  QLX_TRY(lod->GetLevel(&level));
  QLX_TRY(out.WriteString(modelName));
  QLX_TRY(out.WriteU32(automatic ? 1 : 0));
  QLX_TRY(out.WriteF32(bias));
  QLX_TRY(out.WriteF32(level));
  *type = kLevelOfDetail;
  return qlx::kOk;
}

QLXRESULT CQLXWriterModifierParam::Encode(QLXUnknown* object, const std::string& modelName) {
  const Ref<QLXModifierParam> param = qlxQuery<QLXModifierParam>(object);
  if (!param || !services()) return qlx::kNotSupported;
  CQLXBitStream out;
  uint32_t type = 0;
  QLX_TRY(qlxEncodeModifierParam(*param, modelName, out, &type));
  return finish(out, type, 0);
}

}  // namespace ruvi
