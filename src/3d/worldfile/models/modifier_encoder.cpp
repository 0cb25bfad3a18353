// Writing a model resource's chain: a block for every member of a kind the file knows, each beginning with the
// resource's name and the member's place in the chain; generators add their shader lists.
#include "3d/worldfile/models/modifier_coding.h"

#include <algorithm>
#include <utility>

#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/base/blocks/block_types.h"
#include "3d/geometry/authoring/mesh_generator.h"
#include "3d/geometry/deform/deform_modifier.h"
#include "3d/geometry/mapping/uv_generator.h"
#include "3d/geometry/modifiers/inker_modifier.h"
#include "3d/geometry/particles/particle_generator.h"
#include "3d/geometry/physics/physics_modifier.h"
#include "3d/geometry/primitives/primitive_generators.h"
#include "3d/geometry/subdivision/subdiv_modifier.h"
#include "3d/geometry/text/text_modifier.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/multires/res_manager.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/model_resource.h"
#include "3d/scene/models/style.h"
#include "3d/scene/palette/palette.h"
#include "3d/worldfile/models/generator_bodies.h"

namespace ruvi {

namespace {

// Packs two settings into one word that readFacing takes apart: the facing in the kFacingBits, and
// above it the orientation with a mark that tells the reader an orientation is there.
QLXRESULT writeFacing(CQLXBitStream& out, QLXPrimitive& primitive) {
  using namespace facing_field;
  uint32_t value = 0;
  primitive.GetFacing(&value);
  // Bits outside the mask would run into the orientation and the mark, and the reader could take
  // them for a stored orientation.
  value &= kFacingBits;
  if (const uint32_t orientation = primitive.GetPrimitiveOrientation();
      orientation != kEngineOrientation && orientation <= kLastOrientation) {
    // The orientation is stored one higher, since readFacing takes 0 as none: orientation 0 goes
    // out as 1 and comes back as 1 - 1 = 0. The engine's own orientation, or one past the last,
    // leaves the word without a mark, and the reader then sets the facing alone.
    value |= kMark << kMarkShift | (orientation + 1) << kOrientationShift;
  }
  return out.WriteU32(value);
}

// The body carries no field tags, so the order here has to match decodePlane read for read; the
// same holds for each body writer below and its decoder.
QLXRESULT writePlane(CQLXBitStream& out, CQLXPlaneGenerator& plane) {
  QLX_TRY(writeFacing(out, plane));
  QLX_TRY(out.WriteF32(plane.GetLength()));
  QLX_TRY(out.WriteF32(plane.GetWidth()));
  QLX_TRY(out.WriteU32(plane.GetLengthVertices()));
  return out.WriteU32(plane.GetWidthVertices());
}

QLXRESULT writeBox(CQLXBitStream& out, CQLXBoxGenerator& box) {
  QLX_TRY(writeFacing(out, box));
  for (const bool side :
       {box.GetTop(), box.GetBottom(), box.GetFront(), box.GetBack(), box.GetLeft(), box.GetRight()}) {
    QLX_TRY(out.WriteU8(side ? 1 : 0));
  }
  for (const float size : {box.GetWidth(), box.GetHeight(), box.GetLength()}) QLX_TRY(out.WriteF32(size));
  // The counts go height, width, length, while the sizes above go width, height, length. decodeBox
  // reads both in these differing orders, so lining them up here would swap the values of width
  // and height.
  for (const uint32_t count : {box.GetHeightVertices(), box.GetWidthVertices(), box.GetLengthVertices()}) {
    QLX_TRY(out.WriteU32(count));
  }
  return qlx::kOk;
}

QLXRESULT writeSphere(CQLXBitStream& out, CQLXSphereGenerator& sphere) {
  QLX_TRY(writeFacing(out, sphere));
  QLX_TRY(out.WriteF32(sphere.GetRadius()));
  // The angles come from the shape and pass through settableDegrees because decodeSphere hands the
  // stored numbers straight to SetStartAngle and SetEndAngle.
  QLX_TRY(out.WriteF32(settableDegrees(sphere.shape().startAngle)));
  QLX_TRY(out.WriteF32(settableDegrees(sphere.shape().endAngle)));
  return out.WriteU32(sphere.GetResolution());
}

QLXRESULT writeCylinder(CQLXBitStream& out, CQLXCylinderGenerator& cylinder) {
  QLX_TRY(writeFacing(out, cylinder));
  QLX_TRY(out.WriteU8(cylinder.GetTopCap() ? 1 : 0));
  QLX_TRY(out.WriteU8(cylinder.GetBottomCap() ? 1 : 0));
  for (const float value : {cylinder.GetTopRadius(), cylinder.GetBottomRadius(), cylinder.GetHeight(),
                            settableDegrees(cylinder.shape().startAngle), settableDegrees(cylinder.shape().endAngle)}) {
    QLX_TRY(out.WriteF32(value));
  }
  QLX_TRY(out.WriteU32(cylinder.GetNumSegments()));
  // The resolution makes this the body of kCylinderGenerator: decodeCylinder reads it for that
  // block type only, and a kCylinderFirst block ends its body at the segments.
  return out.WriteU32(cylinder.GetResolution());
}

QLXRESULT writeUVMapper(CQLXBitStream& out, CQLXModifierUVGenerator& mapper) {
  QLX_TRY(out.WriteU32(mapper.GetProjectionSource()));
  QLX_TRY(out.WriteU32(mapper.GetMappingMode()));
  // No count goes before the transform: decodeUVMapper reads exactly sixteen floats and takes what
  // follows as the texture layer.
  for (const float value : mapper.GetTextureTransform()) QLX_TRY(out.WriteF32(value));
  return out.WriteU32(mapper.GetTextureLayer());
}

QLXRESULT writeSubdivision(CQLXBitStream& out, CQLXSubdivModifier& subdivision) {
  bool enabled = false, adaptive = false;
  uint32_t depth = 0;
  float tension = 0, error = 0;
  QLX_TRY(subdivision.GetEnabled(&enabled));
  QLX_TRY(subdivision.GetDepth(&depth));
  QLX_TRY(subdivision.GetTension(&tension));
  QLX_TRY(subdivision.GetError(&error));
  QLX_TRY(subdivision.GetAdaptive(&adaptive));
  QLX_TRY(out.WriteU8(enabled ? 1 : 0));
  QLX_TRY(out.WriteU32(depth));
  QLX_TRY(out.WriteF32(tension));
  QLX_TRY(out.WriteF32(error));
  return out.WriteU8(adaptive ? 1 : 0);
}

}  // namespace

CQLXModifierEncoder::CQLXModifierEncoder() = default;
CQLXModifierEncoder::~CQLXModifierEncoder() = default;

// Starts a new run: blocks still queued from an earlier chain are dropped, and nothing is encoded
// until the first GetNextBlock. A null head is refused before anything changes, so the earlier run
// can go on.
QLXRESULT CQLXModifierEncoder::SetObject(QLXModifier* head, const std::string& name) {
  if (!head) return qlx::kNullPointer;
  head_ = head;
  done_ = false;
  encoded_ = false;
  blocks_.clear();
  name_ = name;
  return qlx::kOk;
}

QLXRESULT CQLXModifierEncoder::SetQualityFactor(uint32_t quality) {
  // Values above 1000 are cut, not refused: 1500 is kept as 1000 and the call still succeeds.
  quality_ = std::min<uint32_t>(quality, 1000);
  return qlx::kOk;
}

QLXRESULT CQLXModifierEncoder::IsDone(bool* out) const {
  if (!out) return qlx::kNullPointer;
  *out = done_;
  return qlx::kOk;
}

// The first call encodes the whole chain; each call then hands out one block. kLastBlock arrives
// together with the last block, not after it: two blocks give kOk, kLastBlock and then
// kQueueEmpty.
QLXRESULT CQLXModifierEncoder::GetNextBlock(Ref<QLXDataBlock>* out) {
  if (!out) return qlx::kNullPointer;
  *out = nullptr;
  if (!encoded_) QLX_TRY(Encode());
  if (blocks_.empty()) return qlx::kQueueEmpty;
  *out = std::move(blocks_.front());
  blocks_.pop_front();
  if (!blocks_.empty()) return qlx::kOk;
  done_ = true;
  return qlx::kLastBlock;
}

QLXRESULT CQLXModifierEncoder::Encode() {
  // Set before the walk, so a chain that fails is not encoded again by the next GetNextBlock; that
  // call goes on with the blocks queued before the failure. SetObject clears it.
  encoded_ = true;
  if (!head_) return qlx::kNullPointer;
  int32_t index = 0;
  for (Ref<QLXModifier> member = head_; member; member = member->GetNextModifier(), ++index) {
    // The members themselves are renumbered from 0, and encodeMember reads the number back for the
    // block. With an unwritten member at 1, the one behind it is still stored as 2; the decoder
    // sorts by these numbers, so a gap does no harm.
    member->SetChainIndex(index);
    QLX_TRY(encodeMember(*member));
  }
  return qlx::kOk;
}

QLXRESULT CQLXModifierEncoder::finish(CQLXBitStream& out, uint32_t type, uint32_t priority) {
  Ref<QLXDataBlock> block;
  QLX_TRY(out.GetDataBlock(&block));
  block->SetBlockType(type);
  block->SetPriority(priority);
  blocks_.push_back(block);
  return qlx::kOk;
}

QLXRESULT CQLXModifierEncoder::writeShading(CQLXBitStream& out, QLXModifier& generator) {
  const Ref<QLXModelData> data = generator.GetInput();
  if (!data) return qlx::kFailed;
  QLXMeshGroup* meshes = nullptr;
  data->GetMeshGroup(&meshes);
  // Without a mesh group the count is 0, and each list is then a name with no shaders.
  return writeShaderLists(out, *data, meshes ? meshes->GetNumMeshes() : 0, true);
}

// Layout: the number of lists, the shaders per list if withNameCount is set, then each list's name
// and its shaders. Two lists over three meshes give 2, 3 and eight strings. readShading reads both
// counts, so generators need the second one.
QLXRESULT CQLXModifierEncoder::writeShaderLists(CQLXBitStream& out, QLXModelData& data, uint32_t meshCount,
                                                bool withNameCount) {
  Ref<QLXPalette> palette;
  QLX_TRY(data.GetShaderListPalette(&palette));
  std::vector<uint32_t> ids;
  uint32_t id = 0;
  for (QLXRESULT step = palette->First(&id); step != qlx::kPaletteEnd; step = palette->Next(&id)) {
    QLX_TRY(step);
    // The ids are gathered first because the number of lists that pass the filter has to stand in
    // the stream before any of them.
    if (writesShaderList(*palette, id)) ids.push_back(id);
  }
  QLX_TRY(out.WriteU32(uint32_t(ids.size())));
  if (withNameCount) QLX_TRY(out.WriteU32(meshCount));
  for (const uint32_t entry : ids) {
    std::string name;
    Ref<QLXStyle> style;
    if (qlxFailed(palette->GetName(entry, &name))) continue;
    palette->GetResourcePtr(entry, &style);
    QLX_TRY(out.WriteString(name));
    for (uint32_t k = 0; k < meshCount; ++k) {
      std::string shader;
      if (style) style->GetShaderName(k, &shader);
      // Written even where there is no style to ask: the reader takes the same number of strings
      // for every list, so a skipped one would shift all that follow.
      QLX_TRY(out.WriteString(shader));
    }
  }
  return qlx::kOk;
}

// A list is left out only when the node of its name is found, its marker answers and it is not
// marked. With no palette of marked nodes, or when a lookup fails, the list is written.
bool CQLXModifierEncoder::writesShaderList(QLXPalette& lists, uint32_t id) const {
  std::string name;
  uint32_t node = 0;
  if (!markedNodes_ || qlxFailed(lists.GetName(id, &name)) || qlxFailed(markedNodes_->Find(name, &node))) return true;
  Ref<QLXMarker> entry;
  bool marked = false;
  return qlxFailed(markedNodes_->GetResourcePtr(node, &entry)) || !entry || qlxFailed(entry->Marked(&marked)) || marked;
}

QLXRESULT CQLXModifierEncoder::encodeMember(QLXModifier& member) {
  int32_t index = 0;
  member.GetChainIndex(&index);
  // A reader takes one declaration or generator block a resource, the head's: one that a damaged file left behind
  // the head of a chain is not written, so that the file still loads.
  if (const auto resource = qlxQuery<QLXModelResource>(&member)) {
    return index == 0 ? encodeProgressive(*resource, member) : qlx::kOk;
  }
  // A key-frame player's skeleton is no mesh's: its one bone comes back with the player's block.
  if (const auto skeleton = qlxQuery<CQLXSkeletonModifier>(&member)) {
    return skeleton->IsKeyFramePlayer() ? qlx::kOk : writeBones(*skeleton);
  }
  CQLXBitStream out;
  // The name and the place open the block, in the order in which readHead takes them. A member
  // that reaches no finish leaves no block, and this stream is simply dropped.
  QLX_TRY(out.WriteString(name_));
  QLX_TRY(out.WriteU32(uint32_t(index)));
  // Generators: the body of their kind, then their shader lists.
  const auto generator = [&](uint32_t type, QLXRESULT body) -> QLXRESULT {
    // The body is an argument, so it has already been written to the stream by the time this test
    // runs. Behind the head, both the bytes and a failure of the body are discarded with the
    // stream.
    if (index != 0) return qlx::kOk;
    QLX_TRY(body);
    QLX_TRY(writeShading(out, member));
    return finish(out, type);
  };
  if (const auto plane = qlxQuery<CQLXPlaneGenerator>(&member)) {
    return generator(block::kPlaneGenerator, writePlane(out, *plane));
  } else if (const auto box = qlxQuery<CQLXBoxGenerator>(&member)) {
    return generator(block::kBoxGenerator, writeBox(out, *box));
  } else if (const auto sphere = qlxQuery<CQLXSphereGenerator>(&member)) {
    return generator(block::kSphereGenerator, writeSphere(out, *sphere));
  } else if (const auto cylinder = qlxQuery<CQLXCylinderGenerator>(&member)) {
    return generator(block::kCylinderGenerator, writeCylinder(out, *cylinder));
  } else if (const auto mesh = qlxQuery<CQLXMeshGenerator>(&member)) {
    return generator(block::kMeshGenerator, qlxWriteMeshBody(out, *mesh));
  } else if (const auto particles = qlxQuery<CQLXParticleGenerator>(&member)) {
    // This type makes decodeParticles read the extended body; kParticleFirst stands for the other
    // one.
    return generator(block::kParticleGenerator, qlxWriteParticleBody(out, *particles));
  } else if (const auto text = qlxQuery<CQLXModifier3DGlyphGen>(&member)) {
    return generator(block::kGlyphGenerator, qlxWriteGlyphBody(out, *text));
  } else if (const auto physicsMesh = qlxQuery<CQLXPhysicsMesh>(&member)) {
    return generator(block::kPhysicsMesh, qlxWritePhysicsMeshBody(out, *physicsMesh));
  } else if (const auto mapper = qlxQuery<CQLXModifierUVGenerator>(&member)) {
    QLX_TRY(writeUVMapper(out, *mapper));
    return finish(out, block::kUVModifier);
  } else if (const auto subdivision = qlxQuery<CQLXSubdivModifier>(&member)) {
    QLX_TRY(writeSubdivision(out, *subdivision));
    return finish(out, block::kSubdivModifier);
  } else if (const auto inker = qlxQuery<CQLXModifierInker>(&member)) {
    QLX_TRY(out.WriteF32(inker->GetCreaseThreshold()));
    // The inker alone stores its kind, because decodeInker can restore a toon from it. For the
    // other members the decoder sets the kind from the block's type.
    QLX_TRY(out.WriteU32(member.GetKind()));
    return finish(out, block::kInkerModifier);
  } else if (qlxQuery<CQLXPhysicsModifier>(&member)) {
    // The head is the whole block here, as for the deform modifier below: their decoders read only
    // the name and the place.
    return finish(out, block::kPhysicsModifier);
  } else if (qlxQuery<CQLXDeformModifier>(&member)) {
    return finish(out, block::kDeformModifier);
  }
  // Members of kinds that are not written keep their place in the count.
  return qlx::kOk;
}

}  // namespace ruvi
