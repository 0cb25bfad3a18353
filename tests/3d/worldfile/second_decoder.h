// A second reader of world files, written for the tests from the format's description alone and sharing no code
// with the engine: the block framing, the adaptive bit stream with its arithmetic coder and frequency tables, the
// blocks of progressive meshes, resolution stream and adjacency included, motions, texture images, and every block
// of plain fields by its layout. A misreading that the engine's encoder and decoder share passes every round trip;
// this reader catches it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace ruvi::second {

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline void require(bool condition, const char* what) {
  if (!condition) throw Failure(what);
}

struct Block {
  uint32_t type = 0;
  uint32_t priority = 0;  // from the last priority marker before it
  std::vector<uint8_t> payload;
};

// Splits a file into its blocks: a 16-byte header of type 0x00584649, then {type, size, payload, zeros to a
// multiple of four} to the length the header gives.
inline std::vector<Block> splitFile(const std::vector<uint8_t>& file) {
  const auto u32 = [&file](size_t at) {
    require(at + 4 <= file.size(), "cut inside a block head");
    return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
           uint32_t(file[at + 3]) << 24;
  };
  require(u32(0) == 0x00584649 && u32(4) == 8, "file header");
  require(u32(8) >= 13 && u32(8) <= 17, "format version");
  require(u32(12) == file.size(), "file length");
  std::vector<Block> blocks;
  uint32_t priority = 0;
  for (size_t at = 16; at < file.size();) {
    Block block;
    block.type = u32(at);
    const uint32_t size = u32(at + 4);
    require(at + 8 + size <= file.size(), "payload beyond the file");
    block.payload.assign(file.begin() + long(at + 8), file.begin() + long(at + 8 + size));
    at += 8 + size;
    for (; at % 4 != 0; ++at) require(at < file.size() && file[at] == 0, "padding");
    if (block.type == 0xFFFFFF01) {
      require(size == 4, "priority marker");
      priority = uint32_t(block.payload[0]) | uint32_t(block.payload[1]) << 8 | uint32_t(block.payload[2]) << 16 |
                 uint32_t(block.payload[3]) << 24;
    }
    block.priority = priority;
    blocks.push_back(std::move(block));
  }
  return blocks;
}

// Counts of one adaptive context: symbol 0 (the escape) starts at 1. Sums come from a binary indexed tree.
class Frequencies {
 public:
  static constexpr uint32_t kSymbols = 65536;
  explicit Frequencies(uint32_t limit) : limit_(limit), counts_(kSymbols, 0), tree_(kSymbols + 1, 0) { add(0, 1); }

  uint32_t total() const { return total_; }
  uint32_t count(uint32_t s) const { return s < kSymbols ? counts_[s] : 0; }
  // The count of all symbols below s.
  uint32_t below(uint32_t s) const {
    if (s >= kSymbols) return total_;
    uint32_t sum = 0;
    for (uint32_t i = s; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
  }
  // The symbol whose range of counts holds t.
  uint32_t find(uint32_t t) const {
    if (t >= total_) return 0;
    uint32_t at = 0, step = kSymbols;
    while (step > 0) {
      if (at + step <= kSymbols && tree_[at + step] <= t) {
        at += step;
        t -= tree_[at];
      }
      step /= 2;
    }
    return at;
  }
  void learn(uint32_t s) {
    if (s >= kSymbols) return;
    if (total_ >= limit_) {
      std::vector<uint32_t> old = counts_;
      counts_.assign(kSymbols, 0);
      tree_.assign(kSymbols + 1, 0);
      total_ = 0;
      for (uint32_t i = 0; i < kSymbols; ++i) {
        if (old[i] / 2) add(i, old[i] / 2);
      }
      add(0, 1);
    }
    add(s, 1);
  }

 private:
  void add(uint32_t s, uint32_t n) {
    counts_[s] += n;
    total_ += n;
    for (uint32_t i = s + 1; i <= kSymbols; i += i & (~i + 1)) tree_[i] += n;
  }
  uint32_t limit_;
  uint32_t total_ = 0;
  std::vector<uint32_t> counts_;
  std::vector<uint32_t> tree_;
};

// Reads one block's payload: bits from the least significant of each byte on, plain values while the coder rests,
// everything through the 16-bit arithmetic coder once it has begun.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes, uint32_t limit = 8191) : bytes_(bytes), limit_(limit) {}

  uint8_t u8() {
    if (resting()) {
      uint32_t v = 0;
      for (int i = 0; i < 8; ++i) v |= bit(position_++) << i;
      return uint8_t(v);
    }
    uint32_t s = 0;
    require(symbol(256, nullptr, &s), "byte symbol");
    uint32_t v = 0;
    for (int i = 0; i < 8; ++i) v |= ((s >> i) & 1) << (7 - i);
    return uint8_t(v);
  }
  uint16_t u16() {
    const uint16_t lo = u8();
    return uint16_t(lo | uint16_t(u8()) << 8);
  }
  uint32_t u32() {
    const uint32_t lo = u16();
    return lo | uint32_t(u16()) << 16;
  }
  float f32() {
    const uint32_t bits = u32();
    float f = 0;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  std::string text() {
    const uint16_t length = u16();
    std::string s;
    for (uint16_t i = 0; i < length; ++i) s.push_back(char(u8()));
    return s;
  }
  uint32_t compressed(uint32_t context, int width = 32) {
    const auto plain = [&]() -> uint32_t { return width == 8 ? u8() : width == 16 ? u16() : u32(); };
    if (context == 0 || context > 17406) return plain();
    uint32_t s = 0;
    if (context > 1024) {
      require(symbol(context - 1024, nullptr, &s), "static symbol");
      return s != 0 ? s - 1 : plain();
    }
    auto found = tables_.find(context);
    if (found == tables_.end()) found = tables_.emplace(context, Frequencies(limit_)).first;
    Frequencies& table = found->second;
    require(symbol(0, &table, &s), "adaptive symbol");
    table.learn(s);
    if (s != 0) {
      const uint32_t v = s - 1;
      return width == 8 ? (v > 255 ? 255 : v) : width == 16 ? (v & 0xFFFF) : v;
    }
    const uint32_t v = plain();
    table.learn(v + 1);
    return v;
  }
  uint8_t compressed8(uint32_t context) { return uint8_t(compressed(context, 8)); }

 private:
  bool resting() const { return high_ == 0xFFFF && low_ == 0 && pending_ == 0; }
  uint32_t bit(uint64_t i) const { return i / 8 < bytes_.size() ? (bytes_[i / 8] >> (i % 8)) & 1 : 0; }

  // One symbol of a uniform context of `uniform` symbols, or of `table`.
  bool symbol(uint32_t uniform, Frequencies* table, uint32_t* out) {
    uint64_t at = position_;
    uint32_t code = bit(at++) << 15;
    at += pending_;
    for (int i = 14; i >= 0; --i) code |= bit(at++) << i;
    const uint64_t range = uint64_t(high_) + 1 - low_;
    const uint64_t total = table ? table->total() : uniform;
    if (range == 0 || code < low_) return false;
    const uint64_t target = (total * (uint64_t(code) - low_ + 1) - 1) / range;
    uint32_t s = 0, below = 0, count = 1;
    if (table) {
      s = table->find(uint32_t(target));
      below = table->below(s);
      count = table->count(s);
    } else {
      if (target >= uniform) return false;
      s = uint32_t(target);
      below = s;
    }
    const uint64_t span = uint64_t(high_) - low_ + 1;
    high_ = uint32_t(low_ + span * (below + count) / total - 1);
    low_ = uint32_t(low_ + span * below / total);
    uint32_t shifts = 0;
    while (((high_ ^ low_) & 0x8000) == 0) {
      ++shifts;
      high_ = ((high_ << 1) & 0xFFFF) | 1;
      low_ = (low_ << 1) & 0xFFFF;
    }
    if (shifts > 0) {
      position_ += shifts + pending_;
      pending_ = 0;
    }
    while ((high_ & 0x4000) == 0 && (low_ & 0x4000) != 0) {
      high_ = ((high_ << 1) & 0x7FFE) | 0x8001;
      low_ = (low_ << 1) & 0x7FFE;
      ++pending_;
    }
    *out = s;
    return true;
  }

  const std::vector<uint8_t>& bytes_;
  uint64_t position_ = 0;
  uint32_t high_ = 0xFFFF, low_ = 0, pending_ = 0;
  uint32_t limit_;
  std::map<uint32_t, Frequencies> tables_;
};

// Blocks of plain values only with fixed layouts, by their field codes: s a string, u a u32, f an f32, b a u8, h a
// u16, and T the shader lists that end every generator block (u32 list count S, u32 name count M, then S times a list
// name and M shader names). [ and ] enclose fields repeated as often as the u32 just read says; A stands for the
// fields of a material that the attribute word just read brings: four floats for each of bits 0 to 3, one for each of
// bits 4 to 7; L for the material name and texture layers that a lit-texture shader's flags bring.
struct PlainLayout {
  uint32_t type;
  const char* fields;
};
inline constexpr PlainLayout kPlainLayouts[] = {
    {0xFFFFFF50,
     "sbb"
     "fff"
     "fff"
     "ff"},  // light: type, attributes, colour, attenuation, spot, reserved
    {0xFFFFFF81,
     "su"
     "u"
     "ffuu"
     "T"},  // plane: head, facing, length, width, vertices both ways
    {0xFFFFFF82,
     "su"
     "u"
     "bbbbbb"
     "fff"
     "uuu"
     "T"},  // box: sides, sizes, vertices
    {0xFFFFFF83,
     "su"
     "u"
     "fffu"
     "T"},  // sphere: radius, angles, resolution
    {0xFFFFFF84,
     "su"
     "u"
     "bb"
     "fffff"
     "u"
     "T"},  // cylinder without its resolution
    {0xFFFFFF88,
     "su"
     "u"
     "bb"
     "fffff"
     "uu"
     "T"},                  // cylinder: caps, radii, height, angles, segments, resolution
    {0xFFFFFF02, "bh"},     // text encoding: kind and code
    {0xFFFFFF10, "suA"},    // material
    {0xFFFFFF11, "suA"},    // material, bit 8 the opaque switch
    {0xFFFFFF20, "sbuub"},  // texture: kind, width, height, image type
    {0xFFFFFF22, "sbbbb"},  // texture options: format, mips, magnification, flag
    // Nodes: name, parent, user properties and local matrix, the point-at vectors in the later kinds, then the
    // light's resource; the model's resource, shader list, visibility and shader; or a view's settings.
    {0xFFFFFF70, "sssffffffffffffffff"},
    {0xFFFFFF71, "sssffffffffffffffffs"},
    {0xFFFFFF72, "sssffffffffffffffffssus"},
    {0xFFFFFF73, "sssfffffffffffffffffffffffuufffffffffuss"},
    {0xFFFFFF74, "sssffffffffffffffffufffffffufffffffffusssfffffff"},
    {0xFFFFFF75, "sssffffffffffffffffffffffffufffffffufffffffffusssfffffff"},
    {0xFFFFFF76, "sssffffffffffffffffffffffffs"},
    {0xFFFFFF77, "sssffffffffffffffffffffffff"},
    {0xFFFFFF78, "sssffffffffffffffffffffffffssus"},
    // Shaders: a lit texture's name, flags and layer mask, then what its flags bring (L); a chained shader's name,
    // chain position and tag, then its kind's settings.
    {0xFFFFFF31, "suubfffffff"},  // inker without the silhouettes bit
    {0xFFFFFF32, "suuuffuuu"},    // painter
    {0xFFFFFF33, "suufff"},       // engraver: brightness, density, rotation
    {0xFFFFFF34, "suuff"},        // newsprint
    {0xFFFFFF35, "suu"},          // particle
    {0xFFFFFF36, "suuL"},
    {0xFFFFFF37, "suubfffffff"},  // inker: line flags, offset, factor, size, colour
    {0xFFFFFF38, "suuL"},
    {0xFFFFFF92, "sbfu[sbff]"},             // player parameters: entries only
    {0xFFFFFF94, "suff"},                   // level of detail: automatic, bias, level
    {0xFFFFFF95, "suuffffffffffffffff"},    // collision: switches, mode, matrix
    {0xFFFFFF96, "sbfu[sbff]fuu"},          // player parameters without the blend factor
    {0xFFFFFF97, "sbfu[sbff]fuuf"},         // player: flags, rate, entries, blending, locks, resets
    {0xFFFFFF98, "sbu[f]u[bf]"},            // a player's kind, then each entry's end, then each entry's offset
    {0xFFFFFFA0, "suuuffffffffffffffffu"},  // coordinate generator: source, mapper, transform, layer
    {0xFFFFFFA1, "subuffb"},                // subdivision: on, depth, tension, error, adaptive
    {0xFFFFFFA3, "suf"},                    // inker: head and crease angle
    {0xFFFFFFA4, "su"},                     // physics
    {0xFFFFFFA5, "su"},                     // deform
    {0xFFFFFFA6, "sufu"},                   // inker with its kind
};

struct PlainValue {
  char kind;
  uint32_t u = 0;
  float f = 0;
  std::string s;
};

// The fields of a plain block in order, the tail's counts and names included; every byte must be read.
// Plain values read one by one, each kept with its code, and the bytes they took.
struct PlainFields {
  explicit PlainFields(const Block& block) : in(block.payload), size(block.payload.size()) {}
  const PlainValue& one(char kind) {
    PlainValue v{kind};
    switch (kind) {
      case 's':
        v.s = in.text();
        bytes += 2 + v.s.size();
        break;
      case 'u':
        v.u = in.u32();
        bytes += 4;
        break;
      case 'f':
        v.f = in.f32();
        bytes += 4;
        break;
      case 'b':
        v.u = in.u8();
        bytes += 1;
        break;
      case 'h':
        v.u = in.u16();
        bytes += 2;
        break;
      default: require(false, "field code");
    }
    values.push_back(v);
    return values.back();
  }
  void many(const char* fields) {
    for (; *fields; ++fields) one(*fields);
  }
  // A count read as a u32, no larger than the block could hold.
  uint32_t count(size_t bytesEach = 1) {
    const uint32_t n = one('u').u;
    require(uint64_t(n) * bytesEach <= size, "count beyond the block");
    return n;
  }
  // The shader lists that end a generator block.
  void tail() {
    const uint32_t lists = count(), names = count();
    for (uint32_t i = 0; i < lists; ++i) {
      one('s');
      for (uint32_t k = 0; k < names; ++k) one('s');
    }
  }
  std::vector<PlainValue> done() {
    require(bytes == size, "bytes left over");
    return values;
  }

  Reader in;
  size_t size;
  size_t bytes = 0;
  std::vector<PlainValue> values;
};

inline std::vector<PlainValue> readPlain(const Block& block) {
  const PlainLayout* layout = nullptr;
  for (const PlainLayout& l : kPlainLayouts) {
    if (l.type == block.type) layout = &l;
  }
  require(layout != nullptr, "a block of no plain layout");
  PlainFields fields(block);
  std::vector<PlainValue>& values = fields.values;
  const auto one = [&fields](char kind) { fields.one(kind); };
  const auto run = [&](const auto& self, const char* f, const char* end) -> void {
    for (; f < end; ++f) {
      if (*f == '[') {
        const char* close = f + 1;
        while (*close != ']') ++close;
        const uint32_t times = values.back().u;
        require(times <= block.payload.size(), "repeat count");
        for (uint32_t i = 0; i < times; ++i) self(self, f + 1, close);
        f = close;
      } else if (*f == 'A') {
        const uint32_t attributes = values.back().u;
        for (uint32_t bit = 0; bit < 8; ++bit) {
          if (!(attributes & (1u << bit))) continue;
          for (int k = 0; k < (bit < 4 ? 4 : 1); ++k) one('f');
        }
      } else if (*f == 'L') {
        // The material when bit 0 of the flags is set; a layer record for each of bits 16 to 23.
        const uint32_t flags = values[1].u;
        if (flags & 1) one('s');
        for (uint32_t n = 0; n < 8; ++n) {
          if (!(flags & (1u << (16 + n)))) continue;
          fields.many(
              "sfbbfb"
              "ffffffffffffffff"
              "ffffffffffffffff"
              "b");
          if (block.type == 0xFFFFFF38) one('b');
        }
      } else if (*f == 'T') {
        fields.tail();
      } else {
        one(*f);
      }
    }
  };
  run(run, layout->fields, layout->fields + std::strlen(layout->fields));
  return fields.done();
}

// A texture image block: the name, the encoding (1 to 5), the size for encodings 2 to 5, a byte count of width by
// height for encoding 3, then the image's bytes to the end of the block.
struct TextureImage {
  std::string name;
  uint32_t encoding = 0, width = 0, height = 0;
  std::vector<uint8_t> data;

  static TextureImage read(const Block& block) {
    PlainFields f(block);
    TextureImage image;
    image.name = f.one('s').s;
    image.encoding = f.one('b').u;
    require(image.encoding >= 1 && image.encoding <= 5, "image encoding");
    if (image.encoding >= 2) {
      image.width = f.one('u').u;
      image.height = f.one('u').u;
    }
    if (image.encoding == 3) require(f.one('u').u == uint64_t(image.width) * image.height, "image byte count");
    while (f.bytes < f.size) image.data.push_back(uint8_t(f.one('b').u));
    f.done();
    return image;
  }
};

// The generators whose fields depend on counts and kinds read before them: the mesh generator, the particle
// emitters, 3D text from glyph outlines and the physics mesh. Every byte must be read.
inline std::vector<PlainValue> readGenerator(const Block& block) {
  PlainFields f(block);
  f.many("su");  // name and chain index
  switch (block.type) {
    case 0xFFFFFF80: {
      const uint32_t faces = f.count(12), positions = f.count(12), normals = f.count(12), colours = f.count(12),
                     coordinates = f.count(8);
      const uint32_t layers = f.one('b').u;
      const auto repeat = [&f](uint64_t times, char kind) {
        for (uint64_t i = 0; i < times; ++i) f.one(kind);
      };
      repeat(uint64_t(faces) * 3, 'u');
      repeat(uint64_t(faces) * 3, 'u');
      if (colours) repeat(uint64_t(faces) * 3, 'u');
      repeat(uint64_t(faces) * layers * 3, 'u');
      repeat(faces, 'u');
      repeat(uint64_t(positions) * 3, 'f');
      repeat(uint64_t(normals) * 3, 'f');
      repeat(uint64_t(colours) * 3, 'f');
      repeat(uint64_t(layers) * coordinates * 2, 'f');
      f.one('b');
      break;
    }
    case 0xFFFFFF85:
    case 0xFFFFFF87: {
      f.many(
          "ffff"
          "fff"
          "ff"
          "fff"
          "ff"
          "u");
      const uint32_t region = f.one('u').u;
      f.many(
          "ff"
          "fff"
          "b"
          "f");
      for (uint32_t i = f.count(12); i > 0; --i) f.many("fff");
      for (uint32_t i = region == 1 ? 2 : region == 2 ? 4 : 1; i > 0; --i) f.many("fff");
      f.many(
          "ff"
          "ffff"
          "ffff"
          "uuuu");
      if (block.type == 0xFFFFFF87) f.many("bbfffb");
      break;
    }
    case 0xFFFFFF86: {
      f.many("ufufuuuu");
      for (uint32_t i = f.count(4); i > 0; --i) {
        const uint32_t opcode = f.one('u').u;
        require(opcode <= 8, "outline command");
        static constexpr const char* kOperands[] = {"", "", "", "ffu", "ff", "ffffff", "", "ff", ""};
        f.many(kOperands[opcode]);
      }
      break;
    }
    case 0xFFFFFF89: {
      const uint32_t meshes = f.count(12);
      std::vector<std::array<uint32_t, 3>> sizes(meshes);
      for (auto& size : sizes) size = {f.count(12), f.count(12), f.count(12)};
      for (const auto& size : sizes) {
        for (uint64_t i = 0; i < uint64_t(size[0] + size[1]) * 3; ++i) f.one('f');
        for (uint64_t i = 0; i < uint64_t(size[2]) * 3; ++i) f.one('u');
      }
      f.one('b');
      break;
    }
    default: require(false, "a block of no generator layout");
  }
  f.tail();
  return f.done();
}

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

// A motion block: its tracks and every key as the reader reconstructs it, each from the one before.
struct Motion {
  struct Key {
    float time = 0;
    float position[3] = {0, 0, 0};
    float rotation[4] = {1, 0, 0, 0};  // w, x, y, z
    float scale[3] = {1, 1, 1};
  };
  struct Track {
    std::string name;
    float positionStep = 0, scaleStep = 0;
    std::vector<Key> keys;
  };
  std::string name;
  float timeStep = 0, rotationStep = 0;
  std::vector<Track> tracks;

  static Motion read(const Block& block) {
    Reader in(block.payload, block.type == 0xFFFFFF65 ? 256 : 8191);
    Motion motion;
    motion.name = in.text();
    const uint32_t count = in.u32();
    require(count <= block.payload.size(), "track count");
    motion.timeStep = in.f32();
    motion.rotationStep = in.f32();
    for (uint32_t t = 0; t < count; ++t) {
      Track track;
      track.name = in.text();
      const uint32_t keys = in.u32();
      require(keys <= 8 * block.payload.size(), "key count");
      track.positionStep = in.f32();
      track.scaleStep = in.f32();
      Key previous;
      previous.rotation[0] = 1;
      for (uint32_t k = 0; k < keys; ++k) {
        Key key = previous;
        const bool plain = k == 0, plainTime = k == 0 || k + 1 == keys;
        if (plainTime) {
          key.time = previous.time + in.f32();
        } else {
          const uint32_t sign = in.compressed8(1);
          const float d = motion.timeStep * float(in.compressed(2));
          key.time = sign & 1 ? previous.time - d : previous.time + d;
        }
        const auto deltas = [&](float* values, uint32_t signContext, uint32_t context, float step) {
          if (plain) {
            for (int i = 0; i < 3; ++i) values[i] += in.f32();
            return;
          }
          const uint32_t signs = in.compressed8(signContext);
          for (int i = 0; i < 3; ++i) {
            const float d = step * float(in.compressed(context));
            values[i] = signs & (1u << i) ? values[i] - d : values[i] + d;
          }
        };
        deltas(key.position, 3, 4, track.positionStep);
        if (plain) {
          for (float& value : key.rotation) value = in.f32();
        } else {
          const uint32_t signs = in.compressed8(5);
          float d[4];
          for (int i = 1; i < 4; ++i) d[i] = std::min(1.0f, motion.rotationStep * float(in.compressed(6)));
          d[0] = std::sqrt(std::fabs(1 - d[1] * d[1] - d[2] * d[2] - d[3] * d[3]));
          for (int i = 0; i < 4; ++i) {
            if (signs & (1u << i)) d[i] = -d[i];
          }
          const float* p = previous.rotation;
          key.rotation[0] = p[0] * d[0] - p[1] * d[1] - p[2] * d[2] - p[3] * d[3];
          key.rotation[1] = p[1] * d[0] + p[0] * d[1] + p[2] * d[3] - p[3] * d[2];
          key.rotation[2] = p[3] * d[1] + p[2] * d[0] + p[0] * d[2] - p[1] * d[3];
          key.rotation[3] = p[1] * d[2] + p[3] * d[0] + p[0] * d[3] - p[2] * d[1];
        }
        deltas(key.scale, 7, 8, track.scaleStep);
        track.keys.push_back(key);
        previous = key;
      }
      motion.tracks.push_back(track);
    }
    return motion;
  }
};
struct Vec2 {
  float u = 0, v = 0;
};

// A progressive mesh as its blocks describe it.
struct ProgressiveMesh {
  struct Mesh {
    uint32_t maxVertices = 0, maxFaces = 0, faceUpdateCount = 0, changeCount = 0, layout = 0;
    float volume = 0;
    std::vector<uint32_t> sync;
    // From the stream: vertices in order, faces with the corners they were made with, and the steps.
    std::vector<Vec3> positions, normals;
    std::vector<std::vector<Vec2>> layers;
    std::vector<std::array<uint32_t, 3>> faces;
    std::vector<std::array<uint32_t, 3>> changes;                  // new vertices, new faces, face updates
    std::vector<std::array<uint32_t, 4>> faceUpdates;              // face, corner, new vertex, previous vertex
    std::vector<std::vector<std::pair<uint32_t, float>>> weights;  // per vertex: bone and weight
    // From the exact coordinate blocks.
    std::vector<float> saved;
    std::vector<uint8_t> layerFlags;
    std::vector<std::vector<float>> exactLayers;
    // With the neighbour flag, each face's adjacency: its flags, per corner the neighbour's corner byte, mesh
    // and face.
    struct Adjacency {
      uint32_t flags = 0;
      std::array<uint32_t, 3> corner{}, mesh{}, face{};
    };
    std::vector<Adjacency> adjacency;
    // How far the runtime stands: changes whose face updates have been applied.
    uint32_t applied = 0;
    std::vector<std::array<uint32_t, 3>> current;
  };
  struct Bone {
    std::string name;
    int32_t parent = 0;
    float pose[8] = {};  // length, displacement x, y, z, rotation w, x, y, z
    uint32_t flags = 0;
    std::vector<float> extra;  // link length, joints and limits, as the flags bring them
  };
  std::string name;
  uint32_t attributes = 0;
  std::vector<Mesh> meshes;
  std::vector<Bone> bones;
  std::vector<uint32_t> boneWeights;  // per mesh
  std::vector<std::pair<std::string, std::vector<std::string>>> shaderLists;
  float sphere[4] = {};
  float bias = 0;
  float positionStep = 0, textureStep = 0, normalStep = 0, angleStep = 0, weightStep = 0;
  uint32_t finalSteps = 0;
  uint32_t stepsRead = 0;
  // The neighbour links of each step: first mesh, face and corner, then the second's.
  std::vector<std::vector<std::array<uint32_t, 6>>> links;
  std::vector<uint32_t> streamPriorities;

  void declaration(const Block& block) {
    Reader in(block.payload);
    name = in.text();
    attributes = in.u32();
    const uint32_t count = in.u32();
    require(count < 4096, "mesh count");
    meshes.resize(count);
    for (Mesh& m : meshes) {
      m.maxVertices = in.u32();
      m.maxFaces = in.u32();
      m.faceUpdateCount = in.u32();
      m.changeCount = in.u32();
      m.volume = in.f32();
      m.layout = in.u32();
      m.layers.resize((m.layout >> 4) & 15);
    }
    const uint32_t lists = in.u32();
    for (uint32_t i = 0; i < lists; ++i) {
      std::pair<std::string, std::vector<std::string>> list{in.text(), {}};
      for (uint32_t k = 0; k < count; ++k) list.second.push_back(in.text());
      shaderLists.push_back(list);
    }
    for (float& value : sphere) value = in.f32();
    bias = in.f32();
    positionStep = in.f32();
    textureStep = in.f32();
    normalStep = in.f32();
    angleStep = in.f32();
    weightStep = in.f32();
    finalSteps = in.u32();
  }

  void syncTables(const Block& block) {
    Reader in(block.payload, block.type == 0xFFFFFF44 ? 256 : 8191);
    require(in.text() == name, "sync name");
    for (Mesh& m : meshes) {
      uint32_t sum = 0;
      for (uint32_t k = 0; k < m.changeCount; ++k) m.sync.push_back(sum += in.compressed(1));
    }
  }

  void savedCoordinates(const Block& block) {
    Reader in(block.payload);
    require(in.text() == name, "coordinates name");
    require(in.u32() == meshes.size(), "coordinates mesh count");
    for (Mesh& m : meshes) {
      const uint32_t n = in.u32();
      for (uint32_t i = 0; i < 2 * n; ++i) m.saved.push_back(in.f32());
    }
  }

  void layerCoordinates(const Block& block) {
    Reader in(block.payload);
    require(in.text() == name, "layers name");
    require(in.u32() == meshes.size(), "layers mesh count");
    for (Mesh& m : meshes) {
      const uint32_t layers = in.u32(), n = in.u32();
      for (uint32_t l = 0; l < layers; ++l) {
        m.layerFlags.push_back(in.u8());
        std::vector<float> pairs;
        for (uint32_t i = 0; i < 2 * n; ++i) pairs.push_back(in.f32());
        m.exactLayers.push_back(pairs);
      }
    }
  }

  void skeleton(const Block& block) {
    Reader in(block.payload);
    require(in.text() == name, "bones name");
    const uint32_t count = in.u32();
    for (uint32_t i = 0; i < count; ++i) {
      Bone bone;
      bone.name = in.text();
      bone.parent = int32_t(in.u32());
      for (float& value : bone.pose) value = in.f32();
      bone.flags = in.u32();
      if (bone.flags & 0x40) {
        in.u32();
        bone.extra.push_back(in.f32());
      }
      if (bone.flags & 0x80) {
        for (int k = 0; k < 8; ++k) bone.extra.push_back(in.f32());
      }
      for (uint32_t axis = 0; axis < 3; ++axis) {
        if ((bone.flags & (1u << axis)) && (bone.flags & (8u << axis))) {
          bone.extra.push_back(in.f32());
          bone.extra.push_back(in.f32());
        }
      }
      bones.push_back(bone);
    }
    if (count > 0) {
      for (size_t m = 0; m < meshes.size(); ++m) boneWeights.push_back(in.u32());
    }
  }

  void neighbourLinks(const Block& block) {
    Reader in(block.payload, block.type == 0xFFFFFF4D ? 256 : 8191);
    require(in.text() == name, "links name");
    const uint32_t steps = in.u32();
    require(steps <= finalSteps, "link steps");
    for (uint32_t s = 0; s < steps; ++s) {
      std::vector<std::array<uint32_t, 6>> step(in.compressed(1));
      for (auto& link : step) {
        link[0] = in.compressed(2);
        link[1] = in.u32();
        link[2] = in.compressed(3) % 3;
        link[3] = in.compressed(4);
        link[4] = in.u32();
        link[5] = in.compressed(5) % 3;
        require(link[0] < meshes.size() && link[3] < meshes.size(), "link mesh");
      }
      links.push_back(step);
    }
  }

  void stream(const Block& block) {
    Reader in(block.payload, block.type == 0xFFFFFF46 ? 256 : 8191);
    require(in.text() == name, "stream name");
    streamPriorities.push_back(block.priority);
    const uint32_t steps = in.u32();
    for (uint32_t s = 0; s < steps; ++s) {
      const uint32_t n = stepsRead++;
      // The runtime stands at group resolution n: a mesh's change k is applied when its sync entry is below n.
      for (Mesh& m : meshes) {
        while (m.applied < m.changes.size() && m.applied < m.sync.size() && m.sync[m.applied] < n) {
          uint32_t first = 0;
          for (uint32_t k = 0; k < m.applied; ++k) first += m.changes[k][2];
          for (uint32_t k = 0; k < m.changes[m.applied][2]; ++k) {
            const auto& update = m.faceUpdates[first + k];
            m.current[update[0]][update[1]] = update[2];
          }
          ++m.applied;
        }
      }
      for (Mesh& m : meshes) {
        if (m.changes.size() < m.changeCount && n + 1 >= m.sync[m.changes.size()]) change(in, m);
      }
    }
  }

 private:
  void change(Reader& in, Mesh& m) {
    const auto V = uint32_t(m.positions.size()), F = uint32_t(m.faces.size());
    const uint32_t nv = in.compressed(1), nu = in.compressed(3), nf = in.compressed(2), touchedCount = in.compressed(4);
    std::vector<uint32_t> touched;
    for (uint32_t i = 0; i < touchedCount; ++i) {
      const uint32_t previous = i == 0 ? 0 : touched.back();
      touched.push_back(previous + in.compressed(1024 + (i == 0 ? F : F - previous)));
    }
    const auto corner = [&](uint32_t listIndex, uint32_t c) {
      require(listIndex < touched.size() && c < 3 && touched[listIndex] < m.current.size(), "touched corner");
      return m.current[touched[listIndex]][c];
    };
    const auto predicted = [&](uint32_t kindContext, uint32_t faceContext) -> std::optional<uint32_t> {
      const uint32_t kind = in.compressed8(kindContext);
      if (kind == 4) return std::nullopt;
      require(kind < 3, "predictor kind");
      return corner(in.compressed(faceContext), kind);
    };
    for (uint32_t k = 0; k < nv; ++k) {
      Vec3 p;
      if (const auto from = predicted(6, 5)) p = m.positions.at(*from);
      const uint32_t signs = in.compressed8(7);
      const float d[3] = {float(in.compressed(8)) * positionStep, float(in.compressed(8)) * positionStep,
                          float(in.compressed(8)) * positionStep};
      m.positions.push_back({signs & 1 ? p.x - d[0] : p.x + d[0], signs & 2 ? p.y - d[1] : p.y + d[1],
                             signs & 4 ? p.z - d[2] : p.z + d[2]});
      if (m.layout & 2) {
        Vec3 q{0, 0, 1};
        if (const auto from = predicted(10, 9)) q = m.normals.at(*from);
        const uint32_t nsigns = in.compressed8(11);
        const uint32_t qz = in.compressed(12);
        float z = float(qz) * normalStep;
        if (z > 1) z = 1;
        const auto arc = uint32_t((1.0 / double(normalStep)) * (3.14159265358979323846 / 2) *
                                      std::sqrt((1.0 - double(z)) * (1.0 + double(z))) +
                                  0.5);
        const uint32_t qa = in.compressed(1025 + arc);
        float a = 0, b = 0;
        if (std::fabs(z) < 1) {
          const float r = std::sqrt((1 - z) * (1 + z));
          const float theta = float(qa) * angleStep / r;
          a = r * std::cos(theta);
          b = r * std::sin(theta);
        }
        if (nsigns & 1) a = -a;
        if (nsigns & 2) b = -b;
        if (nsigns & 4) z = -z;
        Vec3 n{a, b, z};
        if (std::fabs(q.z) < 1) {
          const float h = std::sqrt(1 - q.z * q.z);
          n = {a * (q.z * q.x / h) + b * (-q.y / h) + z * q.x, a * (q.z * q.y / h) + b * (q.x / h) + z * q.y,
               a * -h + z * q.z};
        }
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (length > 0) n = {n.x / length, n.y / length, n.z / length};
        m.normals.push_back(n);
      }
      for (size_t l = 0; l < m.layers.size(); ++l) {
        Vec2 t{0.5f, 0.5f};
        if (const auto from = predicted(14, 15)) t = m.layers[l].at(*from);
        const uint32_t tsigns = in.compressed8(16);
        const float du = float(in.compressed(17)) * textureStep, dv = float(in.compressed(17)) * textureStep;
        m.layers[l].push_back({tsigns & 1 ? t.u - du : t.u + du, tsigns & 2 ? t.v - dv : t.v + dv});
      }
      const uint32_t weights = in.compressed(18);
      std::vector<std::pair<uint32_t, float>> vertex;
      for (uint32_t w = 0; w < weights; ++w) {
        const uint32_t bone = in.compressed(19);
        vertex.push_back({bone, w == 0 ? 1.0f : float(in.compressed(20)) * weightStep});
        if (w > 0) vertex[0].second -= vertex[w].second;
      }
      m.weights.push_back(vertex);
    }
    for (uint32_t k = 0; k < nu; ++k) {
      const uint32_t listIndex = in.compressed(21);
      require(listIndex < touched.size(), "update face");
      const uint32_t c = in.compressed8(22);
      const uint32_t d = in.compressed(23);
      const uint32_t newVertex = d != 0 ? V + d - 1 : in.u32();
      const uint32_t previousKind = in.compressed8(24);
      require(previousKind <= 3, "previous kind");
      const uint32_t previous = previousKind < 3 ? corner(listIndex, previousKind) : in.u32();
      m.faceUpdates.push_back({touched[listIndex], c, newVertex, previous});
    }
    for (uint32_t k = 0; k < nf; ++k) {
      std::array<uint32_t, 3> face{};
      for (uint32_t c = 0; c < 3; ++c) {
        const uint32_t kind = in.compressed8(25);
        if (kind == 0) {
          face[c] = in.u32();
        } else if (kind == 1) {
          face[c] = V + in.compressed(26);
        } else {
          require(kind <= 4, "corner kind");
          const uint32_t listIndex = in.compressed(27);
          face[c] = corner(listIndex, kind - 2) + in.compressed(28);
        }
      }
      if (attributes & 2) adjacency(in, m, touched);
      m.faces.push_back(face);
      m.current.push_back(face);
    }
    m.changes.push_back({nv, nf, nu});
  }

  void adjacency(Reader& in, Mesh& m, const std::vector<uint32_t>& touched) {
    const auto F = uint32_t(m.faces.size());
    Mesh::Adjacency record;
    record.flags = in.compressed8(29);
    for (uint32_t& corner : record.corner) corner = in.compressed8(30);
    for (uint32_t c = 0; c < 3; ++c) {
      const uint32_t kind = in.compressed8(31);
      uint32_t mesh = 0, face = 0;
      if (kind <= 2) {
        // A walk around the rings read so far, from a corner of a touched face.
        const uint32_t listIndex = in.compressed(34), steps = in.compressed(35);
        require(listIndex < touched.size(), "walk face");
        mesh = uint32_t(&m - meshes.data());
        face = touched[listIndex];
        uint32_t at = kind;
        for (uint32_t k = 0; k < steps; ++k) {
          require(mesh < meshes.size() && face < meshes[mesh].adjacency.size() && at < 3, "walk record");
          const Mesh::Adjacency& from = meshes[mesh].adjacency[face];
          std::tie(mesh, face, at) = std::tuple{from.mesh[at], from.face[at], from.corner[at] & 3};
        }
      } else {
        require(kind != 3, "adjacency kind");
        mesh = in.compressed(32);
        if (kind == 5) {
          face = F + in.compressed(33);
        } else if (kind == 4) {
          face = in.compressed(1024 + F);
        } else {
          require(kind - 6 < touched.size(), "adjacency touched face");
          face = touched[kind - 6] + in.compressed(36);
        }
      }
      require(mesh < meshes.size() && face < meshes[mesh].maxFaces, "neighbour");
      record.mesh[c] = mesh;
      record.face[c] = face;
    }
    m.adjacency.push_back(record);
  }

 public:
  // Reads every progressive-mesh block of a file for the resource of that name.
  static ProgressiveMesh read(const std::vector<Block>& blocks, const std::string& resource) {
    ProgressiveMesh mesh;
    const auto named = [&resource](const Block& block) { return Reader(block.payload).text() == resource; };
    for (const Block& block : blocks) {
      if (!named(block)) continue;
      switch (block.type) {
        case 0xFFFFFF45: mesh.declaration(block); break;
        case 0xFFFFFF44:
        case 0xFFFFFF47: mesh.syncTables(block); break;
        case 0xFFFFFF4C: mesh.savedCoordinates(block); break;
        case 0xFFFFFF4E: mesh.layerCoordinates(block); break;
        case 0xFFFFFF46:
        case 0xFFFFFF49: mesh.stream(block); break;
        case 0xFFFFFF4B: mesh.skeleton(block); break;
        case 0xFFFFFF48:
        case 0xFFFFFF4D: mesh.neighbourLinks(block); break;
        default: break;
      }
    }
    return mesh;
  }
};

}  // namespace ruvi::second
