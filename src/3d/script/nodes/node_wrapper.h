// The script wrapper of a node of a world (a model, group, light or camera): its name, its live transform, its
// parent and children, its membership of the world, its user data, its world position and pointAt axes, clones
// within the world, and moves relative to itself, its parent, the world or another node. A class of node adds its
// own properties and methods from the first index past the shared ones.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "3d/base/sg_matrix.h"
#include "3d/script/world/plain_wrapper.h"
#include "3d/script/world/world_object.h"
#include "interfaces/kit/default_value.h"
#include "interfaces/kit/module_object.h"
#include "platform/base/function_ref.h"

namespace ruvi {

// The name that a copy made without one is entered under while it is made, and left without.
inline constexpr std::string_view kUnnamedCloneName = "temp-unnamed-node";

class CZun3dTransform;

class CZun3dNodeWrapper : public ModuleObject<DefaultValue, World3dWrapper> {
 public:
  // The shared properties and methods come first in every node kind's tables.
  static constexpr int32_t kSharedProperties = 9;
  static constexpr int32_t kSharedMethods = 17;

  CZun3dNodeWrapper(CZun3dWorld& world, Family3d family, QLXNode& node);

  void detach() override;
  bool alive() const override { return node_ != nullptr; }
  // The user property text that a world file keeps of the node's userData, once scripts have read or changed it;
  // nothing while the node's own list still stands. A world file holds names and values as text: an entry that its
  // text cannot hold is left out, and described in `notes`.
  std::optional<std::string> userPropertyText(const std::string& name, std::vector<std::string>& notes);
  QLXMarker* object() const override;
  ZunResult value(ScriptValue& out) override;

  ZunResult GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override;
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override;
  // `child` counts the node's own children.
  ZunResult CountElements(Symbol property, int32_t& count) override;
  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& reference) override;
  // `n.transform` and what its transform takes of the chain after it.
  size_t AccessPropChain(const ScriptValue& self, std::span<const PropertyStep> steps, ScriptValue& value) override;
  ZunResult CallMethod(ZunMmCallInfo& call) override;
  ZunResult StringRep(ScriptValue& text) override;
  ZunResult GetIlk(Symbol& ilk) override;
  std::string FailureText(ZunResult result, Symbol name) override;
  ZunResult IsIlk(const ScriptValue& asked, ScriptValue& answer) override;

  QLXNode* node() const { return node_.get(); }
  CZun3dWorld* world() const { return world_; }
  Kind3d kind() const { return kind_; }

  // The world position of the node, and a new one written through its parent's space.
  ZunResult worldPosition(QLXSGVector& out);
  ZunResult setWorldPosition(const QLXSGVector& position);
  // The node's direct children.
  int32_t childCount() const;

 protected:
  // A class's own properties and methods, by their index in the kind's tables.
  virtual ZunResult getOwnProp(int32_t, ValueSpan, ScriptValue&) { return kErrNoSuchProperty; }
  virtual ZunResult setOwnProp(int32_t, ValueSpan, const ScriptValue&) { return kErrNoSuchProperty; }
  virtual ZunResult callOwnMethod(int32_t, ZunMmCallInfo&) { return kErrNoSuchMethod; }

  ZunResult vectorOf(const ScriptValue& value, QLXSGVector& out);
  ZunResult vectorValue(const QLXSGVector& vector, ScriptValue& out);
  ZunResult floatOf(const ScriptValue& value, float& out);
  // A number that names a place, a child, an element or a slot, made whole as the movie's scripts make one.
  int64_t placeOf(const ScriptValue& index);

 private:
  struct Move {
    enum Kind { Translation, Angles, AxisAtPoint } kind = Translation;
    float x = 0, y = 0, z = 0;
    QLXSGVector point, axis;
    float angle = 0;
  };
  struct Frame {
    int32_t constant = 0;  // #self, #parent or #World; #node for another node
    Ref<QLXNode> node;
  };

  ZunResult transformValue(ScriptValue& out);
  ZunResult parentValue(ScriptValue& out);
  ZunResult setParent(const ScriptValue& value);
  ZunResult childValue(ValueSpan indexes, ScriptValue& out);
  ZunResult childAt(int64_t index, ScriptValue& out);
  ZunResult childNamed(std::string_view name, ScriptValue& out);
  ZunResult userData(ScriptValue& out);
  // An entry of the user data, as the list answers that index in brackets.
  ZunResult userDataEntry(ValueSpan indexes, ScriptValue& out);
  ZunResult setUserDataEntry(ValueSpan indexes, const ScriptValue& value);
  ZunResult boundingSphere(ValueSpan indexes, ScriptValue& out);
  ZunResult pointAtValue(ValueSpan indexes, ScriptValue& out);
  ZunResult setPointAt(const ScriptValue& value);
  ZunResult worldPositionProp(ValueSpan indexes, ScriptValue& out);
  ZunResult setWorldPositionProp(ValueSpan indexes, const ScriptValue& value);
  ZunResult nodeOf(const ScriptValue& value, Ref<QLXNode>& out);
  ZunResult frameOf(const ScriptValue& value, Frame& out);
  ZunResult moveCall(ZunMmCallInfo& call, bool rotation);
  void applyMove(const Move& move, const Frame& frame, QLXSGMatrix& local);
  ZunResult scaleCall(ZunMmCallInfo& call);
  ZunResult pointAtCall(ZunMmCallInfo& call);
  // Edits the node's local matrix in place and tells the node; an edit that leaves a matrix that cannot place the
  // node is undone and answers kErrOutOfRange.
  ZunResult editLocal(FunctionRef<ZunResult(QLXSGMatrix&)> edit);
  ZunResult addChild(ZunMmCallInfo& call);
  ZunResult clone(ZunMmCallInfo& call, bool deep);
  ZunResult callMethod(ZunMmCallInfo& call);
  ZunResult setProp(Symbol property, ValueSpan indexes, const ScriptValue& value);
  std::string describeFailure(const ZunMmCallInfo& call, ZunResult result);
  ZunResult registerScript(ZunMmCallInfo& call);
  bool inWorld();
  QLXSGMatrix parentWorld();
  static QLXSGMatrix worldOf(QLXNode& node);
  // The node's world matrix; kErrOutOfRange where an element of it is not finite.
  ZunResult finiteWorld(QLXSGMatrix& out);

  CZun3dWorld* world_;
  Family3d family_;
  Kind3d kind_;
  Ref<QLXNode> node_;
  ScriptValue cached_;
  ScriptValue transform_;
  CZun3dTransform* transformObject_ = nullptr;  // what transform_ holds
  ScriptValue userData_;
  RefusedSet refused_;
  QLXSGVector front_{0, 0, -1, 1}, up_{0, 1, 0, 1};
};

// Fills the world's table of wrapper classes with those of the node families.
void InstallNodeWrappers();

}  // namespace ruvi
