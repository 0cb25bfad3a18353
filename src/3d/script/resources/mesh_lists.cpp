// A mesh's lists as scripts read and write them, whole or by place from 1: vertices and normals, colours, and the
// texture coordinates of each layer.
#include <algorithm>
#include <array>
#include <vector>

#include "3d/script/resources/mesh_object.h"
#include "3d/script/support/conversions.h"
#include "interfaces/host/results.h"
#include "interfaces/host/rich_values.h"

namespace ruvi {

using namespace mesh_index;

namespace {

// A new list of `count` items, each made from its engine index.
template <class ItemAt>
ZunResult listOf(IZunMmList& lists, uint32_t count, ItemAt itemAt, ScriptValue& out) {
  // The list is made before the first item, so a count of 0 answers an empty list rather than
  // void. If an item fails, out keeps the items appended so far and the error is returned.
  if (const ZunResult result = lists.NewList(out); failed(result)) return result;
  for (uint32_t index = 0; index < count; ++index) {
    ScriptValue item;
    if (const ZunResult result = itemAt(index, item); failed(result)) return result;
    if (const ZunResult result = lists.Append(out, item); failed(result)) return result;
  }
  return kOk;
}

// Every item of the script's list is converted before any is stored, so that a list with one item of the wrong
// type, or a number out of range, changes nothing; the mesh's model hears of the stores once.
template <class Item, class Convert, class Store>
ZunResult storeConverted(CQLXMeshGenerator& mesh, IZunMmList& lists, const ScriptValue& value, Convert convert,
                         Store store) {
  // A negative count marks a value that is not a list. It must be caught before the cast to size_t
  // below, which would turn it into a huge size.
  const int32_t count = lists.Count(value);
  if (count < 0) return kErrTypeMismatch;
  std::vector<Item> items(static_cast<size_t>(count));
  for (int32_t at = 0; at < count; ++at) {
    ScriptValue item;
    // Script lists count from 1 and the vector from 0, hence at + 1 here and items[at] below.
    if (const ZunResult result = lists.GetAt(value, at + 1, item); failed(result)) return result;
    if (const ZunResult result = convert(item, items[at]); failed(result)) return result;
  }
  mesh.BeginEdits();
  ZunResult stored = kOk;
  // A failed store ends the loop through its condition instead of a return, so that EndEdits still
  // closes the bracket opened by BeginEdits. Items stored before the failure stay: if the fifth is
  // refused, the first four remain changed.
  for (size_t index = 0; index < items.size() && !failed(stored); ++index) {
    stored = store(static_cast<uint32_t>(index), items[index]);
  }
  mesh.EndEdits();
  return stored;
}

}  // namespace

// Keeps two outcomes apart. A value that is no number returns the conversion's error, while a
// number below 1 or beyond the 32-bit range succeeds with an empty index. Callers then decide what
// an empty index means.
ZunResult CZun3dGenMesh::placeOf(const ScriptValue& number, std::optional<uint32_t>& index) {
  int64_t place = 0;
  if (const ZunResult result = utils().ValueToInteger(number, place); failed(result)) return result;
  index = engineIndex(place);
  return kOk;
}

// Serves both vertices and normals; the member pointers in list choose the getter and the count.
ZunResult CZun3dGenMesh::getVectors(const VectorList& list, ValueSpan indexes, ScriptValue& out) {
  IZunMmVectorServices* services = vectors();
  if (!services) return kErrNoInterface;
  const auto vectorAt = [&](std::optional<uint32_t> index, ScriptValue& value) {
    // A single item that the mesh does not have reads as this zero vector, without an error.
    MmVector vector{0, 0, 0, 1};
    if (const QLXVector3* stored = index ? (mesh_->*list.get)(*index) : nullptr) {
      vector = {stored->x, stored->y, stored->z, 1};
    }
    return services->VectorToValue(vector, value);
  };
  if (indexes.size() == 1) {
    std::optional<uint32_t> index;
    if (const ZunResult result = placeOf(indexes[0], index); failed(result)) return result;
    return vectorAt(index, out);
  }
  const auto vectorOf = [&](uint32_t index, ScriptValue& value) { return vectorAt(index, value); };
  return listOf(lists(), desc().*list.count, vectorOf, out);
}

// One index sets one row, and otherwise the value must be a whole list. Both paths go through the
// same store, which turns an engine refusal into a bad index error.
ZunResult CZun3dGenMesh::setVectors(const VectorList& list, ValueSpan indexes, const ScriptValue& value) {
  IZunMmVectorServices* services = vectors();
  if (!services) return kErrNoInterface;
  const auto store = [&](uint32_t index, const MmVector& vector) {
    return qlxFailed((mesh_->*list.set)(index, QLXVector3{vector[0], vector[1], vector[2]})) ? kErr3dBadIndex : kOk;
  };
  if (indexes.size() == 1) {
    std::optional<uint32_t> index;
    if (const ZunResult result = placeOf(indexes[0], index); failed(result)) return result;
    MmVector vector{};
    if (const ZunResult result = ReadFiniteVector(*services, value, vector); failed(result)) return result;
    // The value is read before the index is examined, so a bad vector is an error even when the
    // number names no element. A good vector with such a number is dropped without an error.
    return index ? store(*index, vector) : kOk;
  }
  const auto convert = [&](const ScriptValue& item, MmVector& vector) {
    const ZunResult result = ReadFiniteVector(*services, item, vector);
    // Within a list, an out of range component keeps its own error; other failures are reported as
    // a type mismatch of the list.
    return result == kErrOutOfRange || !failed(result) ? result : kErrTypeMismatch;
  };
  return storeConverted<MmVector>(*mesh_, lists(), value, convert, store);
}

ZunResult CZun3dGenMesh::colorValue(uint32_t index, ScriptValue& out) {
  IZunMmColor* services = colors();
  if (!services) return kErrNoInterface;
  ColorRecord record;  // an index colour 0 beyond the list
  if (const QLXColor4* stored = mesh_->GetColor(index)) {
    // The clamp comes before the cast because converting a float that does not fit in a byte is
    // undefined. The cast truncates: 0.5 gives 127.5 and then 127, while 1.2 gives 306, held to
    // 255.
    const auto channel = [](float level) { return static_cast<uint8_t>(std::clamp(level * 255.0f, 0.0f, 255.0f)); };
    record = ColorRecord::fromRgb(channel(stored->r), channel(stored->g), channel(stored->b));
  }
  out = services->ColorToValue(record);
  return kOk;
}

ZunResult CZun3dGenMesh::getColors(ValueSpan indexes, ScriptValue& out) {
  // A number that names no element, such as 0, answers this void. A number past the end goes on to
  // colorValue and answers its default colour instead.
  out = ScriptValue::makeVoid();
  if (indexes.size() == 1) {
    std::optional<uint32_t> index;
    if (const ZunResult result = placeOf(indexes[0], index); failed(result)) return result;
    return index ? colorValue(*index, out) : kOk;
  }
  const auto colorOf = [&](uint32_t index, ScriptValue& value) { return colorValue(index, value); };
  // colorCount is 0 for a mesh without a colour set, which gives an empty list.
  return listOf(lists(), colorCount(desc()), colorOf, out);
}

ZunResult CZun3dGenMesh::setColor(uint32_t index, const ColorRecord& color) {
  // A colour past the mesh's list is refused, as a vertex, a normal or a texture coordinate there is, not lost.
  if (!mesh_->GetColor(index)) return kErr3dBadIndex;
  const std::array<float, 3> levels = ColorToFloats(callback(), color);
  // The script's colour carries no alpha into the mesh, so each stored colour is fully opaque.
  return qlxFailed(mesh_->SetColor(index, QLXColor4{levels[0], levels[1], levels[2], 1.0f})) ? kErr3dBadIndex : kOk;
}

ZunResult CZun3dGenMesh::setColors(ValueSpan indexes, const ScriptValue& value) {
  IZunMmColor* services = colors();
  if (!services) return kErrNoInterface;
  // More than one index is accepted and changes nothing.
  if (indexes.size() > 1) return kOk;
  if (indexes.size() == 1) {
    std::optional<uint32_t> index;
    if (const ZunResult result = placeOf(indexes[0], index); failed(result)) return result;
    ColorRecord color;
    // A single colour passes on the conversion's own error, whereas the list path below reports a
    // type mismatch.
    if (const ZunResult result = services->ValueToColor(value, color); failed(result)) return result;
    return index ? setColor(*index, color) : kOk;
  }
  const auto convert = [&](const ScriptValue& item, ColorRecord& color) {
    return failed(services->ValueToColor(item, color)) ? kErrTypeMismatch : kOk;
  };
  const auto store = [&](uint32_t index, const ColorRecord& color) { return setColor(index, color); };
  return storeConverted<ColorRecord>(*mesh_, lists(), value, convert, store);
}

// A coordinate that the layer does not have reads as the pair 0, 0.
ZunResult CZun3dGenMesh::coordinateValue(uint32_t index, uint32_t layer, ScriptValue& out) {
  std::array<float, 2> uv{};
  if (const QLXTexCoord2* stored = mesh_->GetTexCoord(index, layer)) uv = {stored->u, stored->v};
  return FloatsToList(callback(), uv, out);
}

// Both numbers are converted before the engine is called, so a bad second number does not leave a
// changed first one. The value must be a list of exactly two.
ZunResult CZun3dGenMesh::setCoordinateFromList(uint32_t index, uint32_t layer, const ScriptValue& value) {
  if (lists().Count(value) != 2) return kErrTypeMismatch;
  std::array<float, 2> uv{};
  for (int32_t at = 0; at < 2; ++at) {
    ScriptValue item;
    if (const ZunResult result = lists().GetAt(value, at + 1, item); failed(result)) return result;
    if (const ZunResult result = ReadFiniteFloat(utils(), item, uv[at]); failed(result)) return result;
  }
  const QLXTexCoord2 coordinate{uv[0], uv[1]};
  return qlxFailed(mesh_->SetTexCoord(index, layer, coordinate)) ? kErr3dBadIndex : kOk;
}

ZunResult CZun3dGenMesh::getLayerCoordinates(int64_t layer, ValueSpan indexes, ScriptValue& out) {
  out = ScriptValue::makeVoid();
  // This check also protects the access to numTexCoords below, which is indexed by the layer less
  // 1. Script layer 1 is engine layer 0.
  if (layer < 1 || layer > desc().numTexLayers) return kErr3dBadIndex;
  const auto engineLayer = static_cast<uint32_t>(layer - 1);
  if (indexes.size() == 1) {
    std::optional<uint32_t> index;
    if (const ZunResult result = placeOf(indexes[0], index); failed(result)) return result;
    // An empty index leaves out void, as with colours.
    return index ? coordinateValue(*index, engineLayer, out) : kOk;
  }
  const auto coordinateOf = [&](uint32_t index, ScriptValue& value) {
    return coordinateValue(index, engineLayer, value);
  };
  return listOf(lists(), desc().numTexCoords[engineLayer], coordinateOf, out);
}

// Unlike storeConverted, the whole-list path converts and stores one pair at a time. An error at
// item 3 is returned with items 1 and 2 already in the mesh.
ZunResult CZun3dGenMesh::setLayerCoordinates(int64_t layer, ValueSpan indexes, const ScriptValue& value) {
  if (layer < 1 || layer > desc().numTexLayers) return kErr3dBadIndex;
  const auto engineLayer = static_cast<uint32_t>(layer - 1);
  if (indexes.size() == 1) {
    std::optional<uint32_t> index;
    if (const ZunResult result = placeOf(indexes[0], index); failed(result)) return result;
    return index ? setCoordinateFromList(*index, engineLayer, value) : kOk;
  }
  const int32_t count = lists().Count(value);
  // A value that is not a list is refused before anything is stored; an empty list succeeds and
  // changes nothing.
  if (count < 0) return kErrTypeMismatch;
  for (int32_t at = 0; at < count; ++at) {
    ScriptValue item;
    if (const ZunResult result = lists().GetAt(value, at + 1, item); failed(result)) return result;
    if (const ZunResult result = setCoordinateFromList(static_cast<uint32_t>(at), engineLayer, item); failed(result)) {
      return result;
    }
  }
  return kOk;
}

}  // namespace ruvi
