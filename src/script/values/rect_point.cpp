/*
 * Gives the lists of kind Rect and Point their named coordinates and geometry methods. A message
 * is looked up among the methods of the list's kind, then among the shared ones, and otherwise
 * goes to the plain list code. Most methods turn the list into a ScriptRect or ScriptPoint, let a
 * geo_ function do the work and build a new list from the result, so the receiver stays unchanged
 * and the result has integer coordinates. The quad functions work apart from this, on floats.
 */
#include "script/values/rect_point.h"

#include <algorithm>

#include "script/collections/list_methods.h"

namespace ruvi {
namespace {

// These are positions in the list's elements, and the name tables below must keep the same order,
// because indexOfName uses a name's place in its table as the element index.
enum RectIndex : size_t { kLeft, kTop, kRight, kBottom };
enum PointIndex : size_t { kH, kV };

constexpr Symbol kRectNames[] = {sym::left, sym::top, sym::right, sym::bottom};
constexpr Symbol kPointNames[] = {sym::locH, sym::locV};

// Any kind but Rect gets the point names, so callers must pass a rect or a point.
std::span<const Symbol> namesOf(const ListObject& list) {
  if (list.listKind() == ListKind::Rect) return kRectNames;
  return kPointNames;
}

std::optional<size_t> indexOfName(const ListObject& list, Symbol name) {
  const auto names = namesOf(list);
  const auto found = std::ranges::find(names, name);
  return found == names.end() ? std::nullopt : std::optional<size_t>(found - names.begin());
}

ScriptValue coordinateAt(const ListObject& list, size_t index) {
  return index < list.elements.size() ? list.elements[index] : ScriptValue(0);
}

void setCoordinate(ListObject& list, size_t index, ScriptValue value) {
  // Setting the bottom of a rect cut down to two elements first grows it to four, with 0 for the
  // missing right.
  if (index >= list.elements.size()) list.elements.resize(index + 1, 0);
  list.elements[index] = std::move(value);
}

int64_t integerAt(VmContext& vm, const ListObject& list, size_t index) {
  return val_ToInteger(vm, coordinateAt(list, index)).value_or(0);
}

ScriptRect rectOf(VmContext& vm, const ListObject& list) {
  // The list has left before top, ScriptRect has top before left: rect(10, 20, 110, 70) becomes
  // {20, 10, 70, 110}.
  return {integerAt(vm, list, kTop), integerAt(vm, list, kLeft), integerAt(vm, list, kBottom),
          integerAt(vm, list, kRight)};
}

ScriptPoint pointOf(VmContext& vm, const ListObject& list) {
  return {.v = integerAt(vm, list, kV), .h = integerAt(vm, list, kH)};
}

ScriptValue val_BuildGeometry(ScriptCall& call, ListKind kind) {
  std::vector<ScriptValue> coordinates;
  coordinates.reserve(call.count());
  for (int n = 1; n <= call.count(); ++n) {
    // A float stays a float only under dot syntax; any other argument is read as an integer.
    coordinates.push_back(call[n].isFloat() && call.vm.dotSyntax() ? call[n] : ScriptValue(call.integer(n)));
  }
  return val_NewList(call.vm, std::move(coordinates), kind);
}

std::optional<ScriptRect> rectArgument(ScriptCall& call, int n) {
  const auto rect = val_ToRect(call.vm, call[n]);
  if (!rect) call.fail(ScriptError::RectExpected, call[n]);
  return rect;
}

template <auto change>
ScriptValue moveEdges(ListObject& rect, ScriptCall& call) {
  // In a method call position 1 is the receiver, so the script's own arguments start at 2. The
  // counts given to expectCount include the receiver too.
  const int64_t dh = call.integer(2), dv = call.integer(3);
  return val_NewRect(call.vm, change(rectOf(call.vm, rect), dh, dv));
}

template <auto combine>
ScriptValue combineRects(ListObject& rect, ScriptCall& call) {
  const auto other = call.expectCount(2) ? rectArgument(call, 2) : std::nullopt;
  return other ? val_NewRect(call.vm, combine(rectOf(call.vm, rect), *other)) : ScriptValue();
}

ScriptValue map(ListObject& list, ScriptCall& call) {
  const auto from = call.expectCount(3) ? rectArgument(call, 2) : std::nullopt;
  // The second rect is read only if the first was good, so one bad call reports one error.
  const auto to = from ? rectArgument(call, 3) : std::nullopt;
  if (!to) return {};
  if (list.listKind() == ListKind::Rect)
    return val_NewRect(call.vm, geo_MapScriptRect(rectOf(call.vm, list), *from, *to));
  return val_NewPoint(call.vm, geo_MapScriptPoint(pointOf(call.vm, list), *from, *to));
}

ScriptValue rectFromPoints(ListObject& point, ScriptCall& call) {
  if (!call.expectCount(2)) return {};
  const auto corner = val_ToPoint(call.vm, call[2]);
  if (!corner) return call.fail(ScriptError::PointExpected, call[2]);
  // The receiver becomes the top left corner and the argument the bottom right, without sorting:
  // point(50, 60) with point(10, 20) gives a left of 50 and a right of 10.
  return val_NewRect(call.vm, geo_PointsToScriptRect(pointOf(call.vm, point), *corner));
}

ScriptValue inside(ListObject& point, ScriptCall& call) {
  const auto rect = call.expectCount(2) ? rectArgument(call, 2) : std::nullopt;
  return rect && geo_PointInScriptRect(pointOf(call.vm, point), *rect);
}

std::optional<size_t> nameArgument(ScriptCall& call, const ListObject& list) {
  const Symbol name = call.symbol(2);
  // Stops here if the argument was no symbol, so that its error is not followed by a second one
  // about an unknown property.
  if (call.failed()) return std::nullopt;
  const auto index = indexOfName(list, name);
  if (!index) call.fail(ScriptError::NoSuchProperty, name);
  return index;
}

ScriptValue getaProp(ListObject& list, ScriptCall& call) {
  const auto index = nameArgument(call, list);
  return index ? coordinateAt(list, *index) : ScriptValue();
}

ScriptValue setaProp(ListObject& list, ScriptCall& call) {
  if (const auto index = call.expectCount(3) ? nameArgument(call, list) : std::nullopt) {
    // The value is stored as given, without the number check that setGeometryProperty makes.
    setCoordinate(list, *index, call[3]);
  }
  return 0;
}

ScriptValue getPropAt(ListObject& list, ScriptCall& call) {
  // The limit is the number of names, not of stored elements, so a shortened rect still tells all
  // four.
  const auto index = indexArgument(call, 2, namesOf(list).size());
  return index ? ScriptValue(namesOf(list)[*index]) : ScriptValue();
}

ScriptValue ilk(ListObject& list, ScriptCall& call) {
  return answerCollectionIlk(call, list.ilk(call.vm), list.ilk(call.vm));
}

// Takes a message and does nothing. Its rows in the shared table keep calls such as add, deleteAt
// and sort from reaching val_ListMessage, where they would act on the coordinates as on any list.
// List messages without a row still get there.
ScriptValue ignore(ListObject&, ScriptCall&) { return kVoid; }

constexpr MethodRow<ListObject> kRectMethods[] = {
    {sym::offset, moveEdges<geo_OffsetScriptRect>},
    {sym::inflate, moveEdges<geo_InflateScriptRect>},
    {sym::intersect, combineRects<geo_IntersectScriptRect>},
    {sym::union_, combineRects<geo_UnionScriptRect>},
};

constexpr MethodRow<ListObject> kPointMethods[] = {
    {sym::rect, rectFromPoints},
    {sym::inside, inside},
};

constexpr MethodRow<ListObject> kSharedMethods[] = {
    {sym::map, map},         {sym::getaProp, getaProp}, {sym::setaProp, setaProp}, {sym::getPropAt, getPropAt},
    {sym::ilk, ilk},         {sym::add, ignore},        {sym::addAt, ignore},      {sym::append, ignore},
    {sym::deleteAt, ignore}, {sym::deleteAll, ignore},  {sym::deleteProp, ignore}, {sym::sort, ignore},
};

const MethodRow<ListObject>* findMethod(const ListObject& list, Symbol message) {
  const auto* own =
      list.listKind() == ListKind::Rect ? findRow(kRectMethods, message) : findRow(kPointMethods, message);
  // No message is in both a kind's own table and the shared one; if one were added to both, the
  // kind's own row would win.
  return own ? own : findRow(kSharedMethods, message);
}

ScriptValue extentOf(VmContext& vm, const ListObject& rect, size_t from, size_t to) {
  uint64_t extent = 0;
  // Each pass subtracts the previous result from the edge: for 10 and 110, first 10 - 0 = 10, then
  // 110 - 10 = 100. Unsigned arithmetic makes extreme edges wrap, and a right edge left of the
  // left one gives a negative width.
  for (const size_t index : {from, to}) {
    const auto edge = val_ToInteger(vm, coordinateAt(rect, index));
    // Unlike integerAt, this reports an edge that is no number instead of taking it as 0.
    if (!edge) {
      zvq_SetError(vm, ScriptError::NumberExpected, coordinateAt(rect, index));
      return 0;
    }
    extent = static_cast<uint64_t>(*edge) - extent;
  }
  return static_cast<int64_t>(extent);
}

}  // namespace

ScriptValue val_NewRect(VmContext& vm, const ScriptRect& rect) {
  return val_NewList(vm, {rect.left, rect.top, rect.right, rect.bottom}, ListKind::Rect);
}

ScriptValue val_NewPoint(VmContext& vm, ScriptPoint point) {
  return val_NewList(vm, {point.h, point.v}, ListKind::Point);
}

std::optional<ScriptRect> val_ToRect(VmContext& vm, const ScriptValue& value) {
  const ListObject* list = val_AsList(value);
  return list && list->listKind() == ListKind::Rect ? std::optional(rectOf(vm, *list)) : std::nullopt;
}

std::optional<ScriptPoint> val_ToPoint(VmContext& vm, const ScriptValue& value) {
  const ListObject* list = val_AsList(value);
  return list && list->listKind() == ListKind::Point ? std::optional(pointOf(vm, *list)) : std::nullopt;
}

ZunResult val_GetFloatPair(VmContext& vm, const ScriptValue& value, GfxPointD& point) {
  const ListObject* list = val_AsList(value);
  // Any list with at least two elements will do, whatever its kind; further elements are ignored.
  if (!list || list->elements.size() <= kV) return kErrPointExpected;
  const auto x = val_ToFloat(vm, list->elements[kH]);
  const auto y = val_ToFloat(vm, list->elements[kV]);
  if (!x || !y) return kErrFloatExpected;
  // Written only once both numbers are known, so a failure leaves the caller's point untouched.
  point = {*x, *y};
  return kOk;
}

ZunResult val_GetQuad(VmContext& vm, const ScriptValue& value, GfxQuad& quad) {
  const ListObject* list = val_AsList(value);
  if (!list) return kErrPointExpected;
  for (size_t corner = 0; corner < quad.size(); ++corner) {
    const ZunResult result = val_GetFloatPair(vm, val_ListPeekAt(*list, corner), quad[corner]);
    // Corners before the failing one have already been written, so after an error the quad may be
    // a mix of old and new.
    if (failed(result)) return result;
  }
  return kOk;
}

ScriptValue val_NewFloatPair(VmContext& vm, GfxPointD point) {
  // Passes the floats on as they are, where val_NewPoint takes integers.
  return val_NewList(vm, {point.x, point.y}, ListKind::Point);
}

ScriptValue val_SetQuad(VmContext& vm, const GfxQuad& quad) {
  std::vector<ScriptValue> corners;
  for (const GfxPointD& corner : quad) corners.push_back(val_NewFloatPair(vm, corner));
  // The outer list is a plain one in the quad's order, which is how val_GetQuad reads it back.
  return val_NewList(vm, std::move(corners));
}

ScriptValue val_NewRectFromArgs(ScriptCall& call) { return val_BuildGeometry(call, ListKind::Rect); }
ScriptValue val_NewPointFromArgs(ScriptCall& call) { return val_BuildGeometry(call, ListKind::Point); }

ScriptValue geometryMessage(ListObject& list, ScriptCall& call) {
  const auto* method = findMethod(list, call.message);
  return method ? method->run(list, call) : val_ListMessage(list, call);
}

// True also for the ignored messages, but false for those that only val_ListMessage might answer.
bool geometryRespondsTo(const ListObject& list, Symbol message) { return findMethod(list, message) != nullptr; }

bool getGeometryProperty(VmContext& vm, const ListObject& list, Symbol name, ScriptValue& out) {
  if (const auto index = indexOfName(list, name)) {
    out = coordinateAt(list, *index);
    return true;
  }
  // Width and height are worked out from the edges and belong to rects alone; a point leaves them
  // to the caller.
  if (list.listKind() != ListKind::Rect || (name != sym::width && name != sym::height)) return false;
  out = name == sym::width ? extentOf(vm, list, kLeft, kRight) : extentOf(vm, list, kTop, kBottom);
  return true;
}

bool setGeometryProperty(VmContext& vm, ListObject& list, Symbol name, const ScriptValue& value) {
  const auto index = indexOfName(list, name);
  // Width and height are not in the name table, so they can't be set here.
  if (!index) return false;
  // The conversion also serves as the check: if it fails, the coordinate keeps its old value, yet
  // the name counts as handled. Under dot syntax the value itself is stored, so 2.5 stays 2.5.
  if (const auto number = val_ToIntegerOrError(vm, value))
    setCoordinate(list, *index, vm.dotSyntax() ? value : ScriptValue(*number));
  return true;
}

}  // namespace ruvi
