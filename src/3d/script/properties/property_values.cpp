/*
 * Turns single script values into stream bytes and back: a 32-bit type word, then a body that
 * depends on the type. writeValue, readValue and valueSize are three walks over the same format
 * and have to change together. The caller passes one SymbolTable through a whole stream; writer
 * and reader add names to it in the same order, which is what gives an index its meaning. Points
 * go through the host's list service as well, to keep their fractions.
 */
#include "3d/script/properties/property_values.h"

#include <cmath>
#include <utility>

#include "graphics/color/color_record.h"
#include "platform/text/text.h"

namespace ruvi::property_values {
namespace {

// A symbol's body starts with one word that is either a name's length or, with this bit set, an
// index: 0x80000002 means the third symbol in the table.
constexpr uint32_t kSymbolIndexBit = 0x80000000;
// Lists in a stream nest no deeper than this; a deeper one ends the read.
constexpr int kDeepestList = 64;
constexpr std::string_view kUnreadableSymbol = "CantReadSym";

// A point's coordinates as the stream keeps them, fractions and all: a script's point may hold floats, which the
// host's point record would round to whole numbers.
std::pair<float, float> pointCoordinates(const ScriptValue& value, HostValues& host) {
  GfxPoint whole;
  host.utils.ValueToPoint(value, whole);
  float coordinates[] = {static_cast<float>(whole.x), static_cast<float>(whole.y)};
  // The whole coordinates stand in as a fallback; each one is replaced when the list service can
  // give the exact element. List positions count from 1, hence i + 1.
  for (int i = 0; host.lists && i < 2; ++i) {
    ScriptValue item;
    double number = 0;
    if (succeeded(host.lists->GetAt(value, i + 1, item)) && succeeded(host.utils.ValueToFloat(item, number))) {
      coordinates[i] = static_cast<float>(number);
    }
  }
  return {coordinates[0], coordinates[1]};
}

// A whole coordinate reads back as an integer, as the script wrote it; any other keeps its float.
ScriptValue pointOf(float x, float y, HostValues& host) {
  // This is 2 to the 31st, exact as a float. The largest int32_t, one less, has no float of its
  // own, so the upper bound is tested with < and not <=.
  constexpr float kWidest = 2147483648.0f;
  const auto whole = [](float coordinate) {
    return std::trunc(coordinate) == coordinate && coordinate >= -kWidest && coordinate < kWidest;
  };
  // Gives the point record a coordinate it can hold. A NaN or one out of range becomes 0, since
  // casting it would be undefined; the loop below puts the real float back.
  const auto record = [&](float coordinate) {
    const float near = std::round(coordinate);
    return near >= -kWidest && near < kWidest ? static_cast<int32_t>(near) : 0;
  };
  ScriptValue point = host.utils.PointToValue({record(x), record(y)});
  const float coordinates[] = {x, y};
  for (int i = 0; host.lists && i < 2; ++i) {
    // For (1.5, 3) the record is (2, 3); then the first element is set to 1.5 and the second stays
    // the integer 3.
    if (!whole(coordinates[i])) host.lists->SetAt(point, i + 1, host.utils.FloatToValue(coordinates[i]));
  }
  return point;
}

}  // namespace

// The queried services may be null, so the functions here test each one before using it; utils is
// taken as present.
HostValues HostValues::of(IZunCallback& host, IZunMmUtils& utils) {
  return {utils, query<IZunMmList>(host), query<IZunMmColor>(host), query<IZunMmVectorServices>(host),
          query<IZunVtValue>(host)};
}

void writeText(ByteWriter& out, std::string_view text) {
  out.u32(static_cast<uint32_t>(text.size()));
  out.bytes(asBytes(text));
}

// A case writes its type word once it knows that it can supply the body. A member, colour or
// vector that cannot be converted breaks out first and goes as a bare Other, so no type word is
// left without its body.
void writeValue(ByteWriter& out, const ScriptValue& value, HostValues& host, SymbolTable& symbols, int depth) {
  const MmValueType type = host.utils.ValueType(value);
  const auto tag = [&](MmValueType written) { out.u32(static_cast<uint32_t>(written)); };
  switch (type) {
    case MmValueType::Integer: tag(type), out.u32(static_cast<uint32_t>(value.integer())); return;
    case MmValueType::Symbol: {
      tag(type);
      if (const int32_t index = symbols.indexOf(value.symbol()); index >= 0) {
        out.u32(kSymbolIndexBit | static_cast<uint32_t>(index));
        return;
      }
      const std::string whole = host.utils.SymbolToString(value.symbol());
      const std::string name(txt_Truncate(whole, kLongestSymbol));
      // A symbol met again once the table is full is written by name again, and cut again: it is told of once.
      if (name.size() < whole.size() && std::find(symbols.cut.begin(), symbols.cut.end(), whole) == symbols.cut.end()) {
        symbols.cut.push_back(whole);
      }
      writeText(out, name);
      // Added after the name is written, as readValue adds it after reading one. Both tables must
      // grow in step, or later indexes would name other symbols.
      symbols.add(value.symbol());
      return;
    }
    case MmValueType::String: {
      std::string text;
      host.utils.ValueToString(value, text);
      tag(type), writeText(out, text);
      return;
    }
    case MmValueType::Float: tag(type), out.f32(static_cast<float>(value.number())); return;
    case MmValueType::List:
    case MmValueType::PropList: {
      // The outermost value has depth 0, so lists at depths 0 to 63 keep their elements and one at
      // 64 goes out empty. The same happens without a list service, and a negative count becomes
      // 0.
      const int32_t count = host.lists && depth < kDeepestList ? std::max(host.lists->Count(value), 0) : 0;
      tag(type), out.u32(static_cast<uint32_t>(count));
      for (int32_t i = 1; i <= count; ++i) {
        ScriptValue item;
        if (type == MmValueType::PropList) {
          ScriptValue property;
          host.lists->GetPropAt(value, i, property);
          writeValue(out, property, host, symbols, depth + 1);
        }
        host.lists->GetAt(value, i, item);
        writeValue(out, item, host, symbols, depth + 1);
      }
      return;
    }
    case MmValueType::Point: {
      const auto [x, y] = pointCoordinates(value, host);
      tag(type), out.f32(x), out.f32(y);
      return;
    }
    case MmValueType::Rect: {
      GfxRect rect;
      host.utils.ValueToRect(value, rect);
      tag(type);
      for (const int32_t side : {rect.left, rect.top, rect.right, rect.bottom}) out.u32(static_cast<uint32_t>(side));
      return;
    }
    case MmValueType::Member: {
      MovieMemberRef member;
      if (!host.references || failed(host.references->ValueToMemberRef(value, member))) break;
      tag(type), out.u32(static_cast<uint32_t>(member.castLib)), out.u32(static_cast<uint32_t>(member.member));
      return;
    }
    case MmValueType::Color: {
      ColorRecord color;
      if (!host.colors || failed(host.colors->ValueToColor(value, color))) break;
      // In an index colour, red carries the palette index, so IndexToRGB takes it and fills in the
      // triple. Such a colour reads back as RGB.
      RgbTriple rgb{color.red, color.green, color.blue};
      // A palette colour goes as the colour it shows.
      if (color.kind == ColorKind::Index) host.utils.IndexToRGB(color.red, rgb);
      tag(type), out.u32(rgb.red), out.u32(rgb.green), out.u32(rgb.blue);
      return;
    }
    case MmValueType::Vector: {
      MmVector vector{};
      if (!host.vectors || failed(host.vectors->ValueToVector(value, vector))) break;
      tag(type);
      for (const float coordinate : vector) out.f32(coordinate);
      return;
    }
    default: break;
  }
  tag(type == MmValueType::Void ? MmValueType::Void : MmValueType::Other);
}

// Consumes the full length before cutting, so what follows stays aligned: with a length of 20 and
// keep at 15, 20 bytes are read and at most 15 returned. Nothing is returned if the stream ends
// first.
std::optional<std::string> readText(ByteReader& in, size_t keep) {
  const uint32_t length = in.u32();
  const ByteSpan bytes = in.bytes(length);
  if (!in.ok()) return std::nullopt;
  return std::string(txt_Truncate({reinterpret_cast<const char*>(bytes.data()), size_t(length)}, keep));
}

ZunResult readValue(ByteReader& in, ScriptValue& out, HostValues& host, SymbolTable& symbols, int depth) {
  const auto type = static_cast<MmValueType>(in.u32());
  if (!in.ok()) return kErrEndOfStream;
  out = ScriptValue::makeVoid();
  switch (type) {
    case MmValueType::Integer: out = int64_t{in.i32()}; break;
    case MmValueType::Symbol: {
      const uint32_t word = in.u32();
      if (!in.ok()) return kErrEndOfStream;
      Symbol symbol{};
      if (word & kSymbolIndexBit) {
        const uint32_t index = word & ~kSymbolIndexBit;
        // An index past the table gets a placeholder symbol and the read goes on, since an index
        // has no further bytes to lose step with.
        if (index < symbols.symbols.size()) {
          symbol = symbols.symbols[index];
        } else {
          host.utils.StringToSymbol(kUnreadableSymbol, symbol);
        }
      } else {
        const ByteSpan bytes = in.bytes(word);
        if (!in.ok()) return kErrEndOfStream;
        const std::string name(
            txt_Truncate({reinterpret_cast<const char*>(bytes.data()), size_t(word)}, kLongestSymbol));
        host.utils.StringToSymbol(name, symbol);
        symbols.add(symbol);
      }
      out = symbol;
      break;
    }
    case MmValueType::String: {
      const std::optional<std::string> text = readText(in, UINT32_MAX);
      if (!text) return kErrEndOfStream;
      out = *text;
      break;
    }
    case MmValueType::Float: out = static_cast<double>(in.f32()); break;
    case MmValueType::List:
    case MmValueType::PropList: {
      // The count is checked before a list is built: with 40 bytes left, more than 10 elements
      // cannot follow.
      const uint32_t count = in.u32();
      // Each element takes at least its type word.
      if (!in.ok() || count > in.remaining() / 4) return kErrEndOfStream;
      // The writer cuts a deeper list to an empty one, which reads back.
      if ((depth >= kDeepestList && count > 0) || !host.lists) return kErrBadParam;
      const bool properties = type == MmValueType::PropList;
      if (failed(properties ? host.lists->NewPropList(out) : host.lists->NewList(out))) return kErrOutOfMemory;
      for (uint32_t i = 0; i < count; ++i) {
        ScriptValue property, item;
        if (properties) {
          if (const ZunResult read = readValue(in, property, host, symbols, depth + 1); failed(read)) return read;
        }
        if (const ZunResult read = readValue(in, item, host, symbols, depth + 1); failed(read)) return read;
        properties ? host.lists->AddProp(out, property, item) : host.lists->Append(out, item);
      }
      break;
    }
    case MmValueType::Point: {
      const float x = in.f32(), y = in.f32();
      out = pointOf(x, y, host);
      break;
    }
    case MmValueType::Rect: {
      const int32_t left = in.i32(), top = in.i32(), right = in.i32(), bottom = in.i32();
      out = host.utils.RectToValue({left, top, right, bottom});
      break;
    }
    case MmValueType::Member: {
      const int32_t castLib = in.i32(), member = in.i32();
      if (in.ok() && host.references) {
        host.references->MemberRefToValue({static_cast<int16_t>(castLib), static_cast<int16_t>(member)}, out);
      }
      break;
    }
    case MmValueType::Color: {
      const uint32_t red = in.u32(), green = in.u32(), blue = in.u32();
      if (in.ok() && host.colors) {
        // Channels are stored as 32-bit words. The minimum makes 300 into 255, where a bare cast
        // would wrap it to 44.
        out = host.colors->ColorToValue(ColorRecord::fromRgb(static_cast<uint8_t>(std::min(red, 255u)),
                                                             static_cast<uint8_t>(std::min(green, 255u)),
                                                             static_cast<uint8_t>(std::min(blue, 255u))));
      }
      break;
    }
    case MmValueType::Vector: {
      MmVector vector{};
      // The coordinates are read even without a vector service: out then stays void, but the next
      // value still starts at the right byte.
      for (float& coordinate : vector) coordinate = in.f32();
      if (in.ok() && host.vectors) host.vectors->VectorToValue(vector, out);
      break;
    }
    default: break;  // no body
  }
  return in.ok() ? kOk : kErrEndOfStream;
}

// Estimates at or above what writeValue puts out: 16 for an integer's 8 bytes, 40 for a rect's 20.
// It adds symbols to the table as it goes, so give it a table of its own; if writeValue then used
// the same one, it would write indexes for names that the stream does not hold.
size_t valueSize(const ScriptValue& value, HostValues& host, SymbolTable& symbols, int depth) {
  switch (host.utils.ValueType(value)) {
    case MmValueType::Integer:
    case MmValueType::Point: return 16;
    case MmValueType::Symbol: {
      if (symbols.indexOf(value.symbol()) >= 0) return 8;
      symbols.add(value.symbol());
      // Counts the uncut name, so the estimate also covers a name that the writer shortens.
      return host.utils.SymbolToString(value.symbol()).size() + 16;
    }
    case MmValueType::String: {
      std::string text;
      host.utils.ValueToString(value, text);
      return text.size() + 16;
    }
    case MmValueType::Float: return 12;
    case MmValueType::List:
    case MmValueType::PropList: {
      size_t size = 16;
      const bool properties = host.utils.ValueType(value) == MmValueType::PropList;
      const int32_t count = host.lists && depth < kDeepestList ? host.lists->Count(value) : 0;
      for (int32_t i = 1; i <= count; ++i) {
        ScriptValue item, property;
        if (properties)
          host.lists->GetPropAt(value, i, property), size += valueSize(property, host, symbols, depth + 1);
        host.lists->GetAt(value, i, item);
        size += valueSize(item, host, symbols, depth + 1);
      }
      return size;
    }
    case MmValueType::Rect: return 40;
    case MmValueType::Member:
    case MmValueType::Vector: return 24;
    case MmValueType::Color: return 32;
    default: return 8;
  }
}

}  // namespace ruvi::property_values
