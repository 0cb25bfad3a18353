// Refining the triangle quadtrees: a uniform step splits every leaf or folds back a level, an adaptive pass lets
// the metric decide per leaf, and the crack pass marks where neighbours stand a level apart. New midpoints are
// placed by the butterfly rules from the vertices around the edge.
#include "3d/geometry/subdivision/subdivision_manager.h"

#include <algorithm>

namespace ruvi {

// Uniform mode moves the current depth one level per call, so going from 1 to 3 takes two calls.
// Adaptive mode marks cracks last, because refining and collapsing both change which leaves meet.
QLXRESULT QLXSubdivisionManager::step() {
  if (!bools_[subdiv::kAdaptive]) {
    uint32_t& current = integers_[subdiv::kCurrentDepth];
    const uint32_t requested = integers_[subdiv::kDepth];
    if (current == requested) return qlx::kOk;
    // The leaves first, so that a split made now is not split again in the same step.
    std::vector<QLXTQTTriangle*> leaves, stack;
    for (QLXTQTBaseTriangle& b : bases_) {
      stack.push_back(&b);
      while (!stack.empty()) {
        QLXTQTTriangle* t = stack.back();
        stack.pop_back();
        if (t->hasChildren) {
          for (int c = 3; c >= 0; --c) stack.push_back(t->child[c]);
        } else {
          leaves.push_back(t);
        }
      }
    }
    QLXRESULT result = qlx::kOk;
    for (QLXTQTTriangle* t : leaves) {
      // An earlier split in this loop may have forced one on a coarser leaf further down the list,
      // hence the second look at hasChildren. A leaf already at the requested depth only gets its
      // corners' output indices reset.
      if (!t->hasChildren && qlxFailed(subdivide(t))) result = qlx::kFailed;
    }
    current = current < requested ? current + 1 : current - 1;
    return result;
  }
  for (QLXTQTBaseTriangle& b : bases_) adaptivePass(b);
  for (QLXTQTBaseTriangle& b : bases_) collapsePass(&b);
  if (bools_[subdiv::kCrackFixing] && integers_[subdiv::kMaxDepth] != 0) {
    for (QLXTQTBaseTriangle& b : bases_) crackPass(&b);
  }
  return qlx::kOk;
}

// Finds the triangle of equal level across an edge, splitting coarser ones on the way, and fills
// the slot with the vertex opposite the shared edge. For a level 2 triangle beside an unsplit
// base, two attempts split and the third finds the match, hence level + 1 attempts.
bool QLXSubdivisionManager::sameLevelAcross(QLXTQTTriangle* t, uint32_t edge, uint8_t crossedSoFar, Slot& out) {
  for (uint32_t attempt = 0; attempt <= t->address.level; ++attempt) {
    const QLXTQTNeighbor nb = qlxTqtNeighbor(*t, edge);
    if (!nb.triangle || nb.edge == tqt::kNoEdge) return false;
    if (nb.triangle->address.level == t->address.level) {
      out.triangle = nb.triangle;
      out.edge = nb.edge;
      out.vertex = nb.triangle->vertex[nb.edge];
      // Flags add up along the walk, so a crease or seam crossed on an earlier hop still counts.
      // The position stays usable across both.
      out.crossed = uint8_t(crossedSoFar | (nb.crossesBase ? t->base->edgeFlags[edge] : 0));
      out.position = out.vertex != nullptr;
      out.normal = out.vertex && !(out.crossed & tqt::kCrease);
      out.texCoord = out.vertex && !(out.crossed & tqt::kSeam);
      return out.vertex != nullptr;
    }
    if (nb.triangle->address.level > t->address.level) return false;
    // A coarser neighbour is split first, a level at a time.
    nb.triangle->decision = tqt::kSubdivide;
    // subdivide also returns kOk when the depth limit keeps it from splitting, so hasChildren is
    // what proves progress.
    if (qlxFailed(subdivide(nb.triangle)) || !nb.triangle->hasChildren) return false;
  }
  return false;
}

// Gives the midpoint of edge k with one reference, which the caller must release or hand on. Slots
// 0 and 1 are the ends of the edge, 2 and 3 the vertices opposite it on either side, 4 to 7 the
// outer butterfly vertices, 8 and 9 those of the boundary rule. Gathering them can split other
// triangles, and through them even t.
QLXRESULT QLXSubdivisionManager::midpoint(QLXTQTTriangle* t, uint32_t k, QLXSubdivVertex** out) {
  Slot s[10];
  auto own = [&](Slot& slot, QLXSubdivVertex* v) {
    slot.vertex = v;
    slot.position = slot.normal = slot.texCoord = v != nullptr;
  };
  own(s[0], t->vertex[(k + 1) % 3]);
  own(s[1], t->vertex[(k + 2) % 3]);
  own(s[2], t->vertex[k]);
  const bool flaggedEdge = qlxTqtOnBaseEdge(t->address, k) && t->base->edgeFlags[k] != 0;
  const bool have4 = sameLevelAcross(t, (k + 1) % 3, 0, s[4]);
  const bool have5 = sameLevelAcross(t, (k + 2) % 3, 0, s[5]);
  const bool have3 = sameLevelAcross(t, k, 0, s[3]);
  // A flagged base edge gets a separate vertex on each side, so their normals can differ. Testing
  // child[2] instead of hasChildren also finds midpoints kept by hidden children.
  if (have3 && !flaggedEdge && s[3].triangle->child[2]) {
    // The triangle across has split this edge already: its midpoint is shared.
    QLXSubdivVertex* shared = s[3].triangle->child[2]->vertex[2 - s[3].edge];
    if (shared) {
      QLXVertexAllocator::AddRef(shared);
      *out = shared;
      return qlx::kOk;
    }
  }
  if (have3) {
    const uint32_t e3 = s[3].edge;
    sameLevelAcross(s[3].triangle, (e3 + 1) % 3, s[3].crossed, s[7]);
    sameLevelAcross(s[3].triangle, (e3 + 2) % 3, s[3].crossed, s[6]);
  }
  if (have4) {
    const uint32_t e4 = s[4].edge, o4 = s[4].triangle->orientation;
    // The orientation picks which of the two remaining edges to cross: with e4 = 1, orientation 0
    // gives edge 2 and orientation 1 gives edge 0.
    sameLevelAcross(s[4].triangle, (e4 + 1 + o4) % 3, s[4].crossed, s[8]);
  }
  if (have5) {
    const uint32_t e5 = s[5].edge, o5 = s[5].triangle->orientation;
    sameLevelAcross(s[5].triangle, (e5 + 2 - o5) % 3, s[5].crossed, s[9]);
  }
  if (!s[0].vertex || !s[1].vertex || !s[2].vertex) return qlx::kFailed;

  QLXSubdivVertex* m = vertices_.Allocate();
  if (!m) return qlx::kFailed;
  const QLXSubdivVertex &a = *s[0].vertex, &b = *s[1].vertex;
  auto all = [&](std::initializer_list<int> slots, bool Slot::*present) {
    for (int i : slots) {
      if (!s[i].vertex || !(s[i].*present)) return false;
    }
    return true;
  };
  // Position and normal choose their rule separately. Across a crease slot 3 has a position but no
  // normal, so the position can still use the butterfly while the normal takes the boundary rule,
  // or the average if slot 8 or 9 is missing.
  auto rule = [&](bool Slot::*present, QLXVector3 QLXSubdivVertex::*field) {
    if (!all({3}, present)) {
      return all({8, 9}, present) ? mask_.Boundary(a.*field, b.*field, s[8].vertex->*field, s[9].vertex->*field)
                                  : mask_.Average(a.*field, b.*field);
    }
    if (!all({4, 5, 6, 7}, present)) return mask_.Average(a.*field, b.*field);
    return mask_.Butterfly(a.*field, b.*field, s[2].vertex->*field, s[3].vertex->*field, s[4].vertex->*field,
                           s[5].vertex->*field, s[6].vertex->*field, s[7].vertex->*field);
  };
  m->position = rule(&Slot::position, &QLXSubdivVertex::position);
  m->normal = rule(&Slot::normal, &QLXSubdivVertex::normal);
  m->texCoord = {(a.texCoord.u + b.texCoord.u) * 0.5f, (a.texCoord.v + b.texCoord.v) * 0.5f};
  *out = m;
  return qlx::kOk;
}

QLXRESULT QLXSubdivisionManager::subdivide(QLXTQTTriangle* t) {
  // Done before the early returns, so the corners count as unwritten even when t is not split.
  for (QLXSubdivVertex* v : t->vertex) {
    if (v) v->outputIndex = -1;
  }
  if (bools_[subdiv::kAdaptive] && t->decision != tqt::kSubdivide) return qlx::kOk;
  if (t->address.level >= integers_[subdiv::kDepth] || t->hasChildren) return qlx::kOk;
  if (t->address.level >= 15) return qlx::kFailed;  // path codes hold 16 levels
  auto markAncestors = [&] {
    // CollapseLevel may have hidden ancestors, and a neighbour search stops at the first triangle
    // without hasChildren, so the whole chain up to the base is shown.
    for (QLXTQTTriangle* up = t; up; up = up->parent) up->hasChildren = true;
    t->decision = tqt::kKeep;
  };
  if (t->child[0]) {
    // Children kept from before are shown again as they were.
    for (QLXTQTTriangle* c : t->child) {
      c->decision = tqt::kKeep;
      c->clearCracks();
      for (QLXSubdivVertex* v : c->vertex) v->outputIndex = -1;
    }
    markAncestors();
    return qlx::kOk;
  }
  QLXSubdivVertex* h[3] = {nullptr, nullptr, nullptr};
  for (uint32_t k = 0; k < 3; ++k) {
    if (qlxFailed(midpoint(t, k, &h[k]))) {
      for (QLXSubdivVertex* v : h) vertices_.Release(v);
      return qlx::kFailed;
    }
    // A split made while gathering may have given this triangle its children already.
    if (t->child[0]) {
      for (QLXSubdivVertex* v : h) vertices_.Release(v);
      // The split made meanwhile holds its own midpoint references, so those gathered here go back
      // first. The repeated call returns at once, since t now has children.
      return subdivide(t);
    }
  }
  QLXTQTTriangle* children[4];
  for (int i = 0; i < 4; ++i) {
    children[i] = triangles_.Allocate();
    if (!children[i]) {
      for (int j = 0; j < i; ++j) triangles_.Free(children[j]);
      for (QLXSubdivVertex* v : h) vertices_.Release(v);
      return qlx::kFailed;
    }
  }
  QLXSubdivVertex* const* k = t->vertex;
  QLXSubdivVertex* corners[4][3] = {{h[2], k[1], h[0]}, {h[1], h[0], k[2]}, {h[2], h[1], h[0]}, {k[0], h[2], h[1]}};
  for (uint32_t i = 0; i < 4; ++i) {
    QLXTQTTriangle& c = *children[i];
    c.address = {(t->address.path << 2) | i, t->address.level + 1};
    c.orientation = i == 2 ? 1 - t->orientation : t->orientation;
    c.base = t->base;
    c.parent = t;
    // Only pointers are copied, without AddRef: the single reference gained per midpoint belongs
    // to the centre child, and the other children borrow it.
    std::copy(corners[i], corners[i] + 3, c.vertex);
    t->child[i] = &c;
  }
  markAncestors();
  return qlx::kOk;
}

// Works through one base triangle's queue breadth first under a split budget and keeps the rest
// for the next call. Children of a fresh split are not queued; they are reached after the queue
// has run empty and a call has put the base back, which is all that call does.
void QLXSubdivisionManager::adaptivePass(QLXTQTBaseTriangle& base) {
  if (base.queue.empty()) {
    base.queue.push_back(&base);
    return;
  }
  uint32_t splits = 0;
  while (!base.queue.empty() && splits < integers_[subdiv::kSplitsPerPass]) {
    QLXTQTTriangle* t = base.queue.front();
    base.queue.pop_front();
    if (t->hasChildren) {
      base.queue.insert(base.queue.end(), t->child, t->child + 4);
    } else if (t->vertex[0] && t->vertex[1] && t->vertex[2]) {
      uint32_t decision = tqt::kKeep;
      if (metric_) metric_->Evaluate(t, &decision);
      t->decision = decision;
      if (decision == tqt::kSubdivide) {
        subdivide(t);
        ++splits;
      }
    }
  }
}

void QLXSubdivisionManager::dropChildren(QLXTQTTriangle* t) {
  std::vector<QLXTQTTriangle*> stack;
  for (QLXTQTTriangle* c : t->child) {
    if (c) stack.push_back(c);
  }
  // The centre child holds the references of the parent's three midpoints.
  if (t->child[2]) {
    for (QLXSubdivVertex* v : t->child[2]->vertex) vertices_.Release(v);
  }
  while (!stack.empty()) {
    QLXTQTTriangle* c = stack.back();
    stack.pop_back();
    if (c->child[2]) {
      for (QLXSubdivVertex* v : c->child[2]->vertex) vertices_.Release(v);
    }
    // Follows the child pointers, not hasChildren, so hidden records are freed too.
    for (QLXTQTTriangle* g : c->child) {
      if (g) stack.push_back(g);
    }
    triangles_.Free(c);
  }
  std::fill(t->child, t->child + 4, nullptr);
  t->hasChildren = false;
  t->decision = tqt::kKeep;
}

// Returns true only for a leaf that may be merged into its parent. A triangle that has just lost
// its children returns false, so a branch folds by at most one level per pass.
bool QLXSubdivisionManager::collapsePass(QLXTQTTriangle* t) {
  if (t->hasChildren) {
    bool all = true;
    // The call stands before && so that all four children are visited even after one has refused.
    for (QLXTQTTriangle* c : t->child) all = collapsePass(c) && all;
    if (all) {
      // A queued child must not outlive its record.
      auto& queue = t->base->queue;
      queue.erase(std::remove_if(queue.begin(), queue.end(),
                                 [&](QLXTQTTriangle* q) {
                                   for (QLXTQTTriangle* up = q; up; up = up->parent) {
                                     if (up->parent == t) return true;
                                   }
                                   return false;
                                 }),
                  queue.end());
      dropChildren(t);
    }
    return false;
  }
  if (t->decision != tqt::kCollapse) return false;
  // A neighbour with children is already one level finer; merging t into its parent would leave
  // the two sides two levels apart.
  for (uint32_t k = 0; k < 3; ++k) {
    const QLXTQTNeighbor nb = qlxTqtNeighbor(*t, k);
    if (nb.triangle && nb.triangle->hasChildren) return false;
  }
  return true;
}

// Records on the coarser triangle where finer ones meet it. A split edge borders two fine
// triangles and is reported by both: counts 0 and 2 open the first and second edge, 1 and 3 are
// the other halves. A fifth report means a third edge, so the coarse triangle is split instead.
void QLXSubdivisionManager::registerCrack(QLXTQTTriangle* fine, uint32_t k) {
  const QLXTQTNeighbor nb = qlxTqtNeighbor(*fine, k);
  if (!nb.triangle || nb.edge == tqt::kNoEdge || nb.triangle->address.level + 1 != fine->address.level) return;
  if (!fine->parent || !fine->parent->child[2]) return;
  QLXSubdivVertex* m = fine->parent->child[2]->vertex[2 - k];
  QLXTQTTriangle* coarse = nb.triangle;
  coarse->decision = tqt::kKeep;
  const uint8_t before = coarse->crackCount;
  if (before >= 4) {
    coarse->decision = tqt::kSubdivide;
    subdivide(coarse);
    return;
  }
  ++coarse->crackCount;
  if (fine->base->mesh != coarse->base->mesh) coarse->crackAcrossMeshes = true;
  if (before == 0) {
    coarse->crackVertex[0] = m, coarse->crackEdge[0] = nb.edge;
  } else if (before == 2) {
    coarse->crackVertex[1] = m, coarse->crackEdge[1] = nb.edge;
    // Keeps the second edge two steps on from the first, modulo 3. Edges arriving as (0, 1) fail,
    // since 0 + 2 is not 1, and are stored as (1, 0).
    if ((coarse->crackEdge[0] + 2) % 3 != coarse->crackEdge[1]) {
      std::swap(coarse->crackVertex[0], coarse->crackVertex[1]);
      std::swap(coarse->crackEdge[0], coarse->crackEdge[1]);
    }
  }
}

void QLXSubdivisionManager::crackPass(QLXTQTTriangle* t) {
  if (t->hasChildren && t->address.level < integers_[subdiv::kMaxDepth]) {
    for (QLXTQTTriangle* c : t->child) crackPass(c);
    return;
  }
  for (uint32_t k = 0; k < 3; ++k) registerCrack(t, k);
}

// Hides level n but keeps its records and their vertex references, so subdivide can show them
// again without allocating. With n = 3, levels 0 and 1 are walked through and each level 2
// triangle becomes a leaf.
QLXRESULT QLXSubdivisionManager::CollapseLevel(uint32_t n) {
  if (busy_) return qlx::kFailed;
  if (n == 0) return qlx::kOk;
  busy_ = true;
  std::vector<QLXTQTTriangle*> stack;
  for (QLXTQTBaseTriangle& b : bases_) {
    if (n == 1 && !b.hasChildren) {
      b.clearCracks();
      b.decision = tqt::kKeep;
    }
    stack.push_back(&b);
    while (!stack.empty()) {
      QLXTQTTriangle* t = stack.back();
      stack.pop_back();
      if (!t->hasChildren) continue;
      if (t->address.level + 1 < n) {
        stack.insert(stack.end(), t->child, t->child + 4);
        continue;
      }
      t->hasChildren = false;
      t->clearCracks();
      t->decision = tqt::kKeep;
      for (QLXTQTTriangle* c : t->child) {
        c->decision = tqt::kKeep;
        for (QLXSubdivVertex* v : c->vertex) v->outputIndex = -1;
      }
    }
    // The queue may hold triangles that are now hidden; once emptied, it starts again from the
    // base.
    b.queue.clear();
  }
  busy_ = false;
  return qlx::kOk;
}

}  // namespace ruvi
