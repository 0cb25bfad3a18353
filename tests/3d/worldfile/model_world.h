// A world for model-resource tests: payloads with the head and shading tail of generator and modifier blocks,
// kind symbols the test can foresee, resources put into the palette, and saving and loading whole files or
// single blocks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "3d/geometry/modifiers/inker_modifier.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/palette/palette.h"
#include "3d/worldfile/manager/load_manager.h"
#include "3d/worldfile/manager/write_manager.h"
#include "3d/worldfile/models/model_blocks.h"

#include "3d/worldfile/block_payload.h"
#include "support/core_world.h"

namespace ruvi {

// A block's payload with the fields these blocks add.
struct Payload : BlockPayload<Payload> {
  // The head every generator and modifier block begins with.
  Payload& head(const std::string& name, uint32_t chainIndex) { return text(name).u32(chainIndex); }
  // A shading tail naming no shader lists.
  Payload& noShading() { return u32(0).u32(0); }
};

// Kinds by a symbol number that the test can foresee: the constant's length plus 1000.
inline uint32_t testKindSymbol(std::string_view constant) { return uint32_t(constant.size()) + 1000; }

struct World : testing_core::CoreWorld {
  QLXKindSymbolSource installed = qlxSetKindSymbolSource(&testKindSymbol);
  ~World() { qlxSetKindSymbolSource(installed); }
  Ref<QLXModifier> resource(const std::string& name) const {
    return entry<QLXModifier>(QLXPaletteType::ModelResources, name);
  }
  // A model of the resource with that id, named in the node palette.
  Ref<CQLXModel> addModel(const std::string& name, uint32_t resource) const {
    const auto model = makeRef<CQLXModel>();
    static_cast<QLXNode*>(model.get())->SetSceneGraph(graph.get());
    model->SetResourceId(resource);
    uint32_t id = 0;
    palette(QLXPaletteType::Nodes)->Add(name, &id);
    palette(QLXPaletteType::Nodes)->SetResourcePtr(id, static_cast<QLXNode*>(model.get()));
    return model;
  }
  template <class Generator>
  Ref<Generator> add(const std::string& name) {
    auto made = makeRef<Generator>();
    QLXModifier* head = made.get();
    head->SetSceneGraph(graph.get());
    uint32_t id = 0;
    palette(QLXPaletteType::ModelResources)->Add(name, &id);
    palette(QLXPaletteType::ModelResources)->SetResourcePtr(id, static_cast<QLXMarker*>(head));
    return made;
  }
  Ref<CQLXModifierInker> inkerBehind(QLXModifier& member) {
    auto inker = makeRef<CQLXModifierInker>();
    static_cast<QLXModifier*>(inker.get())->SetSceneGraph(graph.get());
    static_cast<QLXModifier*>(inker.get())->SetKind(testKindSymbol("inker"));  // as scripts add one
    member.AppendModifier(inker.get());
    return inker;
  }
  std::vector<uint8_t> save() const {
    graph->Mark();  // everything in the palettes is saved
    return CoreWorld::save();
  }
  QLXRESULT loadBlocks(const std::vector<Ref<CQLXDataBlock>>& blocks) {
    CQLXModelLoader loader;
    EXPECT_EQ(loader.Initialize(services.get()), qlx::kOk);
    for (const auto& block : blocks) {
      if (const QLXRESULT queued = loader.QueueBlock(block.get()); qlxFailed(queued)) return queued;
    }
    return loader.Process();
  }
};

}  // namespace ruvi
