/*
 * Finds containers that are kept alive only by references among themselves, which reference
 * counting alone cannot release, and empties them. A collection takes a snapshot of the reference
 * list, works out which containers are held from outside it, marks what those reach and releases
 * the children of the rest. Scripts get at this through the object that bi_Sweep makes, whose
 * messages collect, report statistics or move to protect containers by way of the root list.
 */
#include "script/collector/collector.h"

#include <algorithm>
#include <unordered_map>

#include "script/collections/prop_list.h"
#include "script/values/class_support.h"

namespace ruvi {
namespace {

// A snapshot holds one reference of its own to each container.
using Snapshot = std::vector<Ref<ContainerObject>>;

// For each container of the reference list, how many of its references come from outside that list. Whoever holds
// one (the stack, a register, a root, native code) makes it a root, so no holder has to be known, or can be forgotten.
using OutsideCounts = std::unordered_map<const ValueObject*, int64_t>;

OutsideCounts countOutsideReferences(const Snapshot& containers) {
  OutsideCounts counts(containers.size());
  // One is taken off for the snapshot's own reference. Two lists that hold only each other have a
  // refCount of 2 here, so they start at 1 and the visits below bring both to 0; a variable
  // holding one of them would leave that one at 1. This needs visitChildren to report a child once
  // for each reference held.
  for (const auto& container : containers) counts[container.get()] = container->refCount() - 1;
  const ContainerObject::ChildVisitor discount = [&counts](ValueObject& child) {
    if (const auto entry = counts.find(&child); entry != counts.end()) --entry->second;
  };
  for (const auto& container : containers) container->visitChildren(discount);
  return counts;
}

// Afterwards only unreachable containers have a count of 0.
void markReachable(const Snapshot& containers, OutsideCounts& counts) {
  std::vector<ContainerObject*> waiting;
  for (const auto& container : containers) {
    if (counts[container.get()] > 0) waiting.push_back(container.get());
  }
  const ContainerObject::ChildVisitor reach = [&](ValueObject& child) {
    const auto entry = counts.find(&child);
    // The count goes up on every visit, but only the step from 0 queues the child, so each
    // container is expanded once and cycles come to an end. The cast holds because the map has
    // only containers from the snapshot as keys. A list of waiting containers replaces recursion,
    // so deep nesting cannot exhaust the native stack.
    if (entry != counts.end() && entry->second++ == 0) waiting.push_back(static_cast<ContainerObject*>(&child));
  };
  while (!waiting.empty()) {
    const ContainerObject* container = waiting.back();
    waiting.pop_back();
    container->visitChildren(reach);
  }
}

// Roughly, in bytes.
size_t sizeOf(const ContainerObject& object) {
  if (const auto* list = dynamic_cast<const ListStorage*>(&object))
    return sizeof *list + list->elements.capacity() * sizeof(ScriptValue);
  if (const auto* list = dynamic_cast<const PropListStorage*>(&object))
    return sizeof *list + list->pairs.capacity() * sizeof(PropPair);
  if (const auto* script = dynamic_cast<const ScriptBlock*>(&object)) return script->byteSize();
  if (const auto* instance = dynamic_cast<const ScriptInstance*>(&object))
    return sizeof *instance + instance->properties.size() * sizeof(SymbolTable::Entry);
  return sizeof object;
}

void dumpObjects(VmContext& vm, std::string_view heading, const ObjectList& objects) {
  zvq_TraceOut(&vm, heading);
  for (const auto& object : objects.snapshot()) {
    // The snapshot being walked holds a reference too, so one is subtracted to show the count
    // without it.
    zvq_TraceOut(&vm, "%lx type=%v refCount=%ld size=%ld\n", object->serial(), ScriptValue(object->ilk(vm)),
                 object->refCount() - 1, sizeOf(*object));
  }
}

ScriptValue statistics(VmContext& vm) {
  const VmGlobals& globals = vm.globals;
  int64_t contexts = 0, recordedScripts = 0, loadedScripts = 0;
  for (const auto& slot : globals.slots) {
    if (!slot) continue;
    ++contexts;
    recordedScripts += slot->context.loadedCount;
    loadedScripts += std::ranges::count_if(slot->context.entries, &ScriptEntry::script);
  }
  const int64_t references = std::ssize(globals.references.snapshot());
  const int64_t roots = std::ssize(globals.roots.snapshot());
  // The counts are taken before the answer is built, so the property list that carries them is not
  // among them.
  const std::pair<std::string_view, int64_t> rows[] = {
      {"freed", 0},
      {"compound", references + roots},
      {"ref", references},
      {"root", roots},
      // The shared strings of one character are the machine's, as a short string would be no block at all.
      {"simple", ValueObject::liveCount() - references - roots - std::ssize(globals.asciiCharacters)},
      {"threads", std::ssize(globals.contexts)},
      {"contexts", contexts},
      {"scripts", recordedScripts},
      {"actual", loadedScripts},
  };
  std::vector<PropPair> pairs;
  for (const auto& [key, count] : rows) pairs.push_back({sym_NameStoreFind(key), count});
  return val_NewPropList(vm, std::move(pairs));
}

bool zvq_CollectGarbage(ScriptCall& call) {
  VmGlobals& globals = call.vm.globals;
  switch (call.message) {
    case sym::free: return call.answer(collectGarbage(globals));
    case sym::stats:
      if (call.integerOr(2, 0)) {
        dumpObjects(call.vm, "\n\nRoot Objects: \n", globals.roots);
        dumpObjects(call.vm, "\nReference Objects: \n", globals.references);
      }
      return call.answer(statistics(call.vm));
    case sym::protect:
      // Walking a snapshot keeps the loop steady whatever pushBack does to the lists. Containers
      // that are not on the reference list are never candidates for collection, and what they hold
      // counts as held from outside.
      for (const auto& container : globals.references.snapshot()) globals.roots.pushBack(*container);
      return call.answer();
    default: return false;
  }
}

class SweepObject final : public ValueObject {
 public:
  Symbol ilk(VmContext&) const override { return sym::sweep; }
  bool handleMessage(ScriptCall& call) override { return zvq_CollectGarbage(call); }
};

}  // namespace

size_t collectGarbage(VmGlobals& globals) {
  Snapshot containers = globals.references.snapshot();
  OutsideCounts counts = countOutsideReferences(containers);
  markReachable(containers, counts);
  // What stays in the snapshot is garbage. If A and B hold only each other while a variable holds
  // C, which holds D, then C starts above 0 and D is reached from it, so A and B remain and the
  // answer is 2.
  std::erase_if(containers, [&](const auto& container) { return counts[container.get()] > 0; });
  // Emptying A drops its reference to B, but the snapshot still holds B, so no container on it is
  // destroyed while the loop runs. They go when the snapshot does, after its size has been read
  // for the answer.
  for (const auto& garbage : containers) garbage->releaseChildren();
  return containers.size();
}

ScriptValue bi_Sweep(ScriptCall&) { return makeRef<SweepObject>(); }

}  // namespace ruvi
