#include "3d/geometry/text/contour_tessellator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <deque>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "3d/geometry/text/predicates.h"

namespace ruvi {

namespace {

using predicates::incircle;
using predicates::orient2d;
using P2 = predicates::Point;

constexpr double kHuge = 3.4028234663852886e38;
constexpr double kWindingTolerance = 0.0001;
constexpr uint64_t kMaxVertices = 178956971;
// The points that a glyph's outlines may add where they cross, beyond one for each of their segments. Outlines of N
// segments may cross N * N / 2 times, and each crossing is a vertex of every cap: a few kilobytes of a file could ask
// for billions. Letters that overlap cross a few times, a star a few times a point.
constexpr uint64_t kSpareCrossings = 1024;
// The tests of a triangle's centre against an outline segment that the filling of one glyph may make: about six times
// what the largest outline that a world file may hold takes, laid out as small squares (29,000 of them). N long teeth
// side by side, which every band of height meets, ask for N * N, and so does an outline that does not close, whose
// every triangle sums the angles of every segment: such a glyph of a few hundred kilobytes would hold the player for
// the better part of an hour.
constexpr uint64_t kMostWindingTests = uint64_t(1) << 29;
// Summing a segment's angle costs about as much as four crossing tests.
constexpr uint64_t kAngleTestCost = 4;
constexpr QLXVertexAttributes kCapLayout = vertex::kPositions | vertex::kNormals | 1 << vertex::kLayerShift;

struct Site {
  double x, y;
  int32_t index;  // the vertex number in the meshes; -1 for the corners of the bounding square
};

// A kept triangle's corners by their sites' vertex numbers, which may run past what one mesh addresses.
using Corners = std::array<int32_t, 3>;

struct QuadEdge;

// One directed edge record of a quad-edge: records 0 and 2 are the two directions of an edge, 1 and 3 its duals.
struct Edge {
  uint32_t rotation = 0;
  Edge* next = nullptr;  // the next edge counterclockwise around the same origin
  int32_t origin = -1;
  QuadEdge* quad = nullptr;
};

struct QuadEdge {
  Edge records[4];
  bool constrained = false;
  bool deleted = false;
  bool visited[2] = {false, false};
};

Edge* rot(Edge* e) { return &e->quad->records[(e->rotation + 1) & 3]; }
Edge* sym(Edge* e) { return &e->quad->records[(e->rotation + 2) & 3]; }
Edge* rotInv(Edge* e) { return &e->quad->records[(e->rotation + 3) & 3]; }
Edge* onext(Edge* e) { return e->next; }
Edge* oprev(Edge* e) { return rot(onext(rot(e))); }
Edge* dprev(Edge* e) { return rotInv(onext(rotInv(e))); }
Edge* lnext(Edge* e) { return rot(onext(rotInv(e))); }
Edge* lprev(Edge* e) { return sym(onext(e)); }

// The working state of one tessellation.
class Triangulation {
 public:
  QLXRESULT start();
  // The crossings of constraints that may be split into points of their own before the triangulation gives up.
  void limitCrossings(uint64_t crossings) { crossingsLeft_ = crossings; }
  QLXRESULT insertConstraint(const Site& a, const Site& b);
  QLXRESULT collect(const std::vector<std::pair<P2, P2>>& segments, std::vector<Corners>& kept);
  const std::vector<Site>& sites() const { return sites_; }
  int32_t vertexCount() const { return nextIndex_; }

 private:
  P2 at(int32_t site) const { return {sites_[site].x, sites_[site].y}; }
  int32_t org(Edge* e) const { return e->origin; }
  int32_t dest(Edge* e) const { return sym(e)->origin; }
  bool same(int32_t site, P2 p) const { return sites_[site].x == p.x && sites_[site].y == p.y; }
  bool rightOf(P2 p, Edge* e) const { return orient2d(p, at(dest(e)), at(org(e))) > 0; }
  bool onSegment(P2 p, int32_t from, int32_t to) const;
  bool touches(P2 a, P2 b, int32_t from, int32_t to) const;

  Edge* makeEdge(int32_t from, int32_t to);
  // Keeps an edge out of each site as another that leaves from there when an edge of the site's goes or turns.
  void releaseSpoke(Edge* e);
  Edge* spokeOf(int32_t site) const { return size_t(site) < spokes_.size() ? spokes_[site] : nullptr; }
  void splice(Edge* a, Edge* b);
  Edge* connect(Edge* a, Edge* b);
  void deleteEdge(Edge* e);
  void swapEdge(Edge* e);

  QLXRESULT locate(P2 p, Edge** out);
  // The edge whose origin is the site, inserting it when it is new.
  QLXRESULT insertSite(P2 p, Edge** out);
  Edge* edgeBetween(int32_t a, int32_t b);
  QLXRESULT insertSegment(int32_t a, int32_t b);
  QLXRESULT retriangulate(Edge* base);
  uint64_t liveEdges() const { return edges_.size(); }

  std::deque<QuadEdge> edges_;
  std::vector<Site> sites_;
  std::vector<Edge*> spokes_;  // by site: an edge whose origin it is, or none
  int32_t nextIndex_ = 0;
  Edge* startEdge_ = nullptr;
  uint64_t crossingsLeft_ = UINT64_MAX;
};

Edge* Triangulation::makeEdge(int32_t from, int32_t to) {
  QuadEdge& q = edges_.emplace_back();
  for (uint32_t r = 0; r < 4; ++r) q.records[r].rotation = r, q.records[r].quad = &q;
  q.records[0].next = &q.records[0];
  q.records[1].next = &q.records[3];
  q.records[2].next = &q.records[2];
  q.records[3].next = &q.records[1];
  q.records[0].origin = from;
  q.records[2].origin = to;
  if (spokes_.size() < sites_.size()) spokes_.resize(sites_.size(), nullptr);
  spokes_[from] = &q.records[0];
  spokes_[to] = &q.records[2];
  return &q.records[0];
}

void Triangulation::splice(Edge* a, Edge* b) {
  Edge* alpha = rot(onext(a));
  Edge* beta = rot(onext(b));
  std::swap(a->next, b->next);
  std::swap(alpha->next, beta->next);
}

Edge* Triangulation::connect(Edge* a, Edge* b) {
  Edge* e = makeEdge(dest(a), org(b));
  splice(e, lnext(a));
  splice(sym(e), b);
  return e;
}

void Triangulation::releaseSpoke(Edge* e) {
  for (Edge* end : {e, sym(e)}) {
    Edge*& spoke = spokes_[org(end)];
    if (spoke && spoke->quad == end->quad) spoke = onext(end) == end ? nullptr : onext(end);
  }
}

void Triangulation::deleteEdge(Edge* e) {
  if (startEdge_ && startEdge_->quad == e->quad) startEdge_ = oprev(e) == e ? nullptr : oprev(e);
  releaseSpoke(e);
  splice(e, oprev(e));
  splice(sym(e), oprev(sym(e)));
  e->quad->deleted = true;
  if (!startEdge_) {
    for (QuadEdge& q : edges_) {
      if (!q.deleted) {
        startEdge_ = &q.records[0];
        break;
      }
    }
  }
}

void Triangulation::swapEdge(Edge* e) {
  Edge* a = oprev(e);
  Edge* b = oprev(sym(e));
  releaseSpoke(e);
  splice(e, a);
  splice(sym(e), b);
  splice(e, lnext(a));
  splice(sym(e), lnext(b));
  e->origin = dest(a);
  sym(e)->origin = dest(b);
  spokes_[org(e)] = e;
  spokes_[dest(e)] = sym(e);
}

bool Triangulation::onSegment(P2 p, int32_t from, int32_t to) const {
  const P2 s = at(from), t = at(to);
  if (orient2d(p, s, t) != 0) return false;
  if (s.x == t.x) return std::min(s.y, t.y) <= p.y && p.y <= std::max(s.y, t.y);
  return std::min(s.x, t.x) <= p.x && p.x <= std::max(s.x, t.x);
}

// Whether the edge from..to crosses or touches the segment a..b.
bool Triangulation::touches(P2 a, P2 b, int32_t from, int32_t to) const {
  const P2 f = at(from), g = at(to);
  const double o1 = orient2d(a, b, f), o2 = orient2d(a, b, g), o3 = orient2d(f, g, a), o4 = orient2d(f, g, b);
  if (o1 != 0 && o2 != 0 && o3 != 0 && o4 != 0) return (o1 > 0) != (o2 > 0) && (o3 > 0) != (o4 > 0);
  const auto within = [](P2 p, P2 s, P2 t) {
    return s.x == t.x ? std::min(s.y, t.y) <= p.y && p.y <= std::max(s.y, t.y)
                      : std::min(s.x, t.x) <= p.x && p.x <= std::max(s.x, t.x);
  };
  return (o1 == 0 && within(f, a, b)) || (o2 == 0 && within(g, a, b)) || (o3 == 0 && within(a, f, g)) ||
         (o4 == 0 && within(b, f, g));
}

QLXRESULT Triangulation::start() {
  sites_ = {{-kHuge, -kHuge, -1}, {kHuge, -kHuge, -1}, {kHuge, kHuge, -1}, {-kHuge, kHuge, -1}};
  Edge* bottom = makeEdge(0, 1);
  Edge* right = makeEdge(1, 2);
  Edge* top = makeEdge(2, 3);
  Edge* left = makeEdge(3, 0);
  splice(sym(bottom), right);
  splice(sym(right), top);
  splice(sym(top), left);
  splice(sym(left), bottom);
  connect(right, bottom);  // the diagonal from the lower left to the upper right corner
  startEdge_ = bottom;
  nextIndex_ = 0;
  return qlx::kOk;
}

QLXRESULT Triangulation::locate(P2 p, Edge** out) {
  if (!startEdge_) return qlx::kNotInitialised;
  if (!(-kHuge < p.x && p.x < kHuge && -kHuge < p.y && p.y < kHuge)) return qlx::kOutOfRange;
  Edge* e = startEdge_;
  for (uint64_t steps = 0; steps <= liveEdges(); ++steps) {
    if (same(org(e), p)) return *out = e, qlx::kOk;
    if (same(dest(e), p)) return *out = sym(e), qlx::kOk;
    if (rightOf(p, e)) {
      e = sym(e);
    } else if (!rightOf(p, onext(e))) {
      e = onext(e);
    } else if (!rightOf(p, dprev(e))) {
      e = dprev(e);
    } else {
      return *out = e, qlx::kOk;
    }
  }
  return qlx::kInterrupted;
}

QLXRESULT Triangulation::insertSite(P2 p, Edge** out) {
  Edge* e = nullptr;
  if (const QLXRESULT found = locate(p, &e); qlxFailed(found)) return found;
  if (same(org(e), p)) return *out = e, qlx::kOk;
  if (same(dest(e), p)) return *out = sym(e), qlx::kOk;
  bool splitConstrained = false;
  int32_t splitEnds[2] = {-1, -1};
  if (onSegment(p, org(e), dest(e))) {
    splitConstrained = e->quad->constrained;
    splitEnds[0] = org(e), splitEnds[1] = dest(e);
    e = oprev(e);
    deleteEdge(onext(e));
  }
  if (uint64_t(nextIndex_) + 1 >= kMaxVertices) return qlx::kOutOfMemory;
  const int32_t site = int32_t(sites_.size());
  sites_.push_back({p.x, p.y, nextIndex_++});
  Edge* base = makeEdge(org(e), site);
  splice(base, e);
  Edge* const firstSpoke = base;
  const auto mark = [&](Edge* spoke) {
    if (splitConstrained && (org(spoke) == splitEnds[0] || org(spoke) == splitEnds[1])) spoke->quad->constrained = true;
  };
  mark(base);
  uint64_t guard = 0;
  do {
    base = connect(e, sym(base));
    mark(base);
    e = oprev(base);
    if (++guard > liveEdges()) return qlx::kInterrupted;
  } while (lnext(e) != firstSpoke);
  // Flip the edges of the surrounding polygon until every one is Delaunay, leaving constraints alone.
  guard = 0;
  while (++guard <= 4 * liveEdges()) {
    Edge* t = oprev(e);
    if (!e->quad->constrained && rightOf(at(dest(t)), e) && incircle(at(org(e)), at(dest(t)), at(dest(e)), p) > 0) {
      swapEdge(e);
      e = oprev(e);
    } else if (onext(e) == firstSpoke) {
      startEdge_ = firstSpoke;
      *out = sym(firstSpoke);
      return qlx::kOk;
    } else {
      e = lprev(onext(e));
    }
  }
  return qlx::kInterrupted;
}

Edge* Triangulation::edgeBetween(int32_t a, int32_t b) {
  Edge* const first = spokeOf(a);
  Edge* e = first;
  for (uint64_t steps = 0; e && steps <= liveEdges(); ++steps, e = onext(e)) {
    if (dest(e) == b) return e;
    if (onext(e) == first) break;
  }
  return nullptr;
}

QLXRESULT Triangulation::retriangulate(Edge* first) {
  std::vector<Edge*> work{first};
  uint64_t guard = 0;
  while (!work.empty()) {
    if (++guard > 4 * liveEdges()) return qlx::kInterrupted;
    Edge* r = work.back();
    work.pop_back();
    std::vector<Edge*> loop;
    for (Edge* e = lnext(r); e != r; e = lnext(e)) {
      loop.push_back(e);
      if (loop.size() > liveEdges()) return qlx::kInterrupted;
    }
    if (loop.size() <= 2) continue;
    // The apex: the polygon vertex whose circle with the base holds none of the others.
    size_t best = 0;
    for (size_t i = 1; i + 1 < loop.size(); ++i) {
      if (incircle(at(org(r)), at(dest(r)), at(dest(loop[best])), at(dest(loop[i]))) > 0) best = i;
    }
    Edge* toApex = loop[best];  // ends at the apex
    Edge* fromApex = loop[best + 1];
    if (best != 0) {
      Edge* e = connect(r, fromApex);  // from the base's end to the apex
      work.push_back(sym(e));
      toApex = e;
    }
    if (best + 2 != loop.size()) {
      Edge* e = connect(toApex, r);  // from the apex to the base's start
      work.push_back(sym(e));
    }
  }
  return qlx::kOk;
}

QLXRESULT Triangulation::insertSegment(int32_t a, int32_t b) {
  if (a == b) return qlx::kOk;
  if (Edge* e = edgeBetween(a, b)) {
    e->quad->constrained = true;
    return qlx::kOk;
  }
  const P2 pa = at(a), pb = at(b);
  // The edge around a whose wedge holds the direction to b.
  Edge* around = spokeOf(a);
  if (!around) return qlx::kInterrupted;
  // Every edge that crosses a..b, walking triangle by triangle from a.
  std::vector<Edge*> crossed;
  Edge* e = around;
  bool found = false;
  for (uint64_t steps = 0; steps <= liveEdges(); ++steps, e = onext(e)) {
    Edge* g = lnext(e);
    if (org(g) != a && dest(g) != a && org(g) != b && dest(g) != b && touches(pa, pb, org(g), dest(g)) &&
        orient2d(pa, at(dest(e)), pb) > 0) {
      found = true;
      e = g;
      break;
    }
  }
  if (!found) return qlx::kInterrupted;
  for (uint64_t steps = 0; steps <= liveEdges(); ++steps) {
    crossed.push_back(e);
    Edge* across = sym(e);
    const int32_t apex = dest(lnext(across));
    if (apex == b) break;
    Edge* next = lnext(across);  // from the far end of e to the apex
    e = touches(pa, pb, org(next), dest(next)) ? next : lnext(next);
    if (steps == liveEdges()) return qlx::kInterrupted;
  }
  for (Edge* c : crossed) {
    if (c->quad->constrained) return qlx::kInterrupted;
  }
  // The edge into a and the edge out of b on the polygon left by the crossed edges.
  Edge* beforeA = lnext(crossed.front());  // ends at a
  Edge* last = crossed.back();
  Edge* fromB = lnext(sym(last));
  fromB = lnext(fromB);  // starts at b
  for (Edge* c : crossed) deleteEdge(c);
  if (dest(beforeA) != a || org(fromB) != b) return qlx::kInterrupted;
  Edge* joined = connect(beforeA, fromB);
  joined->quad->constrained = true;
  if (const QLXRESULT done = retriangulate(joined); qlxFailed(done)) return done;
  return retriangulate(sym(joined));
}

QLXRESULT Triangulation::insertConstraint(const Site& from, const Site& to) {
  struct Item {
    int32_t a, b;
  };
  Edge* e = nullptr;
  if (const QLXRESULT inserted = insertSite({to.x, to.y}, &e); qlxFailed(inserted)) return inserted;
  const int32_t siteB = org(e);
  if (const QLXRESULT inserted = insertSite({from.x, from.y}, &e); qlxFailed(inserted)) return inserted;
  std::vector<Item> work{{org(e), siteB}};
  uint64_t items = 0;
  while (!work.empty() && items++ <= liveEdges()) {
    const Item item = work.back();
    work.pop_back();
    if (item.a == item.b) continue;
    if (Edge* existing = edgeBetween(item.a, item.b)) {
      existing->quad->constrained = true;
      continue;
    }
    const P2 a = at(item.a), b = at(item.b);
    // Walk from a towards b: a vertex on the way splits the item, a constraint across it is split at the
    // crossing, and otherwise the segment goes in whole.
    Edge* around = spokeOf(item.a);
    if (!around) return qlx::kInterrupted;
    bool split = false;
    Edge* g = nullptr;
    Edge* spoke = around;
    for (uint64_t steps = 0; steps <= liveEdges(); ++steps, spoke = onext(spoke)) {
      if (onSegment(at(dest(spoke)), item.a, item.b)) {
        spoke->quad->constrained = true;
        work.push_back({dest(spoke), item.b});
        split = true;
        break;
      }
      if (steps > 0 && spoke == around) break;
    }
    if (split) continue;
    spoke = around;
    for (uint64_t steps = 0; steps <= liveEdges(); ++steps, spoke = onext(spoke)) {
      Edge* opposite = lnext(spoke);
      if (dest(opposite) != item.a && org(opposite) != item.a && orient2d(a, at(dest(spoke)), b) > 0 &&
          touches(a, b, org(opposite), dest(opposite))) {
        g = opposite;
        break;
      }
      if (steps > 0 && spoke == around) break;
    }
    if (!g) return qlx::kInterrupted;
    Edge* blocking = nullptr;
    int32_t onTheWay = -1;
    for (uint64_t steps = 0; steps <= liveEdges(); ++steps) {
      if (onSegment(at(org(g)), item.a, item.b)) {
        onTheWay = org(g);
        break;
      }
      if (onSegment(at(dest(g)), item.a, item.b)) {
        onTheWay = dest(g);
        break;
      }
      if (g->quad->constrained) {
        blocking = g;
        break;
      }
      Edge* across = sym(g);
      const int32_t apex = dest(lnext(across));
      if (apex == item.b) break;
      if (onSegment(at(apex), item.a, item.b)) {
        onTheWay = apex;
        break;
      }
      Edge* next = lnext(across);
      g = touches(a, b, org(next), dest(next)) ? next : lnext(next);
      if (steps == liveEdges()) return qlx::kInterrupted;
    }
    if (onTheWay >= 0) {
      work.push_back({onTheWay, item.b});
      work.push_back({item.a, onTheWay});
      continue;
    }
    if (blocking) {
      if (crossingsLeft_ == 0) return qlx::kInterrupted;
      --crossingsLeft_;
      const P2 f0 = at(org(blocking)), f1 = at(dest(blocking));
      const double dfx = f1.x - f0.x, dfy = f1.y - f0.y;
      const double denominator = (b.x - a.x) * dfy - (b.y - a.y) * dfx;
      const double t = ((f0.x - a.x) * dfy - (f0.y - a.y) * dfx) / denominator;
      if (denominator == 0 || !std::isfinite(t)) return qlx::kInterrupted;
      const P2 x{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
      const int32_t ends[2] = {org(blocking), dest(blocking)};
      blocking->quad->constrained = false;
      Edge* at = nullptr;
      if (const QLXRESULT inserted = insertSite(x, &at); qlxFailed(inserted)) return inserted;
      const int32_t crossing = org(at);
      // The split constraint is restored first, in two pieces through the crossing.
      work.push_back({item.a, crossing});
      work.push_back({crossing, item.b});
      for (const int32_t end : ends) work.push_back({end, crossing});
      continue;
    }
    if (const QLXRESULT inserted = insertSegment(item.a, item.b); qlxFailed(inserted)) return inserted;
  }
  // Work left at the limit would leave a contour open: fail, so that the glyph gets its substitute box.
  return work.empty() ? qlx::kOk : qlx::kInterrupted;
}

// Whether the segments join into closed loops: each point ends as many segments as start there.
bool formLoops(const std::vector<std::pair<P2, P2>>& segments) {
  struct End {
    P2 at;
    int32_t step;
  };
  std::vector<End> ends;
  ends.reserve(segments.size() * 2);
  for (const auto& [s, t] : segments) {
    if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(t.x) || !std::isfinite(t.y)) return false;
    ends.push_back({s, 1});
    ends.push_back({t, -1});
  }
  std::sort(ends.begin(), ends.end(),
            [](const End& a, const End& b) { return a.at.x < b.at.x || (a.at.x == b.at.x && a.at.y < b.at.y); });
  int32_t balance = 0;
  for (size_t i = 0; i < ends.size(); ++i) {
    balance += ends[i].step;
    const bool last = i + 1 == ends.size() || ends[i + 1].at.x != ends[i].at.x || ends[i + 1].at.y != ends[i].at.y;
    if (last && balance != 0) return false;
  }
  return true;
}

// The segments by the bands of height that they span, so that a point is tested against those beside it alone. A
// segment lies in every band from that of its lower end to that of its upper end, and a band's number only grows with
// the height, so every segment that reaches a point's height lies in the point's band. Bands are halved until the
// segments lie in no more than sixteen bands each on the whole.
class SegmentBands {
 public:
  explicit SegmentBands(const std::vector<std::pair<P2, P2>>& segments) : segments_(segments) {
    if (segments.empty()) return;
    low_ = high_ = segments.front().first.y;
    for (const auto& [s, t] : segments) low_ = std::min({low_, s.y, t.y}), high_ = std::max({high_, s.y, t.y});
    size_t count = std::clamp<size_t>(segments.size() / 4, 1, 4096);
    for (;; count /= 2) {
      scale_ = high_ > low_ ? double(count) / (high_ - low_) : 0;
      count_ = count;
      size_t entries = 0;
      for (const auto& [s, t] : segments) entries += band(std::max(s.y, t.y)) - band(std::min(s.y, t.y)) + 1;
      if (count == 1 || entries <= 16 * segments.size()) break;
    }
    starts_.assign(count_ + 1, 0);
    for (const auto& [s, t] : segments) {
      for (size_t b = band(std::min(s.y, t.y)); b <= band(std::max(s.y, t.y)); ++b) ++starts_[b + 1];
    }
    for (size_t b = 0; b < count_; ++b) starts_[b + 1] += starts_[b];
    members_.resize(starts_.back());
    std::vector<uint32_t> filled(starts_.begin(), starts_.end() - 1);
    for (uint32_t i = 0; i < segments.size(); ++i) {
      const auto& [s, t] = segments[i];
      for (size_t b = band(std::min(s.y, t.y)); b <= band(std::max(s.y, t.y)); ++b) members_[filled[b]++] = i;
    }
  }

  // The segments that may reach the height y: a span of indexes into the list.
  std::span<const uint32_t> near(double y) const {
    if (starts_.empty()) return {};
    const size_t b = band(y);
    return std::span<const uint32_t>(members_).subspan(starts_[b], starts_[b + 1] - starts_[b]);
  }
  const std::pair<P2, P2>& operator[](uint32_t i) const { return segments_[i]; }

 private:
  size_t band(double y) const {
    const double at = (y - low_) * scale_;
    return at <= 0 ? 0 : std::min(count_ - 1, size_t(at));
  }

  const std::vector<std::pair<P2, P2>>& segments_;
  double low_ = 0, high_ = 0, scale_ = 0;
  size_t count_ = 1;
  std::vector<uint32_t> starts_, members_;
};

// The winding number of closed loops about c, as the signed count of the segments that cross the ray from c
// towards +x, each sign exact; none when c lies on a segment, where the loops do not wind about it.
std::optional<int64_t> crossingWinding(P2 c, const SegmentBands& bands) {
  int64_t winding = 0;
  for (const uint32_t i : bands.near(c.y)) {
    const auto& [s, t] = bands[i];
    if ((s.y < c.y && t.y < c.y) || (s.y > c.y && t.y > c.y)) continue;
    const double side = orient2d(s, t, c);
    if (side == 0) {
      if (std::min(s.x, t.x) <= c.x && c.x <= std::max(s.x, t.x)) return std::nullopt;
    } else if (s.y <= c.y && c.y < t.y && side > 0) {
      ++winding;
    } else if (t.y <= c.y && c.y < s.y && side < 0) {
      --winding;
    }
  }
  return winding;
}

// The winding about c summed from the angle that each segment spans as seen from it: filled where that is a whole
// number other than 0. It also answers for segments that leave gaps, and for a point on one of them.
bool filledByAngles(P2 c, const std::vector<std::pair<P2, P2>>& segments) {
  double winding = 0;
  for (const auto& [s, t] : segments) {
    const double sx = s.x - c.x, sy = s.y - c.y, tx = t.x - c.x, ty = t.y - c.y;
    const double length = std::hypot(sx, sy) * std::hypot(tx, ty);
    if (length == 0) continue;
    const double sine = std::clamp(orient2d(c, s, t) / length, -1.0, 1.0);
    const double cosine = std::clamp((sx * tx + sy * ty) / length, -1.0, 1.0);
    winding += std::atan2(sine, cosine) / (2 * M_PI);
  }
  return std::fabs(winding) > kWindingTolerance && std::fabs(std::floor(winding + 0.5) - winding) < kWindingTolerance;
}

QLXRESULT Triangulation::collect(const std::vector<std::pair<P2, P2>>& segments, std::vector<Corners>& kept) {
  // Closed loops wind a whole number of times about any point off them, which crossings count at a fraction of
  // the cost of summing angles.
  const bool loops = formLoops(segments);
  std::optional<SegmentBands> bands;
  if (loops) bands.emplace(segments);
  struct Candidate {
    Corners corners;
    P2 centre;
  };
  std::vector<Candidate> candidates;
  uint64_t tests = 0;
  for (QuadEdge& q : edges_) {
    if (q.deleted) continue;
    for (const uint32_t direction : {0u, 2u}) {
      if (q.visited[direction / 2]) continue;
      Edge* e0 = &q.records[direction];
      Edge* e1 = lnext(e0);
      Edge* e2 = lnext(e1);
      for (Edge* e : {e0, e1, e2}) e->quad->visited[e->rotation / 2] = true;
      const Site& t0 = sites_[org(e0)];
      const Site& t1 = sites_[org(e1)];
      const Site& t2 = sites_[org(e2)];
      if (lnext(e2) != e0 || t0.index < 0 || t1.index < 0 || t2.index < 0) continue;
      const P2 c{(t0.x + t1.x + t2.x) / 3, (t0.y + t1.y + t2.y) / 3};
      candidates.push_back({{t0.index, t1.index, t2.index}, c});
      tests += bands ? bands->near(c.y).size() : kAngleTestCost * segments.size();
    }
  }
  // Outlines that every triangle meets would hold the filling for minutes: the glyph gets its substitute box.
  if (tests > kMostWindingTests) return qlx::kInterrupted;
  for (const Candidate& t : candidates) {
    const std::optional<int64_t> whole = bands ? crossingWinding(t.centre, *bands) : std::nullopt;
    if (whole ? *whole != 0 : filledByAngles(t.centre, segments)) kept.push_back(t.corners);
  }
  return qlx::kOk;
}

// The kept triangles in runs whose corners a mesh can address: all of them in one run, numbered as the sites are,
// when they fit; otherwise each run takes the triangles in order while its own corners fit, numbered in the order
// it first meets them.
struct CapRun {
  std::vector<int32_t> vertices;  // the site index of each of the run's vertices
  std::vector<QLXMeshFace> faces;
};

std::vector<CapRun> capRuns(int32_t vertexCount, const std::vector<Corners>& kept) {
  std::vector<CapRun> runs(1);
  if (uint64_t(vertexCount) <= QLXMesh::kMaxVertices) {
    runs[0].vertices.resize(size_t(vertexCount));
    for (int32_t i = 0; i < vertexCount; ++i) runs[0].vertices[size_t(i)] = i;
    runs[0].faces.reserve(kept.size());
    for (const Corners& c : kept) runs[0].faces.push_back({{uint16_t(c[0]), uint16_t(c[1]), uint16_t(c[2])}});
    return runs;
  }
  std::vector<int32_t> local(size_t(vertexCount), -1);
  for (const Corners& c : kept) {
    size_t fresh = 0;
    for (const int32_t v : c) fresh += local[size_t(v)] < 0 ? 1 : 0;
    if (runs.back().vertices.size() + fresh > QLXMesh::kMaxVertices) {
      for (const int32_t v : runs.back().vertices) local[size_t(v)] = -1;
      runs.emplace_back();
    }
    CapRun& run = runs.back();
    QLXMeshFace face;
    for (uint32_t corner = 0; corner < 3; ++corner) {
      int32_t& at = local[size_t(c[corner])];
      if (at < 0) at = int32_t(run.vertices.size()), run.vertices.push_back(c[corner]);
      face[corner] = uint16_t(at);
    }
    run.faces.push_back(face);
  }
  return runs;
}

QLXRESULT buildCap(const SQLXCapParams& params, const std::vector<Site>& sites, int32_t vertexCount,
                   const std::vector<Corners>& kept, std::unique_ptr<QLXMeshGroup>& out) {
  QLXMeshFactory* factory = params.meshFactory ? params.meshFactory : &QLXMeshInterleavedFactory::Shared();
  const std::vector<CapRun> runs = capRuns(vertexCount, kept);
  out = std::make_unique<QLXMeshGroup>();
  if (const QLXRESULT allocated = out->Allocate(uint32_t((params.facing == 2 ? 2 : 1) * runs.size()));
      qlxFailed(allocated)) {
    return allocated;
  }
  std::vector<const Site*> byIndex(size_t(vertexCount), nullptr);
  for (const Site& s : sites) {
    if (s.index >= 0) byIndex[size_t(s.index)] = &s;
  }
  uint32_t entry = 0;
  for (const bool facesPlusZ : {true, false}) {
    if (facesPlusZ ? params.facing != 1 && params.facing != 2 : params.facing != 0 && params.facing != 2) continue;
    const float towards = (facesPlusZ ? -1.0f : 1.0f) * (params.normalSign == 1 ? 1.0f : -1.0f);
    const QLXVector3 normal = params.normalGeneration ? QLXVector3{0, 0, towards} : QLXVector3{};
    const bool keepOrder = facesPlusZ != params.reverseWinding;
    for (const CapRun& run : runs) {
      std::unique_ptr<QLXMesh> mesh = factory->CreateMesh();
      if (!mesh) return qlx::kOutOfMemory;
      if (const QLXRESULT allocated =
              mesh->Allocate(kCapLayout, uint32_t(run.vertices.size()), uint32_t(run.faces.size()));
          qlxFailed(allocated)) {
        return allocated;
      }
      QLXVertexIter vertices;
      mesh->GetVertexIter(vertices);
      for (const int32_t v : run.vertices) {
        const Site* site = byIndex[size_t(v)];
        *vertices.GetPosition() = {float(site->x), float(site->y), float(-params.zOffset)};
        *vertices.GetNormal() = normal;
        vertices.Next();
      }
      QLXFaceIter faces;
      mesh->GetFaceIter(faces);
      for (const QLXMeshFace& f : run.faces) *faces.Next() = keepOrder ? f : QLXMeshFace{{f[2], f[1], f[0]}};
      out->SetMesh(entry++, std::move(mesh));
    }
  }
  return qlx::kOk;
}

}  // namespace

QLXRESULT CQLXContourTessellator::Tessellate(const QLXContourList& contours, const SQLXCapParams* front,
                                             std::unique_ptr<QLXMeshGroup>* frontOut, const SQLXCapParams* back,
                                             std::unique_ptr<QLXMeshGroup>* backOut) {
  Triangulation triangulation;
  triangulation.start();
  uint64_t given = 0;
  for (const Ref<CQLXContour>& contour : contours) given += contour ? contour->count() / 2 : 0;
  // Outlines that cross more often than that fail, and the glyph gets its substitute box.
  triangulation.limitCrossings(given + kSpareCrossings);
  std::vector<std::pair<P2, P2>> segments;
  for (const Ref<CQLXContour>& contour : contours) {
    if (!contour) return qlx::kNullPointer;
    for (uint32_t node = 0; node + 1 < contour->count(); node += 2) {
      const QLXPoint3d s = contour->position(node), t = contour->position(node + 1);
      if (s.x == t.x && s.y == t.y) continue;
      segments.push_back({{s.x, s.y}, {t.x, t.y}});
      if (const QLXRESULT inserted = triangulation.insertConstraint({s.x, s.y, -1}, {t.x, t.y, -1});
          qlxFailed(inserted)) {
        return inserted;
      }
    }
  }
  std::vector<Corners> kept;
  if (const QLXRESULT collected = triangulation.collect(segments, kept); qlxFailed(collected)) return collected;
  if (triangulation.vertexCount() == 0 || kept.empty()) return qlx::kInterrupted;
  if (front && frontOut) {
    const QLXRESULT built = buildCap(*front, triangulation.sites(), triangulation.vertexCount(), kept, *frontOut);
    if (qlxFailed(built)) return built;
  }
  if (back && backOut) {
    return buildCap(*back, triangulation.sites(), triangulation.vertexCount(), kept, *backOut);
  }
  return qlx::kOk;
}

}  // namespace ruvi
