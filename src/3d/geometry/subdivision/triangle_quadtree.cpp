#include "3d/geometry/subdivision/triangle_quadtree.h"

namespace ruvi {

namespace {

constexpr uint32_t lowBits(uint32_t level) { return level >= 16 ? 0xFFFFFFFFu : (1u << (2 * level)) - 1; }

// The descendant of `root` that `path` names, as deep as the tree goes (at most `level` levels).
QLXTQTTriangle* walkDown(QLXTQTTriangle* root, uint32_t path, uint32_t level) {
  QLXTQTTriangle* t = root;
  for (uint32_t i = level; i-- > 0;) {
    if (!t->hasChildren) break;
    QLXTQTTriangle* next = t->child[(path >> (2 * i)) & 3];
    if (!next) break;
    t = next;
  }
  return t;
}

// Digit maps of a path carried across a base edge, indexed by (edge, edge pointing back): what each of the digits
// 0 to 3 becomes.
constexpr uint8_t kDistal[3][3][4] = {
    {{1, 0, 2, 3}, {3, 1, 2, 3}, {0, 3, 2, 3}},
    {{0, 1, 2, 0}, {0, 3, 2, 1}, {0, 0, 2, 3}},
    {{0, 1, 2, 1}, {1, 1, 2, 3}, {3, 1, 2, 0}},
};

}  // namespace

uint32_t qlxTqtNeighborCode(uint32_t p, uint32_t level, uint32_t edge) {
  switch (edge) {
    case 0: {
      const uint32_t z = p & ~(p >> 1) & 0x55555555u;
      return (z ^ ((p ^ z) - 1)) & ~(z << 1);
    }
    case 1: {
      const uint32_t q = ~(p << 1) & 0xAAAAAAAAu;
      return p ^ (q & (0u - q));
    }
    default: {
      uint32_t z = ~(p | p >> 1) & 0x55555555u;
      z = (z | z << 1) & lowBits(level);
      return (z ^ ((p ^ z) + 1)) & ((z | 0x55555555u) ^ 0xAAAAAAAAu);
    }
  }
}

uint32_t qlxTqtDistalNeighbor(uint32_t path, uint32_t level, uint32_t edge, uint32_t toEdge) {
  if (edge > 2 || toEdge > 2) return path;
  uint32_t out = path & ~lowBits(level);
  for (uint32_t i = 0; i < level && i < 16; ++i) {
    const uint32_t digit = (path >> (2 * i)) & 3;
    out |= uint32_t(kDistal[edge][toEdge][digit]) << (2 * i);
  }
  return out;
}

bool qlxTqtOnBaseEdge(const QLXTQTAddress& address, uint32_t edge) {
  // The digits of the children that lie along each edge of their parent.
  constexpr uint8_t kAlong[3] = {0b0011, 0b1010, 0b1001};
  for (uint32_t i = 0; i < address.level && i < 16; ++i) {
    if (!(kAlong[edge] >> ((address.path >> (2 * i)) & 3) & 1)) return false;
  }
  return true;
}

QLXTQTNeighbor qlxTqtNeighbor(const QLXTQTTriangle& t, uint32_t edge) {
  QLXTQTBaseTriangle* base = t.base;
  if (!base || edge > 2) return {};
  const uint32_t level = t.address.level;
  if (level > 0) {
    const uint32_t code = qlxTqtNeighborCode(t.address.path, level, edge);
    if (level < 16 && (code >> (2 * level)) == 0) return {walkDown(base, code, level), 2 - edge, false};
  }
  QLXTQTBaseTriangle* other = base->neighbor[edge];
  if (!other) return {};
  const uint32_t back = base->neighborEdge[edge];
  if (back == tqt::kNoEdge) return {other, tqt::kNoEdge, true};
  return {walkDown(other, qlxTqtDistalNeighbor(t.address.path, level, edge, back), level), back, true};
}

}  // namespace ruvi
