/*
 * Lays out, as constant data built at compile time, one entry for each script property of a 3D
 * member, and hands the table out as a span. Small constexpr builders fill in the fields that rows
 * of one kind share; rows that fit none of them are written out in full. Stored rows come first,
 * and the rows from duration on are computed. Other code reaches a row by its position, through
 * member_row::Row, so a row added or moved here has to be added or moved there too.
 */
#include "3d/script/world/member_property_rows.h"

#include <array>

#include "3d/scene/views/view.h"

namespace ruvi {
namespace {

using namespace member_row;

constexpr uint8_t kShown = kPropertyReadable | kPropertyWritable;
constexpr uint8_t kHidden = kShown | kPropertyInternal;
constexpr uint8_t kReadOnly = kPropertyReadable;
// A mask for a row's variant field, not for its access: no bit is set, where flag and choice
// otherwise give kEveryVariant.
constexpr uint8_t kMemberOnly = 0;
// Just under 2^63, about 9.223e18, so a number kept within plus or minus this bound still fits an
// int64_t.
constexpr double kLargest = 9.2e18;

// An Enumeration row's default is a place in its list, counted from 0, so the order of the names
// matters: clickMode starts at 1, which is object.
constexpr std::string_view kClickModes[] = {"boundingBox", "object"};
constexpr std::string_view kStreamModes[] = {"frame", "idle", "manual"};
constexpr std::string_view kPresets[] = {"none",         "topLeft",     "topCenter",  "topRight",     "middleLeft",
                                         "middleCenter", "middleRight", "bottomLeft", "bottomCenter", "bottomRight"};
constexpr std::string_view kNoops[] = {"tib_my_cat"};
// The order has to match kTextureTypeNone, kTextureTypeDefault and kTextureTypeMember, 0 to 2,
// which are written into the row as stored words.
constexpr std::string_view kTextureTypes[] = {"none", "Default", "Member"};

constexpr PropertyDefault same(int64_t number) { return {.number = number}; }
constexpr std::array<PropertyDefault, 2> both(int64_t number) { return {same(number), same(number)}; }
constexpr std::array<PropertyDefault, 2> text(std::string_view value) {
  return {PropertyDefault{.text = value}, PropertyDefault{.text = value}};
}

constexpr PropertyRow flag(std::string_view name, bool on, uint8_t access, uint8_t variant = kEveryVariant) {
  return {.name = name,
          .kind = PropertyKind::Boolean,
          .access = access,
          .variant = variant,
          .defaults = both(on),
          .minimum = 0,
          .maximum = 1};
}
// The default is kept as text. The rows that set literal have a plain name there, such as World or
// NoTexture; the others have an expression, such as vector(0.0, 0.0, 0.0). userData, whose default
// is void, turns typeLocked off.
constexpr PropertyRow value(std::string_view name, std::string_view initial, uint8_t access, bool literal = false,
                            bool typeLocked = true) {
  return {.name = name,
          .kind = PropertyKind::Value,
          .access = access,
          .defaults = text(initial),
          .literal = literal,
          .typeLocked = typeLocked};
}
constexpr PropertyRow choice(std::string_view name, std::span<const std::string_view> names, int64_t initial,
                             uint8_t access, uint8_t variant = kEveryVariant) {
  return {.name = name,
          .kind = PropertyKind::Enumeration,
          .access = access,
          .variant = variant,
          .defaults = both(initial),
          .enumeration = names};
}
// Bounds are as wide as kLargest unless the row narrows them, as percentStreamed does to 0 to 100.
// A String row, here pathName, gets a size of 1024. The image row is written out in the table
// instead, since this builder would give it kMemberOnly.
constexpr PropertyRow computed(std::string_view name, PropertyKind kind, uint8_t access, double minimum = -kLargest,
                               double maximum = kLargest) {
  return {.name = name,
          .kind = kind,
          .access = access,
          .variant = kMemberOnly,
          .computed = true,
          .size = kind == PropertyKind::String ? 1024u : 0u,
          .minimum = minimum,
          .maximum = maximum};
}

// regPoint starts at 120, 160, half of the 240, 320 that ends defaultRect, so it lies in the
// middle of the rectangle; to keep that, change both defaults together.
constexpr PropertyRow kMemberRows[] = {
    flag("imageEnabled", true, kHidden),
    flag("pausedAtStart", false, kShown, kMemberOnly),
    flag("loop", true, kShown, kMemberOnly),
    flag("animationEnabled", true, kShown, kMemberOnly),
    {.name = "startAnimation",
     .kind = PropertyKind::Value,
     .variant = kMemberOnly,
     .defaults = text("Default"),
     .literal = true,
     .typeLocked = true},
    flag("rootLock_Old", false, kHidden, kMemberOnly),
    flag("refLock", false, kHidden, kMemberOnly),
    flag("broadcastProps", true, kHidden),
    flag("eventsEnabled", true, kHidden),
    choice("clickMode", kClickModes, 1, kHidden),
    flag("directToStage", true, kShown),
    {.name = "regPoint",
     .kind = PropertyKind::Point,
     .defaults = {{{.coordinates = {120, 160}}, {.coordinates = {120, 160}}}}},
    {.name = "defaultRect",
     .kind = PropertyKind::Rect,
     .defaults = {{{.coordinates = {0, 0, 240, 320}}, {.coordinates = {0, 0, 240, 320}}}}},
    flag("preload", false, kShown, kMemberOnly),
    {.name = "bufferSize",
     .kind = PropertyKind::Integer,
     .access = kHidden,
     .variant = kMemberOnly,
     .defaults = both(32768),
     .minimum = 0},
    choice("streamMode", kStreamModes, 0, kHidden, kMemberOnly),
    value("activeModel", "World", kHidden, true),
    {.name = "modelScale", .kind = PropertyKind::Float, .access = kHidden, .defaults = both(100), .minimum = 0},
    value("modelPosition", "vector(0.0, 0.0, 0.0)", kHidden),
    value("modelRotation", "vector(0.0, 0.0, 0.0)", kHidden),
    value("diffuseColor", "rgb( 255, 255, 255 )", kShown),
    value("bgColor", "rgb( 0, 0, 0)", kShown),
    value("ambientColor", "rgb( 0, 0, 0 )", kShown),
    value("specularColor", "rgb( 255, 255, 255 )", kShown),
    {.name = "reflectivity", .kind = PropertyKind::Float, .minimum = 0, .maximum = 100},
    value("directionalColor", "rgb( 255, 255, 255 )", kShown),
    choice("directionalPreset", kPresets, 0, kShown),
    value("textureMember", "NoTexture", kShown, true),
    value("defaultCamera", kDefaultViewName, kHidden, true),
    value("cameraPosition", "vector(0.0, 0.0, 250.0)", kShown),
    value("cameraRotation", "vector(0.0, 0.0, 0.0)", kShown),
    choice("noop", kNoops, 0, kShown),
    choice("textureType", kTextureTypes, 1, kShown),
    {.name = "stereosocpyValue", .kind = PropertyKind::Value, .typeLocked = true},
    value("userData", "void", kShown, false, false),
    computed("duration", PropertyKind::Integer, kReadOnly, 0),
    computed("currentAnimations", PropertyKind::Value, kReadOnly),
    computed("percentStreamed", PropertyKind::Integer, kReadOnly, 0, 100),
    computed("bytesStreamed", PropertyKind::Integer, kReadOnly, 0),
    computed("streamSize", PropertyKind::Integer, kReadOnly, 0),
    computed("state", PropertyKind::Integer, kReadOnly, 0, 0x7FFFFFFF),
    computed("pathName", PropertyKind::String, kShown),
    computed("linked", PropertyKind::Boolean, kShown, 0, 1),
    computed("modelList", PropertyKind::Value, kReadOnly | kPropertyInternal),
    computed("cameraList", PropertyKind::Value, kReadOnly | kPropertyInternal),
    computed("FileSaveMode", PropertyKind::Value, kShown),
    computed("PrimitiveOrientation", PropertyKind::Value, kShown),
    computed("debugFlags", PropertyKind::Integer, kShown, 0, 0xFFFF),
    computed("rootLock", PropertyKind::Boolean, kShown, 0, 1),
    {.name = "image", .kind = PropertyKind::Value, .access = kReadOnly, .computed = true},
    computed("modelResource", PropertyKind::Value, kShown),
    computed("model", PropertyKind::Value, kShown),
    computed("light", PropertyKind::Value, kShown),
    computed("shader", PropertyKind::Value, kShown),
    computed("texture", PropertyKind::Value, kShown),
    computed("camera", PropertyKind::Value, kShown),
    computed("motion", PropertyKind::Value, kShown),
    computed("group", PropertyKind::Value, kShown),
};
// kLastPaletteRow is 57, so the table needs 58 rows, the last eight being modelResource to group.
// A row added on one side alone stops the build, but two swapped rows do not, as only the count is
// compared.
static_assert(std::size(kMemberRows) == kLastPaletteRow + 1);

}  // namespace

// The table is private to this file; the span stays valid for the whole run.
std::span<const PropertyRow> MemberPropertyRows() { return kMemberRows; }

}  // namespace ruvi
