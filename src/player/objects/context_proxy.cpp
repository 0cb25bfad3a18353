#include "player/objects/context_proxy.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "player/members/member_object.h"
#include "player/objects/top_level.h"
#include "script/collections/list.h"
#include "script/collections/prop_list.h"
#include "script/core/script_call.h"
#include "script/image/image_object.h"
#include "script/modules/module_value.h"
#include "script/values/color.h"
#include "script/values/date.h"
#include "script/values/media.h"
#include "script/values/vector.h"

namespace ruvi {
namespace {

// Calls that ask about the value itself: the language answers them from the proxy's own kind and text form, which read
// nothing of the owner's movie, so that a value held from a window that has gone still answers them.
constexpr Symbol kValueQuestions[] = {sym::ilk,     sym::voidp, sym::objectp,  sym::integerp, sym::floatp, sym::stringp,
                                      sym::symbolp, sym::listp, sym::picturep, sym::vectorp,  sym::string, sym::put};

class ContextProxy final : public ValueObject {
 public:
  ContextProxy(ValueObject& owner, ScriptValue inner) : owner_(&owner), inner_(std::move(inner)) {}

  const ScriptValue& inner() const { return inner_; }

  // A proxy of a movie nested in another movie's sprite or window, read from here, is entered through each in turn.
  void readInside(VmContext& vm, FunctionRef<void(const ScriptValue& inner)> read) {
    withinOwner(vm, [&] {
      if (auto* nested = inner_.as<ContextProxy>()) {
        nested->readInside(vm, read);
      } else {
        read(inner_);
      }
      return true;
    });
  }

  const ValueObject* owner() const { return owner_.get(); }

  Symbol ilk(VmContext& vm) const override { return object().ilk(vm); }
  void writeText(VmContext& vm, std::string& out) const override { obj_TopLevelWriteText(vm, *this, out); }
  std::optional<int64_t> toInteger(VmContext& vm) const override { return object().toInteger(vm); }
  bool respondsTo(VmContext& vm, Symbol message) const override { return object().respondsTo(vm, message); }

  bool handleMessage(ScriptCall& call) override {
    if (std::ranges::find(kValueQuestions, call.message) != std::end(kValueQuestions)) return false;
    const std::vector<ScriptValue> given = goingIn(call);
    return withinOwner(call.vm, [&] {
      const bool isReceiver = call[1].object() == this;
      if (isReceiver) call.replaceArgument(1, inner_);
      if (!call.forward(object(), call.message)) {
        for (int position = 1; position <= call.count(); ++position)
          call.replaceArgument(position, given[position - 1]);
        return false;
      }
      call.complete();
      if (call.wantsResult && !call.failed()) wrap(call.vm, call.result);
      return true;
    });
  }

  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override {
    return withinOwner(vm, [&] {
      const bool handled = object().getProperty(vm, name, out);
      if (handled) wrap(vm, out);
      return handled;
    });
  }

  // An image beside another image, or a member, compares as itself on either side, whichever operand decides: their
  // own operators take a proxy for what it stands for. Anything else keeps the default, identity, which reads nothing
  // of the owner's movie, so that an image of a forgotten window still compares with VOID.
  std::optional<ScriptValue> applyOperator(VmContext& vm, Opcode op, const ScriptValue& left,
                                           const ScriptValue& right) override {
    const ScriptValue& other = left.object() == this ? right : left;
    const bool compares =
        img_ValueToImage(inner_) ? img_ValueToImage(other) != nullptr : obj_IsMemberObject(inner_).has_value();
    return compares ? object().applyOperator(vm, op, left, right) : std::nullopt;
  }

  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override {
    const ScriptValue plain = intoOwner(vm, value);
    return withinOwner(vm, [&] { return object().setProperty(vm, name, plain); });
  }

 private:
  ValueObject& object() const { return *inner_.object(); }

  void wrap(VmContext& vm, ScriptValue& value) const { value = obj_NewContextProxy(vm, *owner_, value); }

  // What came out of the same movie goes back in as itself. A member's image of the movie that runs names its member
  // by number, which in the owner's movie is another member: it goes in as an image of its pixels here.
  ScriptValue intoOwner(VmContext& vm, const ScriptValue& value) const {
    const auto* proxy = value.as<ContextProxy>();
    return proxy && proxy->owner_ == owner_ ? proxy->inner_ : img_DetachFromMember(vm, value);
  }

  // The arguments as they were given, the receiver first. A member's image here among those after it goes in as an
  // image of its pixels, as `intoOwner` has it; a proxy goes in as it is.
  std::vector<ScriptValue> goingIn(ScriptCall& call) const {
    std::vector<ScriptValue> given;
    for (int position = 1; position <= call.count(); ++position) {
      given.push_back(call[position]);
      if (position > 1 && !call[position].as<ContextProxy>()) {
        call.replaceArgument(position, img_DetachFromMember(call.vm, call[position]));
      }
    }
    return given;
  }

  // An owner that cannot be entered has raised an error, which counts as handling the access.
  template <class Access>
  bool withinOwner(VmContext& vm, Access access) {
    const NestingGuard nesting(vm);
    if (!nesting) return true;
    const Ref<ContextProxy> hold(this);
    void* token = owner_->tellBegin(vm);
    const bool handled = vm.failed() || access();
    owner_->tellEnd(vm, token);
    return handled;
  }

  const Ref<ValueObject> owner_;
  const ScriptValue inner_;
};

// A value that holds nothing of a movie does the same in every movie: a rect, a point, a colour, a vector, a transform,
// a date, a member's media or picture data, and a plain or property list of such values, however deeply nested. Lists
// that a movie watches, as a sprite's scripts or filters, belong to it. `seen` holds the lists looked at already, so
// that a list held twice, or within itself, is looked at once.
bool holdsNothingOfAMovie(const ScriptValue& value, std::unordered_set<const ValueObject*>& seen) {
  if (!value.isObject()) return true;
  if (val_ToColorRecord(value) || val_ToVector(value) || isModuleTransform(value) || val_ToDateRecord(value) ||
      val_ToMediaObject(value) || val_ToPictureHandle(value)) {
    return true;
  }
  if (const ListObject* list = val_AsList(value)) {
    if (list->isGeometry()) return true;
    if (list->listKind() != ListKind::Plain) return false;
    if (!seen.insert(list).second) return true;
    return std::ranges::all_of(list->elements,
                               [&](const ScriptValue& item) { return holdsNothingOfAMovie(item, seen); });
  }
  if (const PropListObject* list = val_AsPropList(value)) {
    if (!seen.insert(list).second) return true;
    return std::ranges::all_of(list->pairs, [&](const PropPair& pair) {
      return holdsNothingOfAMovie(pair.key, seen) && holdsNothingOfAMovie(pair.value, seen);
    });
  }
  return false;
}

bool isPlainValue(const ScriptValue& value) {
  std::unordered_set<const ValueObject*> seen;
  return holdsNothingOfAMovie(value, seen);
}

}  // namespace

ScriptValue obj_NewContextProxy(VmContext&, ValueObject& owner, ScriptValue inner) {
  // A proxy of the same owner names its movie already. One of another owner is entered from this owner's movie, since
  // a sprite names the sprite of its number on the stage it is used from: the movie of a window's sprite 1 is then the
  // one that the window's sprite plays, not the one in sprite 1 of the movie that reads it.
  const auto* proxy = inner.as<ContextProxy>();
  if (!inner.isObject() || (proxy && proxy->owner() == &owner) || (!proxy && isPlainValue(inner))) return inner;
  return makeRef<ContextProxy>(owner, std::move(inner));
}

bool obj_ReadInsideProxy(VmContext& vm, const ScriptValue& value, FunctionRef<void(const ScriptValue& inner)> read) {
  auto* proxy = value.as<ContextProxy>();
  if (proxy) proxy->readInside(vm, read);
  return proxy != nullptr;
}

const ScriptValue* obj_ProxyInner(const ScriptValue& value) {
  const auto* proxy = value.as<ContextProxy>();
  return proxy ? &proxy->inner() : nullptr;
}

}  // namespace ruvi
