/*
 * Holds a gradient's stops as a script list of ColorRatio objects and as plain arrays, and turns
 * the arrays into a table of colours. init fills all three, setList takes a script's list into the
 * arrays, and changeColorList edits a copy of the list's stops and writes the list anew. The table
 * changes only in buildTable, so that must run after setList or load before the new stops show.
 * Whenever the list is replaced, passOwner hands the owner to its stops.
 */
#include "modules/bitmapfilters/gradient_stops.h"

#include <algorithm>

#include "graphics/color/color_record.h"

namespace ruvi::filters {
namespace {

constexpr int32_t kLastRatio = 255;
constexpr int32_t kPastLastRatio = 256;
// Must match the highest StopOp, because changeColorList checks a script's number against it
// before casting.
constexpr int64_t kLastOp = 3;

enum class StopOp : int64_t { Insert = 0, Remove = 1, SetColor = 2, Move = 3 };

// The colour between two stops, byte by byte. Stored ratios may be any 32-bit number, so the distances are wider.
// Stops out of order can put the entry past the later stop, where the mix runs beyond either colour: each byte is
// then held at 0 or 255, so that the gradient goes on towards that colour rather than wrapping round.
Pixel between(Pixel before, Pixel after, int64_t toAfter, int64_t toBefore) {
  const int64_t n = toAfter + toBefore;
  // Stops that coincide or run backwards leave no distance to divide by, so the earlier colour
  // stands.
  if (n < 1) return before;
  Pixel mixed = 0;
  for (int c = 0; c < 32; c += 8) {
    // Each colour is weighted by the distance to the other stop. Past the later stop a weight
    // turns negative: bytes 100 and 200 with toAfter -1 and toBefore 2 give (-100 + 400) / 1 =
    // 300, which is held at 255.
    const int64_t value = (toAfter * ((before >> c) & 0xFF) + toBefore * ((after >> c) & 0xFF)) / n;
    mixed |= static_cast<Pixel>(std::clamp<int64_t>(value, 0, 0xFF)) << c;
  }
  return mixed;
}

// The filters' pixels are straight on entry and on exit, and each rule that draws a gradient colour (the blend
// over, the row compositor, the alpha scale) takes it straight, so the table keeps the interpolated colour as it is;
// only a clear entry is made 0, as a transparent pixel of the surface is.
Pixel clearedWhenTransparent(Pixel p) { return alphaOf(p) == 0 ? 0 : p; }

// Gives the first match when several stops share a ratio, so Remove, SetColor and Move act on the
// earliest of them; -1 means none.
int32_t findRatio(const GradientStops::Stops& stops, int64_t ratio) {
  for (int32_t i = 0; i < stops.count; ++i) {
    if (stops.ratios[static_cast<size_t>(i)] == ratio) return i;
  }
  return -1;
}

}  // namespace

ZunResult GradientStops::init(std::span<const ColorRatioRecord> stops) {
  if (const ZunResult result = services_.lists().NewList(list_); failed(result)) return result;
  stops_.count = static_cast<int32_t>(std::min(stops.size(), kMostStops));
  for (size_t i = 0; i < static_cast<size_t>(stops_.count); ++i) {
    stops_.colors[i] = stops[i].colorWord;
    stops_.ratios[i] = stops[i].ratio;
  }
  buildTable();
  (void)writeList();  // without the ColorRatio class the list stays empty, and the stops as they are
  return kOk;
}

ZunResult GradientStops::readList(const ScriptValue& list, Stops& stops) {
  const int32_t n = services_.lists().Count(list);
  // A count of -1 marks a value that is no list. An empty list is accepted and gives no stops.
  if (n == -1) return kErrBadParam;
  stops.count = std::min<int32_t>(n, kMostStops);
  for (int32_t i = 0; i < stops.count; ++i) {
    ScriptValue item;
    if (const ZunResult result = services_.lists().GetAt(list, i + 1, item); failed(result)) return result;
    const auto at = static_cast<size_t>(i);
    // A void item still takes up a place, as a clear stop at ratio 0, so that later stops keep
    // their positions.
    if (item.isVoid()) {
      stops.colors[at] = 0;
      stops.ratios[at] = 0;
      continue;
    }
    Ref<IZunColorRatio> stop;
    if (const ZunResult result = services_.unwrap(item, stop); failed(result)) return result;
    const ColorRatioRecord record = stop->GetRecord();
    stops.colors[at] = record.colorWord;
    stops.ratios[at] = record.ratio;
  }
  return kOk;
}

ZunResult GradientStops::writeList(const Stops& stops) {
  ScriptValue list = list_;
  // Setting items cannot shorten a list, so going from four stops to three needs a new one;
  // otherwise the fourth would linger at the end.
  if (services_.lists().Count(list) > stops.count) {
    if (const ZunResult result = services_.lists().NewList(list); failed(result)) return result;
  }
  for (int32_t i = 0; i < stops.count; ++i) {
    const auto at = static_cast<size_t>(i);
    Ref<IZunMmXValue> stop;
    if (const ZunResult result = services_.callback().CreateInstance(kColorRatioClassId, stop); failed(result))
      return result;
    const ColorRatioRecord record{stops.colors[at], stops.ratios[at]};
    if (const ZunResult result = stop->SetData(&record); failed(result)) return result;
    ScriptValue value;
    if (const ZunResult result = services_.wrap(*stop, value); failed(result)) return result;
    if (const ZunResult result = services_.lists().SetAt(list, i + 1, value); failed(result)) return result;
  }
  list_ = services_.utils().ValueAddRef(list);
  (void)passOwner();  // the new stops tell of their changes as the old ones did
  return kOk;
}

ZunResult GradientStops::setList(const ScriptValue& list) {
  // Read into a local, so that a list with a bad item leaves the current list and stops as they
  // were. The owner is passed on in either case.
  Stops read;
  const ZunResult result = readList(list, read);
  if (succeeded(result)) {
    list_ = services_.utils().ValueAddRef(list);
    stops_ = read;
  }
  (void)passOwner();
  return result;
}

ZunResult GradientStops::setOwner(IZunMmMemberChanged* owner) {
  if (!owner) return kErrBadParam;
  // Kept before it is passed on, since lists set or written later need it as well.
  owner_ = Ref<IZunMmMemberChanged>(owner);
  return passOwner();
}

ZunResult GradientStops::passOwner() {
  if (!owner_) return kOk;
  const int32_t count = services_.lists().Count(list_);
  for (int32_t i = 1; i <= count; ++i) {
    ScriptValue item;
    Ref<IZunColorRatio> stop;
    // Void items have no object to tell and are skipped, but an item that is something other than
    // a ColorRatio ends the walk with its error.
    if (failed(services_.lists().GetAt(list_, i, item)) || item.isVoid()) continue;
    if (const ZunResult result = services_.unwrap(item, stop); failed(result)) return result;
    if (const ZunResult result = stop->SetOwner(owner_.get()); failed(result)) return result;
  }
  return kOk;
}

ZunResult GradientStops::changeColorList(ZunMmCallInfo& call) {
  constexpr size_t kWithValue = 4;
  if (call.args.size() < 3) return kErrArgumentCount + 5;
  int64_t op = 0, ratio = 0;
  if (const ZunResult result = services_.utils().ValueToInteger(call.args[1], op); failed(result)) return result;
  // The unsigned cast refuses negative numbers along with those above the last operation; the
  // ratio below is checked the same way against 0 to 255.
  if (static_cast<uint64_t>(op) > kLastOp) return kErrOutOfRange;
  if (const ZunResult result = services_.utils().ValueToInteger(call.args[2], ratio); failed(result)) return result;
  if (static_cast<uint64_t>(ratio) > kLastRatio) return kErrOutOfRange;

  Stops stops;
  (void)readList(list_, stops);
  stops_.count = stops.count;
  const int32_t found = findRatio(stops, ratio);
  switch (static_cast<StopOp>(op)) {
    case StopOp::Insert: {
      // Checked before anything shifts, as the copies below write one place past the current
      // count.
      if (stops.count >= static_cast<int32_t>(kMostStops)) return kErrOutOfRange;
      int32_t at = 0;
      while (at < stops.count && stops.ratios[static_cast<size_t>(at)] <= ratio) ++at;
      // The new stop takes the colour that the gradient already has there.
      Pixel color = stops.count == 0 ? 0 : stops.colors[static_cast<size_t>(std::max(at - 1, 0))];
      // Before the first stop or after the last, the nearest stop's colour is used as it is.
      // Between two it is mixed: ratio 50 between black at 0 and white at 200 has distances 150
      // and 50, so each colour byte is 255 * 50 / 200 = 63.
      if (at > 0 && at < stops.count) {
        const auto before = static_cast<size_t>(at - 1), after = static_cast<size_t>(at);
        color = between(stops.colors[before], stops.colors[after], stops.ratios[after] - ratio,
                        ratio - stops.ratios[before]);
      }
      // The ranges overlap and move up by one, so copying starts from the end; going forwards
      // would overwrite stops not yet moved. Colours and ratios must shift alike, as an index
      // pairs them.
      std::copy_backward(stops.colors.begin() + at, stops.colors.begin() + stops.count,
                         stops.colors.begin() + stops.count + 1);
      std::copy_backward(stops.ratios.begin() + at, stops.ratios.begin() + stops.count,
                         stops.ratios.begin() + stops.count + 1);
      stops.colors[static_cast<size_t>(at)] = color;
      stops.ratios[static_cast<size_t>(at)] = static_cast<int32_t>(ratio);
      ++stops.count;
      break;
    }
    case StopOp::Remove:
      if (found < 0) return kErrOutOfRange;
      std::copy(stops.colors.begin() + found + 1, stops.colors.begin() + stops.count, stops.colors.begin() + found);
      std::copy(stops.ratios.begin() + found + 1, stops.ratios.begin() + stops.count, stops.ratios.begin() + found);
      --stops.count;
      break;
    case StopOp::SetColor: {
      if (call.args.size() < kWithValue) return kErrArgumentCount + 5;
      ColorRecord color;
      if (const ZunResult result = colors_->ValueToColor(call.args[3], color); failed(result)) return result;
      if (!color.isRgb()) {
        RgbTriple rgb{};
        if (const ZunResult result = colors_->IndexToRGB(color.index(), rgb); failed(result)) return result;
        color = ColorRecord::fromRgb(rgb.red, rgb.green, rgb.blue);
      }
      // Looked up only after the colour has been converted, so a bad colour is reported ahead of a
      // missing stop. The stop's alpha byte is kept.
      if (found < 0) return kErrOutOfRange;
      uint32_t& word = stops.colors[static_cast<size_t>(found)];
      word = (word & kOpaque) | uint32_t{color.red} << 16 | uint32_t{color.green} << 8 | color.blue;
      break;
    }
    case StopOp::Move: {
      if (call.args.size() < kWithValue) return kErrArgumentCount + 5;
      if (found < 0) return kErrOutOfRange;
      int64_t moved = 0;
      if (const ZunResult result = services_.utils().ValueToInteger(call.args[3], moved); failed(result)) return result;
      // The stop keeps its place in the list, so moving it past a neighbour leaves the ratios out
      // of order.
      stops.ratios[static_cast<size_t>(found)] = static_cast<int32_t>(moved);
      break;
    }
  }
  return writeList(stops);
}

void GradientStops::buildTable() {
  // Both sides begin as the first stop, so entries up to its ratio all take its colour. With stops
  // at 100 and 200, entries 0 to 100 are the first colour, and mixing starts at 101 with distances
  // 99 and 1.
  int32_t prevRatio = 0, nextRatio = stops_.ratios[0];
  Pixel prevColor = stops_.colors[0], nextColor = stops_.colors[0];
  int32_t nextIndex = 1;
  const int32_t count = std::clamp<int32_t>(stops_.count, 0, kMostStops);
  for (int32_t k = 0; k < static_cast<int32_t>(kTableSize); ++k) {
    // At most one stop is passed per entry. Where two stops share ratio 10, entry 11 steps to the
    // second and entry 12 goes on to the one after it.
    if (nextRatio < k) {
      prevRatio = nextRatio;
      prevColor = nextColor;
      if (nextIndex < count) {
        nextRatio = stops_.ratios[static_cast<size_t>(nextIndex)];
        nextColor = stops_.colors[static_cast<size_t>(nextIndex)];
        ++nextIndex;
      } else {
        // With no stop left, both sides carry the last colour, so the rest of the table repeats
        // it.
        nextRatio = kPastLastRatio;
        nextColor = prevColor;
      }
    }
    table_[static_cast<size_t>(k)] =
        clearedWhenTransparent(between(prevColor, nextColor, int64_t{nextRatio} - k, int64_t{k} - prevRatio));
  }
}

void GradientStops::save(ByteWriter& out) const {
  // All slots are written, used or not, so the record has a fixed length of 2 * kMostStops + 1
  // words. load relies on this order: colours, ratios, count.
  for (const uint32_t color : stops_.colors) out.u32(color);
  for (const int32_t ratio : stops_.ratios) out.i32(ratio);
  out.i32(stops_.count);
}

// The caller must supply the full 2 * kMostStops + 1 words, as the length is not checked here.
// Neither the script list nor the table is updated.
void GradientStops::load(std::span<const uint32_t> words) {
  for (size_t i = 0; i < kMostStops; ++i) {
    stops_.colors[i] = words[i];
    stops_.ratios[i] = static_cast<int32_t>(words[kMostStops + i]);
  }
  // The count bounds later loops over the arrays, so a stored one is held to their size; ratios
  // are taken as stored.
  stops_.count = std::clamp<int32_t>(static_cast<int32_t>(words[2 * kMostStops]), 0, kMostStops);
}

}  // namespace ruvi::filters
