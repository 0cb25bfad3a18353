/*
 * Answers script reads and writes of a property table and streams the values. Rows, values and
 * name symbols are parallel sequences under one index. A read goes from get through toValue; a
 * write goes from set through fromValue, swaps the value in and tells the owner through notify.
 * Computed rows hold nothing here: get and set turn to the owner's callback for them, and resets,
 * copies and streams pass over them. The stream carries no row names or kinds, so streamOut and
 * streamIn must walk the table alike.
 */
#include "3d/script/properties/property_set.h"

#include "3d/script/properties/property_values.h"

#include <algorithm>
#include <cmath>

#include "graphics/color/color_record.h"
#include "interfaces/host/lists.h"
#include "interfaces/host/player.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/host/values.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"

namespace ruvi {
namespace {

using namespace property_values;

Symbol symbolOf(IZunMmUtils& utils, std::string_view name) {
  Symbol symbol{};
  utils.StringToSymbol(name, symbol);
  return symbol;
}

}  // namespace

// The rows are kept as a span, so the table must outlive the set. Values start as monostate, not
// as defaults: until a reset, a set or a stream fills a row, it reads as zero, empty or void.
PropertySet::PropertySet(std::span<const PropertyRow> rows, int32_t version, IZunCallback& host)
    : rows_(rows), values_(rows.size()), version_(version), host_(&host), utils_(query<IZunMmUtils>(host)) {
  for (const PropertyRow& row : rows_) symbols_.push_back(utils_ ? symbolOf(*utils_, row.name) : Symbol{});
}

PropertySet::~PropertySet() = default;

bool PropertySet::applies(const PropertyRow& row) const {
  return row.variant == kEveryVariant || row.variant == variant_ || variant_ == kSeesEveryRow;
}

// The first row with the symbol decides. If it is hidden the answer is -1 at once, with no look at
// later rows, so a name should stand in a table once.
int32_t PropertySet::findRow(Symbol name) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (symbols_[i] != name) continue;
    return (rows_[i].access & kPropertyInternal) || !applies(rows_[i]) ? -1 : static_cast<int32_t>(i);
  }
  return -1;
}

// With no callback, a change counts as accepted; a GetComputed then leaves monostate, which
// toValue turns into zero, empty or void.
ZunResult PropertySet::notify(size_t row, PropertyChange change, PropertyValue& value) {
  return changed_ ? changed_(row, change, value) : kOk;
}

PropertyValue PropertySet::defaultOf(size_t index) const {
  const PropertyRow& row = rows_[index];
  const PropertyDefault& given = row.defaults[variant_ == 1 ? 1 : 0];
  switch (row.kind) {
    case PropertyKind::Integer:
    case PropertyKind::Boolean:
    case PropertyKind::Enumeration: return given.number;
    case PropertyKind::Point: return GfxPoint{given.coordinates[0], given.coordinates[1]};
    case PropertyKind::Rect:
      return GfxRect{given.coordinates[0], given.coordinates[1], given.coordinates[2], given.coordinates[3]};
    case PropertyKind::Float: return static_cast<float>(given.number);
    // The size counts the terminator: 16 keeps at most 15 characters, 0 keeps none. The test stops
    // 0 - 1 from wrapping to a huge length.
    case PropertyKind::String: return std::string(given.text.substr(0, row.size ? row.size - 1 : 0));
    case PropertyKind::Value: {
      if (given.text.empty()) return ScriptValue::makeVoid();
      if (row.literal) return ScriptValue(given.text);
      // The text is a script expression, evaluated as `value` evaluates it.
      const auto player = query<IZunVtPlayer>(*host_);
      ScriptValue result = ScriptValue::makeVoid();
      const ScriptValue argument[] = {ScriptValue(given.text)};
      if (!player || !utils_ || failed(player->CallHandler(symbolOf(*utils_, "value"), argument, &result))) {
        return ScriptValue::makeVoid();
      }
      return result;
    }
  }
  return std::monostate{};
}

// Takes the value as an argument so that get can pass a stored one or one just computed. A value
// of another alternative than the row's kind reads as zero or empty. utils_ is used unchecked, so
// callers test it first.
ZunResult PropertySet::toValue(size_t index, const PropertyValue& value, ScriptValue& out) const {
  const PropertyRow& row = rows_[index];
  switch (row.kind) {
    case PropertyKind::Integer:
    case PropertyKind::Boolean: out = std::get_if<int64_t>(&value) ? *std::get_if<int64_t>(&value) : 0; return kOk;
    case PropertyKind::Point:
      out = utils_->PointToValue(std::get_if<GfxPoint>(&value) ? *std::get_if<GfxPoint>(&value) : GfxPoint{});
      return kOk;
    case PropertyKind::Rect:
      out = utils_->RectToValue(std::get_if<GfxRect>(&value) ? *std::get_if<GfxRect>(&value) : GfxRect{});
      return kOk;
    case PropertyKind::Float:
      out = static_cast<double>(std::get_if<float>(&value) ? *std::get_if<float>(&value) : 0.0f);
      return kOk;
    case PropertyKind::String:
      out = std::get_if<std::string>(&value) ? *std::get_if<std::string>(&value) : "";
      return kOk;
    case PropertyKind::Enumeration: {
      const int64_t at = std::get_if<int64_t>(&value) ? *std::get_if<int64_t>(&value) : 0;
      // A stored index outside the table answers its first name.
      const size_t place = at >= 0 && static_cast<size_t>(at) < row.enumeration.size() ? static_cast<size_t>(at) : 0;
      // Place 0 exists only if the table has a name, so an empty table must leave before the
      // lookup.
      if (row.enumeration.empty()) return kErrNoSuchProperty;
      out = symbolOf(*utils_, row.enumeration[place]);
      return kOk;
    }
    case PropertyKind::Value: {
      const ScriptValue* held = std::get_if<ScriptValue>(&value);
      out = held ? *held : ScriptValue::makeVoid();
      // A stored list is handed out as a copy, so that changing it does not change the property.
      if (!row.computed && held && utils_->ValueType(*held) == MmValueType::List) {
        const auto player = query<IZunVtPlayer>(*host_);
        if (!player) return kErrNotAvailable;
        const ScriptValue argument[] = {*held};
        return player->CallHandler(symbolOf(*utils_, "duplicate"), argument, &out);
      }
      return kOk;
    }
  }
  return kErrNoSuchProperty;
}

// Writes to out on success alone. The row's limits, size and names are applied here, for set and
// keeps alike; access, variant and type lock are set's to check.
ZunResult PropertySet::fromValue(size_t index, const ScriptValue& value, PropertyValue& out) const {
  const PropertyRow& row = rows_[index];
  switch (row.kind) {
    case PropertyKind::Integer:
    case PropertyKind::Boolean: {
      int64_t number = 0;
      if (const ZunResult converted = utils_->ValueToInteger(value, number); failed(converted)) return converted;
      // With limits 0 and 255, 300 is stored as 255. The default limits, plus and minus 9.2e18,
      // lie inside the int64_t range, which keeps the cast back defined; limits given in a table
      // must lie inside it too.
      out = static_cast<int64_t>(std::clamp<double>(static_cast<double>(number), row.minimum, row.maximum));
      return kOk;
    }
    case PropertyKind::Float: {
      double number = 0;
      if (const ZunResult converted = utils_->ValueToFloat(value, number); failed(converted)) return converted;
      // std::clamp would return a NaN unchanged, since it compares false with both limits, so it
      // is refused first. An infinity simply clamps to a limit.
      if (std::isnan(number)) return kErrOutOfRange;
      out = static_cast<float>(std::clamp(number, row.minimum, row.maximum));
      return kOk;
    }
    case PropertyKind::Point: {
      GfxPoint point;
      if (const ZunResult converted = utils_->ValueToPoint(value, point); failed(converted)) return converted;
      out = point;
      return kOk;
    }
    case PropertyKind::Rect: {
      GfxRect rect;
      if (const ZunResult converted = utils_->ValueToRect(value, rect); failed(converted)) return converted;
      out = rect;
      return kOk;
    }
    case PropertyKind::String: {
      std::string text;
      if (const ZunResult converted = utils_->ValueToString(value, text); failed(converted)) return converted;
      text.resize(std::min<size_t>(text.size(), row.size ? row.size - 1 : 0));
      out = std::move(text);
      return kOk;
    }
    case PropertyKind::Enumeration: {
      Symbol symbol{};
      if (const ZunResult converted = utils_->ValueToSymbol(value, symbol); failed(converted)) return converted;
      for (size_t i = 0; i < row.enumeration.size(); ++i) {
        if (symbolOf(*utils_, row.enumeration[i]) == symbol) return out = static_cast<int64_t>(i), kOk;
      }
      return kErrOutOfRange;
    }
    case PropertyKind::Value: out = value; return kOk;
  }
  return kErrNoSuchProperty;
}

ZunResult PropertySet::get(size_t index, ScriptValue& out) {
  if (index >= rows_.size() || !utils_) return kErrNoSuchProperty;
  const PropertyRow& row = rows_[index];
  // One comparison asks for readable set and internal clear. Access 3 gives 3 & 5 = 1 and passes;
  // access 5 gives 5 and access 2 gives 0, so both are refused.
  if ((row.access & (kPropertyReadable | kPropertyInternal)) != kPropertyReadable || !applies(row)) {
    return kErrNoSuchProperty;
  }
  if (!row.computed) return toValue(index, values_[index], out);
  PropertyValue computed;
  if (const ZunResult answered = notify(index, PropertyChange::GetComputed, computed); failed(answered)) {
    return answered;
  }
  return toValue(index, computed, out);
}

void PropertySet::print() {
  constexpr size_t kValueColumn = 25;
  const auto player = query<IZunVtPlayer>(*host_);
  if (!utils_) return;
  for (size_t index = 0; index < rows_.size(); ++index) {
    const PropertyRow& row = rows_[index];
    if ((row.access & kPropertyInternal) || !applies(row)) continue;
    std::string line = std::string(row.name) + ":";
    // A name of 8 characters gets its colon and 17 spaces. One of 25 or more gets none; the test
    // keeps the unsigned subtraction from wrapping.
    line.append(kValueColumn > row.name.size() ? kValueColumn - row.name.size() : 0, ' ');
    ScriptValue value, shown;
    if (failed(get(index, value))) {
      line += "<<error_1>>";
    } else if (const ScriptValue given[] = {value};
               !player || failed(player->CallHandler(symbolOf(*utils_, "string"), given, &shown))) {
      line += "<<error_2>>";
    } else {
      std::string text;
      utils_->ValueToString(shown, text);
      if (row.kind == PropertyKind::Enumeration) line += "#";
      line += text;
    }
    utils_->PrintMessage(line + "\n");
  }
}

ZunResult PropertySet::get(Symbol name, ScriptValue& out) {
  const int32_t row = findRow(name);
  return row < 0 ? kErrNoSuchProperty : get(static_cast<size_t>(row), out);
}

ZunResult PropertySet::set(size_t index, const ScriptValue& value) {
  if (index >= rows_.size() || !utils_) return kErrNoSuchProperty;
  const PropertyRow& row = rows_[index];
  // Tested before the hidden rows, so by index a hidden row that is not writable answers
  // read-only. By symbol, findRow has already turned it away with kErrNoSuchProperty.
  if (!(row.access & kPropertyWritable)) return kErrReadOnlyProperty;
  if ((row.access & kPropertyInternal) || !applies(row)) return kErrNoSuchProperty;
  if (row.kind == PropertyKind::Value && row.typeLocked && !row.computed) {
    // The lock goes by the type of the value now stored. A row still at monostate has no type yet
    // and takes any value.
    const ScriptValue* held = std::get_if<ScriptValue>(&values_[index]);
    if (held && utils_->ValueType(*held) != utils_->ValueType(value)) return kErrTypeMismatch;
  }
  // The new value is converted before the old one goes, so that a refused value leaves the row as it was.
  PropertyValue converted;
  if (const ZunResult result = fromValue(index, value, converted); failed(result)) return result;
  if (row.computed) return notify(index, PropertyChange::SetComputed, converted);
  // The swap comes before the call, so the callback finds the new value through stored() and the
  // old one in its argument. If it fails, the new value stays.
  PropertyValue previous = std::exchange(values_[index], std::move(converted));
  return notify(index, PropertyChange::Set, previous);
}

ZunResult PropertySet::set(Symbol name, const ScriptValue& value) {
  const int32_t row = findRow(name);
  if (row < 0) {
    // A row that exists but is hidden answers as a get does; a name not in the table is no property.
    return kErrNoSuchProperty;
  }
  return set(static_cast<size_t>(row), value);
}

// For rows that hold an int64_t: integers, booleans and enumerations. In other kinds the readers
// would not find their own type and would answer zero, empty or void.
ZunResult PropertySet::setStoredWord(size_t index, int64_t word) {
  if (index >= rows_.size()) return kErrNoSuchProperty;
  const PropertyRow& row = rows_[index];
  // The owner's own word: internal rows take it too.
  if (!(row.access & kPropertyWritable)) return kErrReadOnlyProperty;
  if (!applies(row) || row.computed) return kErrNoSuchProperty;
  PropertyValue previous = std::exchange(values_[index], word);
  return notify(index, PropertyChange::Set, previous);
}

// Neither access nor variant is looked at, so internal rows and those of other variants are reset
// too. The callback's result is dropped: it cannot refuse a reset.
void PropertySet::resetRow(size_t index) {
  if (index >= rows_.size() || rows_[index].computed) return;
  PropertyValue previous = std::exchange(values_[index], defaultOf(index));
  notify(index, PropertyChange::Reset, previous);
}

void PropertySet::resetAll() {
  for (size_t i = 0; i < rows_.size(); ++i) resetRow(i);
}

void PropertySet::announceAll() {
  for (size_t i = 0; i < rows_.size(); ++i) {
    // The callback gets the stored value itself, by reference, not a previous one: what it writes
    // there stays in the row.
    if (!rows_[i].computed) notify(i, PropertyChange::Announced, values_[i]);
  }
}

// Drops the values without telling the callback, and leaves monostate, not the defaults.
void PropertySet::clearAll() { std::fill(values_.begin(), values_.end(), PropertyValue{}); }

// Matching by symbol lets the row stand at different places in the two tables. Equal sizes mean
// that a copied string fits. The value is taken as stored, without a pass through fromValue.
bool PropertySet::copyRow(const PropertySet& from, size_t fromRow) {
  if (fromRow >= from.rows_.size() || from.rows_[fromRow].computed) return false;
  const int32_t found = findRow(from.symbols_[fromRow]);
  if (found < 0) return false;
  const auto index = static_cast<size_t>(found);
  const PropertyRow& row = rows_[index];
  if (row.computed || row.kind != from.rows_[fromRow].kind || row.size != from.rows_[fromRow].size) return false;
  PropertyValue previous = std::exchange(values_[index], from.values_[fromRow]);
  notify(index, PropertyChange::Copied, previous);
  return true;
}

void PropertySet::copyAll(const PropertySet& from) {
  for (size_t i = 0; i < rows_.size(); ++i) {
    const int32_t source = from.findRow(symbols_[i]);
    if (source >= 0) copyRow(from, static_cast<size_t>(source));
  }
}

// Skips the same rows as streamOut and counts at or above what writeRow puts out: 16 for a point's
// 8 bytes, 32 for a rect's 16. One symbol table serves the whole walk, so a repeated symbol counts
// as an index.
size_t PropertySet::streamSize() const {
  if (!utils_) return 8;
  HostValues host = HostValues::of(*host_, *utils_);
  SymbolTable symbols;
  size_t size = 8;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const PropertyRow& row = rows_[i];
    if (row.computed || !applies(row)) continue;
    switch (row.kind) {
      case PropertyKind::String: {
        const std::string* text = std::get_if<std::string>(&values_[i]);
        size += (text ? text->size() : 0) + 8;
        break;
      }
      case PropertyKind::Value: {
        const ScriptValue* held = std::get_if<ScriptValue>(&values_[i]);
        size += valueSize(held ? *held : ScriptValue::makeVoid(), host, symbols, 0);
        break;
      }
      case PropertyKind::Point: size += 16; break;
      case PropertyKind::Rect: size += 32; break;
      default: size += 8; break;
    }
  }
  return size;
}

namespace {

// A stored row's value as the stream holds it.
void writeRow(ByteWriter& out, const PropertyRow& row, const PropertyValue& value, HostValues& host,
              SymbolTable& symbols) {
  // The reader knows a row's kind from the table alone, so changing a row's kind or place changes
  // the stream's layout. A value of the wrong alternative goes out as zero or empty, which still
  // fills the row's place.
  switch (row.kind) {
    case PropertyKind::Integer:
    case PropertyKind::Boolean:
    case PropertyKind::Enumeration: {
      const int64_t* word = std::get_if<int64_t>(&value);
      out.u32(static_cast<uint32_t>(word ? *word : 0));
      break;
    }
    case PropertyKind::Point: {
      const GfxPoint point = std::get_if<GfxPoint>(&value) ? *std::get_if<GfxPoint>(&value) : GfxPoint{};
      out.u32(static_cast<uint32_t>(point.x)), out.u32(static_cast<uint32_t>(point.y));
      break;
    }
    case PropertyKind::Rect: {
      const GfxRect rect = std::get_if<GfxRect>(&value) ? *std::get_if<GfxRect>(&value) : GfxRect{};
      for (const int32_t side : {rect.left, rect.top, rect.right, rect.bottom}) out.u32(static_cast<uint32_t>(side));
      break;
    }
    case PropertyKind::Float: out.f32(std::get_if<float>(&value) ? *std::get_if<float>(&value) : 0.0f); break;
    case PropertyKind::String:
      writeText(out, std::get_if<std::string>(&value) ? *std::get_if<std::string>(&value) : "");
      break;
    case PropertyKind::Value: {
      const ScriptValue* held = std::get_if<ScriptValue>(&value);
      writeValue(out, held ? *held : ScriptValue::makeVoid(), host, symbols, 0);
      break;
    }
  }
}

}  // namespace

// Compares the bytes that both values would stream as, after set's own conversion. With a maximum
// of 100 and 100 stored, 250 is clamped to 100 and the answer is true.
bool PropertySet::keeps(size_t index, const ScriptValue& value) const {
  if (index >= rows_.size() || rows_[index].computed || !utils_) return false;
  PropertyValue converted;
  if (failed(fromValue(index, value, converted))) return true;
  HostValues host = HostValues::of(*host_, *utils_);
  ByteWriter before(ByteOrder::Big), after(ByteOrder::Big);
  // Each writer needs its own table. With a shared one, a symbol written by name on the first side
  // would be an index on the second, and equal values would differ.
  SymbolTable beforeSymbols, afterSymbols;
  writeRow(before, rows_[index], values_[index], host, beforeSymbols);
  writeRow(after, rows_[index], converted, host, afterSymbols);
  return before.take() == after.take();
}

Bytes PropertySet::streamOut(std::vector<std::string>* cutSymbols) const {
  ByteWriter out(ByteOrder::Big);
  out.u32(static_cast<uint32_t>(version_));
  if (!utils_) return out.take();
  HostValues host = HostValues::of(*host_, *utils_);
  SymbolTable symbols;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const PropertyRow& row = rows_[i];
    if (row.computed || !applies(row)) continue;
    writeRow(out, row, values_[i], host, symbols);
  }
  if (cutSymbols) *cutSymbols = std::move(symbols.cut);
  return out.take();
}

// Resets first, so rows that the stream does not reach hold their defaults. The callback hears of
// the resets but not of the values read in; announceAll can pass those on. After a failure, rows
// already read keep their new values.
ZunResult PropertySet::streamIn(ByteSpan stream) {
  streamVersion_ = 0;
  resetAll();
  ByteReader in(stream, ByteOrder::Big);
  streamVersion_ = in.i32();
  if (!in.ok()) return streamVersion_ != version_ ? kOk : kErrEndOfStream;
  if (!utils_) return kErrNoInterface;
  HostValues host = HostValues::of(*host_, *utils_);
  SymbolTable symbols;
  ZunResult result = kOk;
  for (size_t i = 0; i < rows_.size() && !failed(result); ++i) {
    const PropertyRow& row = rows_[i];
    if (row.computed || !applies(row)) continue;
    PropertyValue value;
    switch (row.kind) {
      case PropertyKind::Integer:
      case PropertyKind::Boolean:
      case PropertyKind::Enumeration: {
        // Integers keep their sign; an enumeration index outside the table keeps the default.
        const int64_t word = in.i32();
        const bool known =
            row.kind != PropertyKind::Enumeration || (word >= 0 && static_cast<size_t>(word) < row.enumeration.size());
        // values_[i] is the default that resetAll has just put there. The word is consumed either
        // way, so the next row starts at the right byte.
        value = known ? PropertyValue(word) : values_[i];
        break;
      }
      case PropertyKind::Point: value = GfxPoint{in.i32(), in.i32()}; break;
      case PropertyKind::Rect: {
        const int32_t left = in.i32(), top = in.i32(), right = in.i32(), bottom = in.i32();
        value = GfxRect{left, top, right, bottom};
        break;
      }
      case PropertyKind::Float: value = in.f32(); break;
      case PropertyKind::String: {
        const std::optional<std::string> text = readText(in, row.size ? row.size - 1 : 0);
        if (text) value = *text;
        break;
      }
      case PropertyKind::Value: {
        ScriptValue read;
        result = readValue(in, read, host, symbols, 0);
        value = read;
        break;
      }
    }
    // Checked before the store, so a half-read value does not replace the default.
    if (!in.ok()) result = kErrEndOfStream;
    if (!failed(result)) values_[i] = std::move(value);
  }
  // Running out of bytes is accepted when the versions differ: if the table has ten rows and the
  // stream holds eight, the last two keep their defaults and the answer is kOk. With equal
  // versions it is an error.
  if (result == kErrEndOfStream && streamVersion_ != version_) return kOk;
  return result;
}

}  // namespace ruvi
