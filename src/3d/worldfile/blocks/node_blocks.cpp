#include "3d/worldfile/blocks/node_blocks.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "3d/animation/character/character.h"
#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/animation/skeleton/skeleton_param.h"
#include "3d/base/blocks/block_types.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/lights/light.h"
#include "3d/scene/lights/light_resource.h"
#include "3d/scene/models/model.h"
#include "3d/scene/modifiers/lod_param.h"
#include "3d/scene/nodes/group.h"
#include "3d/scene/nodes/user_property_list.h"
#include "3d/scene/views/view.h"
#include "3d/worldfile/blocks/modifier_param_blocks.h"

namespace ruvi {

namespace {

namespace nodeblock {
inline constexpr uint32_t kGroup = 0xFFFFFF70, kLight = 0xFFFFFF71, kModel = 0xFFFFFF72, kViewFirst = 0xFFFFFF73;
inline constexpr uint32_t kView = 0xFFFFFF74, kViewOriented = 0xFFFFFF75, kLightOriented = 0xFFFFFF76;
inline constexpr uint32_t kGroupOriented = 0xFFFFFF77, kModelOriented = 0xFFFFFF78;
}  // namespace nodeblock

constexpr uint32_t kNodes = uint32_t(QLXPaletteType::Nodes);
constexpr uint32_t kLights = uint32_t(QLXPaletteType::LightResources);
constexpr uint32_t kResources = uint32_t(QLXPaletteType::ModelResources);
constexpr uint32_t kShaders = uint32_t(QLXPaletteType::Shaders);
constexpr uint32_t kNoModelResource = 0xFFFFFFFF;
constexpr uint32_t kLastVisibility = 9;
constexpr uint32_t kClearBuffers[] = {clearvalue::kColor, clearvalue::kAccumulation, clearvalue::kDepth,
                                      clearvalue::kStencil};

bool oriented(uint32_t type) { return type >= nodeblock::kViewOriented && type <= nodeblock::kModelOriented; }

enum class Kind { Group, Light, Model, View };

Kind kindOf(QLXUnknown* node) {
  if (qlxQuery<QLXView>(node)) return Kind::View;
  if (qlxQuery<QLXModel>(node)) return Kind::Model;
  if (qlxQuery<QLXLight>(node)) return Kind::Light;
  return Kind::Group;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

Ref<QLXPalette> paletteOf(QLXSceneGraph& graph, uint32_t type) {
  Ref<QLXPalette> palette;
  graph.GetPalette(type, &palette);
  return palette;
}

QLXRESULT store(QLXPalette& palette, uint32_t id, QLXUnknown* object) {
  return id == 0 ? palette.SetDefaultResourcePtr(object) : palette.SetResourcePtr(id, object);
}

// Reads floats into `values`, stopping at the first failure.
template <size_t N>
QLXRESULT readFloats(CQLXBitStream& in, std::array<float, N>& values) {
  for (float& value : values) {
    if (const QLXRESULT read = in.ReadF32(&value); qlxFailed(read)) return read;
  }
  return qlx::kOk;
}

}  // namespace

template <class Placeholder>
QLXRESULT CQLXNodeLoader::resolveNode(QLXSceneGraph& graph, const std::string& name, Ref<QLXNode>* out) {
  const Ref<QLXPalette> nodes = paletteOf(graph, kNodes);
  uint32_t id = 0;
  if (qlxSucceeded(nodes->Find(name, &id))) {
    nodes->GetResourcePtr(id, out);
    if (*out) return qlx::kOk;
  } else if (const QLXRESULT added = nodes->Add(name, &id); qlxFailed(added)) {
    return added;
  }
  const auto placeholder = makeRef<Placeholder>();
  placeholder->SetSceneGraph(&graph);
  if (const QLXRESULT stored = store(*nodes, id, static_cast<QLXNode*>(placeholder.get())); qlxFailed(stored)) {
    return stored;
  }
  *out = static_cast<QLXNode*>(placeholder.get());
  return qlx::kOk;
}

template <class Node>
QLXRESULT CQLXNodeLoader::decodeHeader(uint32_t type, CQLXBitStream& in, QLXSceneGraph& graph, Ref<QLXNode>* out) {
  const Ref<QLXPalette> nodes = paletteOf(graph, kNodes);
  if (!nodes) return qlx::kNotInitialised;
  std::string name;
  if (const QLXRESULT read = in.ReadString(&name); qlxFailed(read)) return read;
  if (const QLXRESULT mapped = mapName(kNodes, &name); qlxFailed(mapped)) return mapped;
  uint32_t id = 0;
  if (qlxFailed(nodes->Find(name, &id))) {
    if (const QLXRESULT added = nodes->Add(name, &id); qlxFailed(added)) return added;
  }
  Ref<QLXNode> node = Ref<QLXNode>(static_cast<QLXNode*>(makeRef<Node>().get()));
  node->SetSceneGraph(&graph);
  Ref<QLXNode> stored, replaced;
  nodes->GetResourcePtr(id, &stored);
  if (stored) {
    if (kindOf(stored.get()) == kindOf(node.get())) {
      // A second block of the same node fills it again; a model's parameter blocks that follow rebuild its chain.
      node = stored;
      if (qlxQuery<QLXModel>(node)) node->SetModifierParams(nullptr);
    } else {
      // The root of the tree and the world's own camera are no placeholders: a file that makes either a node of
      // another kind would leave the world nothing to draw or no camera of its own, and is damaged.
      if (id == 0 || (kindOf(stored.get()) == Kind::View && equalsIgnoringCase(name, kDefaultViewName))) {
        return qlx::kBadFileData;
      }
      // A placeholder of another kind hands its children to the real node and leaves the tree.
      for (QLXNode* child = nullptr; qlxSucceeded(stored->GetFirstChild(&child)) && child;) {
        if (const QLXRESULT moved = child->SetParent(node.get()); qlxFailed(moved)) return moved;
      }
      if (const QLXRESULT removed = stored->RemoveFromParent(); qlxFailed(removed)) return removed;
      replaced = stored;
    }
  }
  if (node != stored) {
    if (const QLXRESULT put = store(*nodes, id, node.get()); qlxFailed(put)) return put;
  }
  // The node of another kind leaves the world as a deleted one does, so that a sprite showing it as its camera goes
  // on to the next camera of its list, and a script's handle of it is gone.
  if (replaced) replaced->SetSceneGraph(nullptr);
  std::string parentName;
  if (const QLXRESULT read = in.ReadString(&parentName); qlxFailed(read)) return read;
  if (const QLXRESULT mapped = mapName(kNodes, &parentName); qlxFailed(mapped)) return mapped;
  if (!parentName.empty()) {
    Ref<QLXNode> parent;
    if (const QLXRESULT found = resolveNode<CQLXGroup>(graph, parentName, &parent); qlxFailed(found)) return found;
    if (const QLXRESULT linked = node->SetParent(parent.get()); qlxFailed(linked)) return linked;
  }
  std::string properties;
  if (const QLXRESULT read = in.ReadString(&properties); qlxFailed(read)) return read;
  const auto list = makeRef<CQLXUserPropertyList>();
  list->SetText(properties);
  node->SetUserPropertyList(list.get());
  list->Parse();
  std::array<float, 16> elements;
  if (const QLXRESULT read = readFloats(in, elements); qlxFailed(read)) return read;
  QLXMatrix4x4 local;
  local.m = elements;
  const QLXSGMatrix matrix = QLXSGMatrix::fromMatrix4x4(local);
  if (const QLXRESULT set = node->SetLocalMatrix(&matrix); qlxFailed(set)) return set;
  if (oriented(type)) {
    std::array<float, 4> front, up;
    if (const QLXRESULT read = readFloats(in, front); qlxFailed(read)) return read;
    if (const QLXRESULT read = readFloats(in, up); qlxFailed(read)) return read;
    node->SetPointAtOrientation({front[0], front[1], front[2], 0}, {up[0], up[1], up[2], 0});
  }
  *out = node;
  return qlx::kOk;
}

QLXRESULT CQLXNodeLoader::decodeLight(QLXNode& node, CQLXBitStream& in, QLXSceneGraph& graph) {
  const Ref<QLXLight> light = qlxQuery<QLXLight>(&node);
  if (!light) return qlx::kNotInitialised;
  std::string name;
  if (const QLXRESULT read = in.ReadString(&name); qlxFailed(read)) return read;
  if (const QLXRESULT mapped = mapName(kLights, &name); qlxFailed(mapped)) return mapped;
  const Ref<QLXPalette> resources = paletteOf(graph, kLights);
  uint32_t id = 0;
  if (qlxFailed(resources->Find(name, &id))) {
    if (const QLXRESULT added = resources->Add(name, &id); qlxFailed(added)) return added;
    const auto placeholder = makeRef<CQLXLightResource>();
    placeholder->SetSceneGraph(&graph);
    if (const QLXRESULT put = store(*resources, id, static_cast<QLXMarker*>(placeholder.get())); qlxFailed(put)) {
      return put;
    }
  }
  // A light of the default resource is written under the default's name; it keeps that resource.
  return id == 0 ? qlx::kOk : light->SetLightResourceId(id);
}

QLXRESULT CQLXNodeLoader::decodeModel(QLXNode& node, CQLXBitStream& in, QLXSceneGraph& graph) {
  const Ref<QLXModel> model = qlxQuery<QLXModel>(&node);
  if (!model) return qlx::kNotInitialised;
  std::string resourceName, listName;
  if (const QLXRESULT read = in.ReadString(&resourceName); qlxFailed(read)) return read;
  if (const QLXRESULT mapped = mapName(kResources, &resourceName); qlxFailed(mapped)) return mapped;
  if (const QLXRESULT read = in.ReadString(&listName); qlxFailed(read)) return read;
  const std::string unmapped = listName;
  if (const QLXRESULT mapped = mapName(kNodes, &listName); qlxFailed(mapped)) return mapped;
  if (const QLXRESULT set = model->SetShaderListName(unmapped); qlxFailed(set)) return set;
  uint32_t resource = kNoModelResource;
  if (!resourceName.empty()) {
    if (const QLXRESULT found = qlxFindOrAdd(graph, kResources, resourceName, &resource); qlxFailed(found)) {
      return found;
    }
  }
  if (const QLXRESULT set = model->SetResourceId(resource); qlxFailed(set)) return set;
  if (const QLXRESULT set = model->SetShaderListName(listName); qlxFailed(set)) return set;
  uint32_t visibility = 0;
  if (const QLXRESULT read = in.ReadU32(&visibility); qlxFailed(read)) return read;
  // Every visibility that the writer writes comes back; only values beyond them are cut to their low bits.
  model->SetVisibility(visibility <= kLastVisibility ? visibility : visibility & 3);
  std::string shaderName;
  if (const QLXRESULT read = in.ReadString(&shaderName); qlxFailed(read)) return read;
  if (const QLXRESULT mapped = mapName(kShaders, &shaderName); qlxFailed(mapped)) return mapped;
  uint32_t shader = 0;
  if (const QLXRESULT found = qlxFindOrAdd(graph, kShaders, shaderName, &shader); qlxFailed(found)) return found;
  model->SetModelShaderId(int32_t(shader));
  return qlx::kOk;
}

// The view's projection, clipping and viewport; the default view keeps the viewport its world gives it.
QLXRESULT CQLXNodeLoader::readViewFrame(QLXView& view, CQLXBitStream& in, bool defaultView, bool firstLayout) {
  if (!firstLayout) {
    uint32_t flags = 0;
    QLX_TRY(in.ReadU32(&flags));
    view.SetProjectionMode(flags & 3);
    view.SetFogEnabled((flags & 4) != 0);
    view.SetFogMode(flags >> 3 & 3);
  }
  std::array<float, 3> clipping;
  QLX_TRY(readFloats(in, clipping));
  QLX_TRY(view.SetNearClip(clipping[0]));
  QLX_TRY(view.SetFarClip(clipping[1]));
  QLX_TRY(view.SetFieldOfView(clipping[2]));
  std::array<float, 4> viewport;
  QLX_TRY(readFloats(in, viewport));
  if (defaultView) return qlx::kOk;
  QLX_TRY(view.SetViewportOrigin(viewport[0], viewport[1]));
  if (!firstLayout) QLX_TRY(view.SetReferenceSize(viewport[2], viewport[3]));
  return view.SetViewportSize(viewport[2], viewport[3]);
}

// Which buffers the view clears, and to what; the first layout clears them all.
QLXRESULT CQLXNodeLoader::readViewClearing(QLXView& view, CQLXBitStream& in, bool firstLayout) {
  uint32_t clearFlags = 0;
  if (firstLayout) {
    uint32_t ignored;
    for (int i = 0; i < 2; ++i) QLX_TRY(in.ReadU32(&ignored));
    for (const uint32_t buffer : kClearBuffers) clearFlags |= buffer;
  } else {
    QLX_TRY(in.ReadU32(&clearFlags));
  }
  for (const uint32_t buffer : kClearBuffers) view.SetClearEnabled(buffer, (clearFlags & buffer) != 0);
  std::array<float, 4> colour, accumulation;
  float depth = 0;
  int32_t stencil = 0;
  QLX_TRY(readFloats(in, colour));
  QLX_TRY(view.SetClearValue(clearvalue::kColor, colour.data()));
  QLX_TRY(readFloats(in, accumulation));
  QLX_TRY(view.SetClearValue(clearvalue::kAccumulation, accumulation.data()));
  QLX_TRY(in.ReadF32(&depth));
  QLX_TRY(view.SetClearValue(clearvalue::kDepth, &depth));
  QLX_TRY(in.ReadI32(&stencil));
  view.SetClearValue(clearvalue::kStencil, &stencil);
  return qlx::kOk;
}

// The group the view shows and the view drawn after it.
QLXRESULT CQLXNodeLoader::readViewLinks(QLXView& view, CQLXBitStream& in, QLXSceneGraph& graph, bool firstLayout) {
  std::string rootName;
  QLX_TRY(in.ReadString(&rootName));
  QLX_TRY(mapName(kNodes, &rootName));
  if (!rootName.empty()) {
    Ref<QLXNode> root;
    QLX_TRY(resolveNode<CQLXGroup>(graph, rootName, &root));
    if (!firstLayout) view.SetViewLabel(rootName);
    QLX_TRY(view.SetSceneRoot(root.get()));
  }
  std::string chainedName;
  QLX_TRY(in.ReadString(&chainedName));
  QLX_TRY(mapName(kNodes, &chainedName));
  Ref<QLXView> chained;
  if (!chainedName.empty()) {
    Ref<QLXNode> found;
    QLX_TRY(resolveNode<CQLXView>(graph, chainedName, &found));
    chained = qlxQuery<QLXView>(found);
  }
  return view.SetChainedView(chained.get());
}

QLXRESULT CQLXNodeLoader::decodeView(QLXNode& node, CQLXBitStream& in, QLXSceneGraph& graph, bool firstLayout) {
  const Ref<QLXView> view = qlxQuery<QLXView>(&node);
  if (!view) return qlx::kNotInitialised;
  const Ref<QLXPalette> nodes = paletteOf(graph, kNodes);
  uint32_t id = 0;
  std::string ownName;
  if (qlxSucceeded(nodes->FindByResourcePtr(static_cast<QLXNode*>(view.get()), &id))) nodes->GetName(id, &ownName);
  QLX_TRY(readViewFrame(*view, in, equalsIgnoringCase(ownName, kDefaultViewName), firstLayout));
  QLX_TRY(readViewClearing(*view, in, firstLayout));
  QLX_TRY(readViewLinks(*view, in, graph, firstLayout));
  if (firstLayout) return qlx::kOk;

  std::string attachedName;
  QLX_TRY(in.ReadString(&attachedName));
  QLX_TRY(mapName(kNodes, &attachedName));
  Ref<QLXNode> attached;
  if (!attachedName.empty() &&
      (qlxFailed(nodes->Find(attachedName, &id)) || qlxFailed(nodes->GetResourcePtr(id, &attached)) || !attached)) {
    // Named by a block that comes later: bound when that node is there.
    pending_.push_back({view, attachedName});
  }
  view->SetAttachedObject(attached.get());
  float orthoHeight = 0;
  QLX_TRY(in.ReadF32(&orthoHeight));
  QLX_TRY(view->SetOrthoHeight(orthoHeight));
  std::array<float, 4> fog;
  QLX_TRY(readFloats(in, fog));
  view->SetFogColor(fog[0], fog[1], fog[2], fog[3]);
  float fogNear = 0, fogFar = 0;
  QLX_TRY(in.ReadF32(&fogNear));
  view->SetFogNear(fogNear);
  QLX_TRY(in.ReadF32(&fogFar));
  return view->SetFogFar(fogFar);
}

QLXRESULT CQLXNodeLoader::decode(QLXDataBlock& block, CQLXBitStream& in, QLXSceneGraph& graph) {
  uint32_t type = 0;
  block.GetBlockType(&type);
  Ref<QLXNode> node;
  QLXRESULT result = qlx::kOk;
  switch (type) {
    case nodeblock::kGroup:
    case nodeblock::kGroupOriented: return decodeHeader<CQLXGroup>(type, in, graph, &node);
    case nodeblock::kLight:
    case nodeblock::kLightOriented:
      result = decodeHeader<CQLXLight>(type, in, graph, &node);
      return qlxFailed(result) ? result : decodeLight(*node, in, graph);
    case nodeblock::kModel:
    case nodeblock::kModelOriented:
      result = decodeHeader<CQLXModel>(type, in, graph, &node);
      return qlxFailed(result) ? result : decodeModel(*node, in, graph);
    case nodeblock::kViewFirst:
    case nodeblock::kView:
    case nodeblock::kViewOriented:
      result = decodeHeader<CQLXView>(type, in, graph, &node);
      return qlxFailed(result) ? result : decodeView(*node, in, graph, type == nodeblock::kViewFirst);
    default: return qlx::kOk;
  }
}

void CQLXNodeLoader::bindPendingAttachments(QLXSceneGraph& graph) {
  const Ref<QLXPalette> nodes = paletteOf(graph, kNodes);
  std::erase_if(pending_, [&](const PendingAttachment& pending) {
    uint32_t id = 0;
    Ref<QLXNode> attached;
    if (qlxFailed(nodes->Find(pending.name, &id)) || qlxFailed(nodes->GetResourcePtr(id, &attached)) || !attached) {
      return false;
    }
    pending.view->SetAttachedObject(attached.get());
    return true;
  });
}

QLXRESULT CQLXNodeLoader::Process() {
  const QLXRESULT result = CQLXLoaderBase::Process();
  Ref<QLXSceneGraph> graph;
  if (!pending_.empty() && services() && qlxSucceeded(services()->GetSceneGraph(&graph)) && graph)
    bindPendingAttachments(*graph);
  return result;
}

namespace {

QLXRESULT nameIn(QLXSceneGraph& graph, uint32_t palette, QLXUnknown* object, std::string* out) {
  const Ref<QLXPalette> entries = paletteOf(graph, palette);
  uint32_t id = 0;
  if (const QLXRESULT found = entries->FindByResourcePtr(object, &id); qlxFailed(found)) return found;
  return entries->GetName(id, out);
}

// The local matrix that a node block gives a node. A model under a player that has stepped carries the first bone's
// place, which the player's steps moved it by: at rest, its place at rest; the player that a reader makes gives the
// node that place again on its first step, so the block holds the model's place without it, as a model is written
// before it plays. Saved with it, each save read back stood the model a further first bone's place along. Root
// locked, the player turns the node with the first bone but never moves it, so only that turn is taken away.
QLXMatrix4x4 placeToWrite(QLXNode& node) {
  QLXSGMatrix local;
  node.GetLocalMatrix(&local);
  const QLXMatrix4x4 place = local.toMatrix4x4();
  const Ref<QLXModel> model = qlxQuery<QLXModel>(&node);
  if (!model) return place;
  for (Ref<QLXModifierParam> param = model->GetModifierParams(); param; param = param->GetNext()) {
    auto* player = dynamic_cast<CQLXSkeletonModifierParam*>(param.get());
    CQLXSkeletonModifier* modifier = player ? player->GetModifier() : nullptr;
    if (!modifier) continue;
    // A reader's player takes the offsets of the axes it holds from where its first step puts the node, so those
    // axes are written as free ones are.
    if (player->phase != 1 && player->phase != 2) return place;
    const auto without = [&](QLXMatrix4x4 undone) {
      if (player->rootLock) undone.setTranslationPart({0, 0, 0});
      return place * undone;
    };
    if (player->GetPlayListCount() > 0) {
      // A reader's player plays the queue again from its beginning: it rebases the root onto where the head motion
      // puts the first bone there, from a root at rest, and its first step moves the node by what that leaves of
      // the first bone's place and turn.
      CQLXSkeletonMixer* head = player->GetPlayListEntry(0);
      QLXMotionMixerInterface* motion = head ? head->GetMotionMixer() : nullptr;
      float offset = 0;
      QLXVector3 start, scale{1, 1, 1};
      QLXQuaternion turn;
      if (!motion || qlxFailed(motion->GetTimeOffset(&offset)) ||
          qlxFailed(motion->CalcBonePositionAtTime(0, &start, &turn, &scale, offset))) {
        return place;
      }
      QLXTransform posed;
      posed.setRotation(turn);
      posed.setScale(scale);
      posed.setTranslation(start);
      QLXTransform rebased = player->RebasedRoot(QLXTransform(), start, turn, scale);
      return without(posed.inverse() * rebased.matrix());
    }
    QLXBoneNode* first = modifier->GetCharacter() ? modifier->GetCharacter()->GetBone(0) : nullptr;
    if (!first) return place;
    QLXTransform rest;
    rest.setRotation(first->share().referenceRotation);
    rest.setTranslation(first->share().referenceDisplacement);
    return without(rest.inverse());
  }
  return place;
}

// What every node block begins with: its name and its parent's, its user properties, its local matrix and the
// orientation that pointAt keeps.
QLXRESULT writeNodeHead(CQLXBitStream& out, QLXSceneGraph& graph, QLXNode& node, const std::string& name,
                        const std::optional<std::string>& userProperties) {
  QLXRESULT result = out.WriteString(name);
  QLXNode* parent = nullptr;
  std::string parentName;
  node.GetParent(&parent);
  if (qlxSucceeded(result) && parent) result = nameIn(graph, kNodes, parent, &parentName);
  if (qlxSucceeded(result)) result = out.WriteString(parentName);
  Ref<QLXUserPropertyList> properties;
  std::string text = " ";
  if (userProperties) {
    text = *userProperties;
  } else if (qlxSucceeded(node.GetUserPropertyList(&properties)) && properties) {
    properties->GetText(&text);
  }
  if (qlxSucceeded(result)) result = out.WriteString(text);
  for (const float element : placeToWrite(node).m) {
    if (qlxSucceeded(result)) result = out.WriteF32(element);
  }
  QLXVector3 front, up;
  node.GetPointAtOrientation(&front, &up);
  for (const float value : {front.x, front.y, front.z, 1.0f, up.x, up.y, up.z, 1.0f}) {
    if (qlxSucceeded(result)) result = out.WriteF32(value);
  }
  return result;
}

QLXRESULT writeLightBody(CQLXBitStream& out, QLXSceneGraph& graph, QLXLight& light) {
  uint32_t resource = 0;
  std::string resourceName;
  light.GetLightResourceId(&resource);
  paletteOf(graph, kLights)->GetName(resource, &resourceName);
  return out.WriteString(resourceName);
}

QLXRESULT writeModelBody(CQLXBitStream& out, QLXSceneGraph& graph, QLXModel& model) {
  uint32_t resource = kNoModelResource;
  std::string resourceName, listName, shaderName;
  model.GetResourceId(&resource);
  if (resource != kNoModelResource) paletteOf(graph, kResources)->GetName(resource, &resourceName);
  model.GetShaderListName(&listName);
  paletteOf(graph, kShaders)->GetName(uint32_t(model.GetModelShaderId()), &shaderName);
  QLXRESULT result = out.WriteString(resourceName);
  if (qlxSucceeded(result)) result = out.WriteString(listName);
  if (qlxSucceeded(result)) result = out.WriteU32(model.GetVisibility());
  if (qlxSucceeded(result)) result = out.WriteString(shaderName);
  return result;
}

// A view: projection and fog flags, clip planes and viewport, what it clears and with which values, the nodes it
// draws, follows and is chained to, and its orthographic height and fog.
QLXRESULT writeViewBody(CQLXBitStream& out, QLXSceneGraph& graph, QLXView& view) {
  uint32_t projection = 0;
  view.GetProjectionMode(&projection);
  const uint32_t flags = (projection & 3) | (view.GetFogEnabled() ? 4 : 0) | (view.GetFogMode() & 3) << 3;
  float x = 0, y = 0, width = 0, height = 0;
  view.GetViewportOrigin(&x, &y);
  view.GetViewportSizeF(&width, &height);
  QLXRESULT result = out.WriteU32(flags);
  for (const float value : {view.GetNearClip(), view.GetFarClip(), view.GetFieldOfView(), x, y, width, height}) {
    if (qlxSucceeded(result)) result = out.WriteF32(value);
  }
  uint32_t clearFlags = 0;
  for (const uint32_t buffer : kClearBuffers) {
    bool on = false;
    if (qlxSucceeded(view.GetClearEnabled(buffer, &on)) && on) clearFlags |= buffer;
  }
  if (qlxSucceeded(result)) result = out.WriteU32(clearFlags);
  for (const uint32_t buffer : {clearvalue::kColor, clearvalue::kAccumulation}) {
    std::array<float, 4> colour{};
    view.GetClearValue(buffer, colour.data());
    for (const float channel : {colour[0], colour[1], colour[2], 1.0f}) {
      if (qlxSucceeded(result)) result = out.WriteF32(channel);
    }
  }
  float depth = 0;
  int32_t stencil = 0;
  view.GetClearValue(clearvalue::kDepth, &depth);
  view.GetClearValue(clearvalue::kStencil, &stencil);
  if (qlxSucceeded(result)) result = out.WriteF32(depth);
  if (qlxSucceeded(result)) result = out.WriteI32(stencil);
  std::string rootName, chainedName, attachedName;
  QLXNode* root = nullptr;
  view.GetSceneRoot(&root);
  if (qlxSucceeded(result) && root) result = nameIn(graph, kNodes, root, &rootName);
  Ref<QLXView> chained;
  view.GetChainedView(&chained);
  if (chained) nameIn(graph, kNodes, static_cast<QLXNode*>(chained.get()), &chainedName);
  Ref<QLXUnknown> attached;
  view.GetAttachedObject(&attached);
  if (qlxSucceeded(result) && attached) result = nameIn(graph, kNodes, attached.get(), &attachedName);
  for (const std::string* text : {&rootName, &chainedName, &attachedName}) {
    if (qlxSucceeded(result)) result = out.WriteString(*text);
  }
  std::array<float, 4> fog{};
  view.GetFogColor(&fog);
  for (const float value :
       {view.GetOrthoHeight(), fog[0], fog[1], fog[2], fog[3], view.GetFogNear(), view.GetFogFar()}) {
    if (qlxSucceeded(result)) result = out.WriteF32(value);
  }
  return result;
}

}  // namespace

QLXRESULT CQLXWriterNode::Encode(QLXUnknown* object, const std::string& name) {
  const Ref<QLXNode> node = qlxQuery<QLXNode>(object);
  if (!node || !services()) return qlx::kNotSupported;
  const Ref<QLXModel> model = qlxQuery<QLXModel>(object);
  if (model && model->IsLayerItemModel()) return qlx::kOk;
  Ref<QLXSceneGraph> graph;
  if (const QLXRESULT found = services()->GetSceneGraph(&graph); qlxFailed(found)) return found;
  CQLXBitStream out;
  const std::optional<std::string> userProperties =
      userProperties_ ? userProperties_(*node, name, leftOut_) : std::nullopt;
  QLX_TRY(writeNodeHead(out, *graph, *node, name, userProperties));
  uint32_t type = nodeblock::kGroupOriented;
  if (const Ref<QLXLight> light = qlxQuery<QLXLight>(object)) {
    type = nodeblock::kLightOriented;
    QLX_TRY(writeLightBody(out, *graph, *light));
  } else if (model) {
    type = nodeblock::kModelOriented;
    QLX_TRY(writeModelBody(out, *graph, *model));
    // Nor has a model's body room for how it sorts its blended faces or for its debug display.
    if (model->GetSortFlags() != 0) leftOut_.push_back("the alphaSort of model \"" + name + "\"");
    if (model->GetDebugDisplay()) leftOut_.push_back("the debug display of model \"" + name + "\"");
  } else if (const Ref<QLXView> view = qlxQuery<QLXView>(object)) {
    type = nodeblock::kViewOriented;
    QLX_TRY(writeViewBody(out, *graph, *view));
    // A view's body has no room for the flat items it draws before and after the scene.
    for (const auto& [layer, words] : {std::pair{kOverlays, "overlay"}, std::pair{kBackdrops, "backdrop"}}) {
      uint32_t items = 0;
      if (!qlxFailed(view->GetLayerItemCount(layer, &items)) && items > 0) {
        leftOut_.push_back(std::string("the ") + words + " list of camera \"" + name + "\"");
      }
    }
    // Nor for the effects that follow it.
    if (std::vector<Ref<QLXUnknown>>* effects = nullptr;
        !qlxFailed(view->GetPostEffects(&effects)) && effects && !effects->empty()) {
      leftOut_.push_back("the ppEffectList of camera \"" + name + "\"");
    }
  }
  if (const QLXRESULT finished = finish(out, type, 0); qlxFailed(finished) || !model) return finished;
  // A model's parameters follow it, each in a block of its own; kinds without a block are left out. A parameter
  // that steers a modifier of the model's resource is left out too when the model has no resource, as a reader
  // has no resource to give the modifier.
  uint32_t resource = kNoModelResource;
  model->GetResourceId(&resource);
  for (Ref<QLXModifierParam> param = model->GetModifierParams(); param; param = param->GetNext()) {
    if (resource == kNoModelResource && !qlxQuery<QLXMRMGeneratorParam>(param.get())) continue;
    CQLXBitStream paramOut;
    uint32_t paramType = 0;
    const QLXRESULT encoded = qlxEncodeModifierParam(*param, name, paramOut, &paramType);
    if (encoded == qlx::kNotSupported) continue;
    if (qlxFailed(encoded)) return encoded;
    if (const QLXRESULT finished = finish(paramOut, paramType, 0); qlxFailed(finished)) return finished;
    CQLXBitStream endsOut;
    const QLXRESULT ended = qlxEncodePlayListTimes(*param, name, endsOut);
    if (ended == qlx::kNotSupported) continue;
    if (qlxFailed(ended)) return ended;
    if (const QLXRESULT finished = finish(endsOut, block::kPlayListTimes, 0); qlxFailed(finished)) return finished;
  }
  return qlx::kOk;
}

}  // namespace ruvi
