/*
 * Turns drawing commands into the contours of a string's glyphs, and those contours into meshes.
 * StartGlyphString comes first, then StartGlyph, path calls and EndGlyph for each glyph; finished
 * contours gather in glyphs_ while contours_ holds the one open glyph. Successful drawing calls
 * are also recorded in commands_, from which ReplayCommands rebuilds glyphs_ with another curve
 * resolution. BuildMeshes reads only glyphs_: it makes caps and walls per glyph in a working
 * group, joins them glyph by glyph and stretches one texture over the whole string.
 */
#include "3d/geometry/text/glyph_generator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace ruvi {

namespace {

// mergeMeshes gives this one layout to its result whatever the parts carry, so mapTexture finds
// texture layer 0 in a mesh it made.
constexpr QLXVertexAttributes kGlyphLayout = vertex::kPositions | vertex::kNormals | 1 << vertex::kLayerShift;
// Slot counts are summed in 64 bits and held against this limit before they are narrowed to
// uint32_t.
constexpr uint64_t kMaxSlots = 0x3FFFFFFF;
// The string's rectangle maps into [1/1024, 1023/1024] of the texture.
constexpr double kTextureSpan = 0.998046875;
constexpr double kTextureMargin = 0.0009765625;

// Meshes needed for one facing code: facing both ways (2) takes two, another code takes one.
uint32_t sides(uint32_t facing) { return facing == 2 ? 2 : 1; }

// A glyph whose contours cannot be filled shows as the box around its points.
QLXRESULT substituteBox(const QLXContourList& contours, float depth, QLXMeshFactory* factory,
                        std::unique_ptr<QLXMesh>& out) {
  // The box starts inside out, so the first point sets both ends; x0 stays above x1 only when no
  // point was seen.
  double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const Ref<CQLXContour>& contour : contours) {
    for (uint32_t i = 0; i < contour->count(); ++i) {
      x0 = std::min(x0, contour->position(i).x), y0 = std::min(y0, contour->position(i).y);
      x1 = std::max(x1, contour->position(i).x), y1 = std::max(y1, contour->position(i).y);
    }
  }
  out = factory->CreateMesh();
  if (!out) return qlx::kOutOfMemory;
  // A glyph without points has no box: it keeps its place with an empty mesh.
  if (x0 > x1) return qlx::kOk;
  // The corners are not shared between sides, because each side needs its own flat normal: 6 sides
  // of 4 corners make 24 vertices, and 2 triangles a side make 12 faces.
  if (const QLXRESULT allocated = out->Allocate(kGlyphLayout, 24, 12); qlxFailed(allocated)) return allocated;
  const float a = float(x0), b = float(y0), c = float(x1), e = float(y1), d = depth;
  struct Side {
    QLXVector3 normal;
    QLXVector3 corners[4];
  };
  // The front lies at z = 0 and the back at z = -depth, like the caps the box stands in for. With
  // depth 0 the four walls collapse to no area.
  const Side box[] = {
      {{0, 0, 1}, {{a, b, 0}, {a, e, 0}, {c, e, 0}, {c, b, 0}}},
      {{1, 0, 0}, {{c, b, 0}, {c, e, 0}, {c, e, -d}, {c, b, -d}}},
      {{0, 0, -1}, {{c, b, -d}, {c, e, -d}, {a, e, -d}, {a, b, -d}}},
      {{-1, 0, 0}, {{a, b, -d}, {a, e, -d}, {a, e, 0}, {a, b, 0}}},
      {{0, -1, 0}, {{a, b, -d}, {a, b, 0}, {c, b, 0}, {c, b, -d}}},
      {{0, 1, 0}, {{a, e, 0}, {a, e, -d}, {c, e, -d}, {c, e, 0}}},
  };
  QLXVertexIter vertices;
  out->GetVertexIter(vertices);
  QLXFaceIter faces;
  out->GetFaceIter(faces);
  // Corners are listed clockwise as seen from outside, so the faces take them in reverse: the
  // first side gives triangles 0, 2, 1 and 0, 3, 2, which turn counter-clockwise about the side's
  // normal.
  uint16_t k = 0;
  for (const Side& side : box) {
    for (const QLXVector3& corner : side.corners) {
      *vertices.GetPosition() = corner;
      *vertices.GetNormal() = side.normal;
      vertices.Next();
    }
    *faces.Next() = {{k, uint16_t(k + 2), uint16_t(k + 1)}};
    *faces.Next() = {{k, uint16_t(k + 3), uint16_t(k + 2)}};
    k += 4;
  }
  return qlx::kOk;
}

// One mesh holding the parts in order, their faces renumbered past the vertices before them.
QLXRESULT mergeMeshes(const std::vector<QLXMesh*>& parts, std::unique_ptr<QLXMesh>& out) {
  // The list must not be empty, and its first mesh supplies the factory for the joined one.
  QLXMeshFactory* factory = parts.front() ? parts.front()->GetFactory() : nullptr;
  if (!factory) return qlx::kNullPointer;
  uint64_t vertexCount = 0, faceCount = 0;
  for (QLXMesh* part : parts) {
    if (part) vertexCount += part->GetNumVertices(), faceCount += part->GetNumFaces();
  }
  out = factory->CreateMesh();
  if (!out) return qlx::kOutOfMemory;
  // Parts without vertices still give a mesh, but an empty one.
  if (vertexCount == 0) return qlx::kOk;
  if (vertexCount > QLXMesh::kMaxVertices) return qlx::kOutOfMemory;
  if (const QLXRESULT allocated = out->Allocate(kGlyphLayout, uint32_t(vertexCount), uint32_t(faceCount));
      qlxFailed(allocated)) {
    return allocated;
  }
  QLXVertexIter to;
  out->GetVertexIter(to);
  QLXFaceIter toFaces;
  out->GetFaceIter(toFaces);
  // Number of vertices already copied. After a first part of 24 vertices, index 5 of the second
  // part becomes 29.
  uint32_t base = 0;
  for (QLXMesh* part : parts) {
    if (!part) continue;
    QLXVertexIter from;
    part->GetVertexIter(from);
    for (uint32_t i = 0; i < part->GetNumVertices(); ++i, from.Next(), to.Next()) {
      *to.GetPosition() = *from.GetPosition();
      // Normals and texture coordinates are optional in a part, since a custom factory's meshes
      // need not have this layout.
      if (from.GetNormal()) *to.GetNormal() = *from.GetNormal();
      if (from.GetTexCoord(0)) *to.GetTexCoord(0) = *from.GetTexCoord(0);
    }
    QLXFaceIter faces;
    part->GetFaceIter(faces);
    for (uint32_t i = 0; i < part->GetNumFaces(); ++i) {
      const QLXMeshFace f = *faces.Next();
      *toFaces.Next() = {{uint16_t(f[0] + base), uint16_t(f[1] + base), uint16_t(f[2] + base)}};
    }
    base += part->GetNumVertices();
  }
  return qlx::kOk;
}

// Spreads the texture over the rectangle of all meshes together, not glyph by glyph. Only x and y
// count, so points that differ only in depth get the same coordinates. With x running from 0 to
// 100, x = 50 maps to 50 * 0.00998046875 + 0.0009765625 = 0.5.
void mapTexture(QLXMeshGroup& group) {
  bool started = false;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (uint32_t m = 0; m < group.GetNumMeshes(); ++m) {
    QLXMesh* mesh = group.GetMesh(m);
    if (!mesh) continue;
    QLXVector3Iter p;
    mesh->GetPositionIter(p);
    for (uint32_t i = 0; i < mesh->GetNumVertices(); ++i) {
      const QLXVector3 v = *p.Next();
      if (!started) minX = maxX = v.x, minY = maxY = v.y, started = true;
      minX = std::min(minX, double(v.x)), maxX = std::max(maxX, double(v.x));
      minY = std::min(minY, double(v.y)), maxY = std::max(maxY, double(v.y));
    }
  }
  if (!started) return;
  // A string without width or height would divide by zero; factor 0 puts all its points on the
  // margin instead.
  const double fx = maxX > minX ? kTextureSpan / (maxX - minX) : 0;
  const double fy = maxY > minY ? kTextureSpan / (maxY - minY) : 0;
  for (uint32_t m = 0; m < group.GetNumMeshes(); ++m) {
    QLXMesh* mesh = group.GetMesh(m);
    if (!mesh) continue;
    QLXVertexIter v;
    mesh->GetVertexIter(v);
    for (uint32_t i = 0; i < mesh->GetNumVertices(); ++i, v.Next()) {
      const QLXVector3 p = *v.GetPosition();
      *v.GetTexCoord(0) = {float((p.x - minX) * fx + kTextureMargin), float((p.y - minY) * fy + kTextureMargin)};
    }
  }
}

}  // namespace

// Must come before StartGlyphString. The advance is used when StartGlyph finds the previous glyph
// still open.
QLXRESULT CQLX3DGlyphGenerator::Initialize(const Advance& defaultAdvance) {
  if (glyphs_ || contours_) return qlx::kWrongState;
  defaultAdvance_ = std::make_unique<Advance>(defaultAdvance);
  return qlx::kOk;
}

// Before a list exists the command is dropped; after SetCommandList it is appended to the list set
// there.
void CQLX3DGlyphGenerator::record(Ref<QLX3DGlyphCommands> command) {
  if (commands_) commands_->commands.push_back(std::move(command));
}

void CQLX3DGlyphGenerator::recordTag(uint32_t type) {
  const auto tag = makeRef<CQLXGlyphTagBlock>();
  tag->SetType(type);
  record(tag);
}

// Like the other drawing calls, records the command only once the contours have accepted it, so a
// refused call is not replayed.
QLXRESULT CQLX3DGlyphGenerator::StartPath() {
  if (!contours_) return qlx::kNotInitialised;
  const QLXRESULT result = contours_->StartPath();
  if (qlxSucceeded(result)) recordTag(kStartPath);
  return result;
}

// The contours get string coordinates, the record keeps the caller's, because a replay adds the
// offsets again. After an advance of 10, LineTo(2, 3) draws to x = 12 but records x = 2.
QLXRESULT CQLX3DGlyphGenerator::LineTo(double x, double y) {
  if (!contours_) return qlx::kNotInitialised;
  const QLXRESULT result = contours_->LineTo(x + offsetX_, y + offsetY_);
  if (qlxSucceeded(result)) {
    const auto line = makeRef<CQLXGlyphLineToBlock>();
    line->SetData(x, y);
    record(line);
  }
  return result;
}

QLXRESULT CQLX3DGlyphGenerator::MoveTo(double x, double y, bool flag) {
  if (!contours_) return qlx::kNotInitialised;
  const QLXRESULT result = contours_->MoveTo(x + offsetX_, y + offsetY_, flag);
  if (qlxSucceeded(result)) {
    const auto move = makeRef<CQLXGlyphMoveToBlock>();
    move->SetData(x, y, flag);
    record(move);
  }
  return result;
}

QLXRESULT CQLX3DGlyphGenerator::CurveTo(const QLXCurve& curve) {
  if (!contours_) return qlx::kNotInitialised;
  // The offsets go into a copy so that the record below still holds the caller's curve.
  QLXCurve moved = curve;
  moved.control1X += offsetX_, moved.control2X += offsetX_, moved.endX += offsetX_;
  moved.control1Y += offsetY_, moved.control2Y += offsetY_, moved.endY += offsetY_;
  const QLXRESULT result = contours_->CurveTo(moved);
  if (qlxSucceeded(result)) {
    const auto block = makeRef<CQLXGlyphCurveToBlock>();
    block->SetData(curve);
    record(block);
  }
  return result;
}

QLXRESULT CQLX3DGlyphGenerator::EndPath() {
  if (!contours_) return qlx::kNotInitialised;
  const QLXRESULT result = contours_->EndPath();
  if (qlxSucceeded(result)) recordTag(kEndPath);
  return result;
}

QLXRESULT CQLX3DGlyphGenerator::GetBoundingBox(QLXBoundingBox2d* out) const {
  if (!contours_) return qlx::kNotInitialised;
  return contours_->GetBoundingBox(out);
}

// Tells which glyph filled a slot, with -1 for an empty one. Slots are those buildGlyph filled,
// before a glyph's meshes are joined, so they are not entry numbers of params.result.
QLXRESULT CQLX3DGlyphGenerator::GetMeshGlyph(uint32_t slot, int32_t* out) const {
  if (!out) return qlx::kNullPointer;
  *out = -1;
  if (!haveMeshGlyphs_) return qlx::kNotInitialised;
  if (slot >= meshGlyphs_.size()) return qlx::kOutOfRange;
  *out = meshGlyphs_[slot];
  return contours_ ? qlx::kOk : qlx::kNotInitialised;
}

QLXRESULT CQLX3DGlyphGenerator::StartGlyphString() {
  // A letter that an unfinished text left open goes with that text: the new one begins with none.
  contours_ = nullptr;
  glyphs_ = std::make_unique<std::vector<QLXContourList>>();
  offsetX_ = offsetY_ = 0;
  // A new list rather than a cleared one: a list handed out by GetCommandList keeps the earlier
  // string.
  commands_ = makeRef<CQLXGlyphCommandList>();
  recordTag(kStartGlyphString);
  return qlx::kOk;
}

QLXRESULT CQLX3DGlyphGenerator::StartGlyph() {
  if (!glyphs_) return qlx::kNotInitialised;
  if (glyphs_->size() >= kQlxMaxGlyphs) return qlx::kOutOfRange;
  // A glyph left open is finished first, by the default advance or by zero if none was set; this
  // also records its end, so a replay sees the same sequence.
  if (contours_) {
    const Advance advance = defaultAdvance_ ? *defaultAdvance_ : Advance{};
    if (const QLXRESULT ended = EndGlyph(advance.x, advance.y); qlxFailed(ended)) return ended;
  }
  contours_ = makeRef<CQLXContourGenerator>();
  contours_->Initialize();
  recordTag(kStartGlyph);
  return qlx::kOk;
}

// Moves the open glyph's contours to the end of glyphs_. The caller makes sure that contours_ is
// set; it is cleared before the result is checked, so a failure leaves no glyph open.
QLXRESULT CQLX3DGlyphGenerator::finishGlyph() {
  QLXContourList contours;
  const QLXRESULT result = contours_->GetContours(&contours);
  contours_ = nullptr;
  if (qlxFailed(result)) return result;
  if (!glyphs_) return qlx::kNotInitialised;
  glyphs_->push_back(std::move(contours));
  return qlx::kOk;
}

QLXRESULT CQLX3DGlyphGenerator::EndGlyph(double advanceX, double advanceY) {
  if (!contours_) return qlx::kNotInitialised;
  // The end of a glyph closes its open path itself, here and in a replay, so the close is not recorded.
  contours_->EndPath();
  // Points already drawn carry the old offset, so the advance affects only the glyphs that follow.
  offsetX_ += advanceX;
  if (const QLXRESULT finished = finishGlyph(); qlxFailed(finished)) return finished;
  const auto end = makeRef<CQLXGlyphLineToBlock>();
  end->SetType(kEndGlyph);
  end->SetData(advanceX, advanceY);
  record(end);
  return qlx::kOk;
}

// Returns the pen to the origin but keeps glyphs_, which BuildMeshes needs afterwards.
QLXRESULT CQLX3DGlyphGenerator::EndGlyphString() {
  if (!glyphs_) return qlx::kNotInitialised;
  offsetX_ = offsetY_ = 0;
  recordTag(kEndGlyphString);
  return qlx::kOk;
}

QLXRESULT CQLX3DGlyphGenerator::GetCommandList(Ref<CQLXGlyphCommandList>* out) const {
  if (!out) return qlx::kNullPointer;
  *out = commands_;
  return qlx::kOk;
}

// Only swaps the list. The glyphs stay as they are until ReplayCommands is called.
QLXRESULT CQLX3DGlyphGenerator::SetCommandList(CQLXGlyphCommandList* list) {
  if (!list) return qlx::kNullPointer;
  commands_ = list;
  return qlx::kOk;
}

// Rebuilds the glyphs from the recorded commands, giving each curve the passed number of steps. It
// drives contours_ directly: the public drawing calls would record again and grow the list while
// this loop walks it. Without a list nothing changes and the result is kOk.
QLXRESULT CQLX3DGlyphGenerator::ReplayCommands(uint32_t steps) {
  if (!commands_) return qlx::kOk;
  const Ref<CQLXGlyphCommandList> commands = commands_;
  for (const Ref<QLX3DGlyphCommands>& command : commands->commands) {
    uint32_t type = 0;
    command->GetType(&type);
    QLXRESULT result = qlx::kOk;
    // The type decides, not the class, because an end of glyph is also a line-to object and must
    // not draw a line.
    switch (type) {
      case kStartGlyphString:
        contours_ = nullptr;
        glyphs_ = std::make_unique<std::vector<QLXContourList>>();
        offsetX_ = offsetY_ = 0;
        break;
      case kStartGlyph:
        if (glyphCount() >= kQlxMaxGlyphs) return qlx::kOutOfRange;
        contours_ = makeRef<CQLXContourGenerator>();
        result = contours_->Initialize();
        break;
      case kStartPath:
      case kEndPath:
      case kMoveTo:
      case kLineTo:
      case kCurveTo:
        if (!contours_) return qlx::kNotInitialised;
        // Starting and ending a path are plain tags known by their type; the commands with data
        // are told apart by class below.
        if (type == kStartPath) result = contours_->StartPath();
        if (type == kEndPath) result = contours_->EndPath();
        if (const auto* move = dynamic_cast<const CQLXGlyphMoveToBlock*>(command.get())) {
          double x, y;
          bool flag;
          move->GetData(&x, &y, &flag);
          result = contours_->MoveTo(x + offsetX_, y + offsetY_, flag);
        } else if (const auto* line = dynamic_cast<const CQLXGlyphLineToBlock*>(command.get())) {
          double x, y;
          line->GetData(&x, &y);
          result = contours_->LineTo(x + offsetX_, y + offsetY_);
        } else if (const auto* curve = dynamic_cast<const CQLXGlyphCurveToBlock*>(command.get())) {
          QLXCurve c;
          curve->GetData(&c);
          // Replaces the recorded step count in the local copy only, so the list can be replayed
          // again with another value.
          c.steps = steps;
          c.control1X += offsetX_, c.control2X += offsetX_, c.endX += offsetX_;
          c.control1Y += offsetY_, c.control2Y += offsetY_, c.endY += offsetY_;
          result = contours_->CurveTo(c);
        }
        break;
      case kEndGlyph:
        if (!contours_) return qlx::kNotInitialised;
        if (const auto* line = dynamic_cast<const CQLXGlyphLineToBlock*>(command.get())) {
          double x, y;
          line->GetData(&x, &y);
          offsetX_ += x;
        }
        contours_->EndPath();
        result = finishGlyph();
        break;
      case kEndGlyphString: offsetX_ = offsetY_ = 0; break;
      default: break;
    }
    // The first failure stops the replay, and the glyphs rebuilt up to then remain in glyphs_.
    if (qlxFailed(result)) return result;
  }
  return qlx::kOk;
}

// Enlarges the group to count slots, which must be no fewer than it has. The meshes are taken out,
// the group is allocated anew and they return to their old indices, so the spans noted by
// BuildMeshes stay valid. meshGlyphs_ grows in step, with -1 for the new slots.
QLXRESULT CQLX3DGlyphGenerator::growSlots(QLXMeshGroup& working, uint64_t count) {
  if (count > kMaxSlots) return qlx::kOutOfMemory;
  std::vector<std::unique_ptr<QLXMesh>> held(working.GetNumMeshes());
  for (uint32_t i = 0; i < held.size(); ++i) held[i] = working.ReleaseMesh(i);
  if (const QLXRESULT allocated = working.Allocate(uint32_t(count)); qlxFailed(allocated)) return allocated;
  for (uint32_t i = 0; i < held.size(); ++i) working.SetMesh(i, std::move(held[i]));
  meshGlyphs_.resize(count, -1);
  return qlx::kOk;
}

// Builds front cap, back cap and walls of one glyph and puts them in that order into consecutive
// slots from slot on, leaving slot just past the last one used. If a part fails, one box replaces
// the whole glyph; running out of memory is passed on instead.
QLXRESULT CQLX3DGlyphGenerator::buildGlyph(SQLXGlyphGenParams& params, uint32_t glyph, QLXMeshGroup& working,
                                           uint32_t& slot) {
  const QLXContourList& contours = (*glyphs_)[glyph];
  QLXMeshFactory* factory = params.meshFactory ? params.meshFactory : &QLXMeshInterleavedFactory::Shared();
  std::unique_ptr<QLXMeshGroup> front, back, walls;
  QLXRESULT result = qlx::kOk;
  if (params.tessellatorState) {
    // The shared cap settings are copied, so the caller's params are not altered by the facing and
    // offset of either cap.
    SQLXCapParams frontCap = params.capParams, backCap = params.capParams;
    frontCap.meshFactory = backCap.meshFactory = factory;
    frontCap.facing = params.frontFaceDirection;
    frontCap.zOffset = 0;
    // The back direction is given the other way round from the cap's facing: 0 becomes 1 and 1
    // becomes 0, while 2, both ways, stays.
    backCap.facing = params.backFaceDirection == 0 ? 1 : params.backFaceDirection == 1 ? 0 : params.backFaceDirection;
    backCap.zOffset = params.extrudeParams.tunnelDepth;
    // A facing code above 2 matters only for a cap that is shown; the glyph then ends up as a box.
    if ((params.frontFaceShowing && frontCap.facing > 2) || (params.backFaceShowing && backCap.facing > 2)) {
      result = qlx::kNotSupported;
    } else {
      CQLXContourTessellator tessellator;
      result = tessellator.Tessellate(contours, params.frontFaceShowing ? &frontCap : nullptr, &front,
                                      params.backFaceShowing ? &backCap : nullptr, &back);
    }
  }
  if (qlxSucceeded(result) && params.extruderState) {
    SQLXExtrudeParams extrude = params.extrudeParams;
    extrude.meshFactory = factory;
    CQLXContourExtruder extruder;
    result = extruder.Extrude(&extrude, contours, &walls);
  }
  // Moves one part's meshes into the working group. The slot advances past a null mesh too, which
  // leaves that slot at -1.
  const auto move = [&](QLXMeshGroup* source) -> QLXRESULT {
    if (!source) return qlx::kOk;
    for (uint32_t i = 0; i < source->GetNumMeshes(); ++i, ++slot) {
      // A cap of more vertices than one mesh holds comes as several meshes, which take slots of their own.
      if (slot >= working.GetNumMeshes()) {
        // Makes room for all meshes still to come, not just this one: at slot 3 with mesh 1 of 4
        // next, the group grows to 3 + 4 - 1 = 6 slots.
        if (const QLXRESULT grown = growSlots(working, slot + source->GetNumMeshes() - i); qlxFailed(grown)) {
          return grown;
        }
      }
      std::unique_ptr<QLXMesh> mesh = source->ReleaseMesh(i);
      if (mesh) meshGlyphs_[slot] = int32_t(glyph);
      working.SetMesh(slot, std::move(mesh));
    }
    return qlx::kOk;
  };
  if (qlxSucceeded(result)) {
    if (params.tessellatorState && params.frontFaceShowing) result = move(front.get());
    if (qlxSucceeded(result) && params.tessellatorState && params.backFaceShowing) result = move(back.get());
    if (qlxSucceeded(result) && params.extruderState) result = move(walls.get());
  }
  if (qlxFailed(result) && result != qlx::kOutOfMemory) {
    // The reserved slots may be used up, or none reserved for a glyph without contours, so the box
    // may need one more.
    if (slot >= working.GetNumMeshes()) {
      if (const QLXRESULT grown = growSlots(working, uint64_t(slot) + 1); qlxFailed(grown)) return grown;
    }
    std::unique_ptr<QLXMesh> box;
    // Without walls the box is flat.
    result = substituteBox(contours, params.extruderState ? params.extrudeParams.tunnelDepth : 0, factory, box);
    if (qlxSucceeded(result)) {
      meshGlyphs_[slot] = int32_t(glyph);
      working.SetMesh(slot++, std::move(box));
    }
  }
  return result;
}

QLXRESULT CQLX3DGlyphGenerator::BuildMeshes(SQLXGlyphGenParams& params) {
  // Cleared first and set again only at the very end, so after a failure the caller holds no
  // result.
  params.result.reset();
  if (!glyphs_) return qlx::kNotInitialised;
  // The walls take a slot a contour and side, or more for a contour longer than a mesh holds.
  uint64_t contourCount = 0;
  for (const QLXContourList& glyph : *glyphs_) {
    for (const Ref<CQLXContour>& contour : glyph) {
      contourCount += contour ? CQLXContourExtruder::WallMeshes(params.extrudeParams, *contour) : 1;
    }
  }
  // The sum below is an estimate that growSlots can raise. Two glyphs of one contour each, with
  // one wall mesh a contour and one-sided walls, front and back, reserve 2 + 2 + 2 = 6 slots.
  const uint64_t glyphCount = glyphs_->size();
  // Walls take one slot a contour and side: they are never split along their depth.
  const uint64_t slots =
      (params.extruderState ? contourCount * sides(params.extrudeParams.facing) : 0) +
      (params.tessellatorState ? (params.frontFaceShowing ? glyphCount * sides(params.frontFaceDirection) : 0) +
                                     (params.backFaceShowing ? glyphCount * sides(params.backFaceDirection) : 0)
                               : 0);
  if (slots > kMaxSlots) return qlx::kOutOfMemory;
  QLXMeshGroup working;
  // A failed allocation is no error when no slots were asked for, as with caps and walls both
  // turned off.
  if (const QLXRESULT allocated = working.Allocate(uint32_t(slots)); qlxFailed(allocated) && slots > 0) {
    return allocated;
  }
  meshGlyphs_.assign(slots, -1);
  haveMeshGlyphs_ = true;
  // Each glyph's meshes are found again in the slots it filled: a glyph may fill none (a space with walls only)
  // or leave some empty (a wall that could not be built), and the glyphs after it keep their own.
  std::vector<std::pair<uint32_t, uint32_t>> spans(glyphCount);
  uint32_t slot = 0;
  for (uint32_t glyph = 0; glyph < glyphCount; ++glyph) {
    spans[glyph].first = slot;
    if (const QLXRESULT built = buildGlyph(params, glyph, working, slot); qlxFailed(built)) return built;
    spans[glyph].second = slot;
  }
  // Each glyph's meshes are joined into one, or, where together they hold more vertices than a mesh can, into as few
  // as hold them, each taking the parts in order while they fit.
  std::vector<std::vector<std::vector<QLXMesh*>>> joined(glyphCount);
  uint64_t entries = 0;
  for (uint32_t glyph = 0; glyph < glyphCount; ++glyph) {
    uint64_t vertices = 0;
    for (uint32_t i = spans[glyph].first; i < spans[glyph].second && i < meshGlyphs_.size(); ++i) {
      // Slots left at -1 are skipped. The pointers collected here still belong to working, which
      // must live until the merge is done.
      QLXMesh* part = meshGlyphs_[i] == int32_t(glyph) ? working.GetMesh(i) : nullptr;
      if (!part) continue;
      // Parts are never split or reordered. If a mesh could hold 100 vertices, parts of 60, 30 and
      // 20 would give one mesh of 90 and one of 20.
      if (joined[glyph].empty() || vertices + part->GetNumVertices() > QLXMesh::kMaxVertices) {
        joined[glyph].emplace_back();
        vertices = 0;
      }
      joined[glyph].back().push_back(part);
      vertices += part->GetNumVertices();
    }
    // A glyph without any mesh still counts as one entry, which stays empty, so as long as no
    // glyph needs several meshes, entry n belongs to glyph n.
    entries += std::max<size_t>(joined[glyph].size(), 1);
  }
  if (entries > kMaxSlots) return qlx::kOutOfMemory;
  auto merged = std::make_unique<QLXMeshGroup>();
  if (const QLXRESULT allocated = merged->Allocate(uint32_t(entries)); qlxFailed(allocated) && entries > 0) {
    return allocated;
  }
  uint32_t entry = 0;
  for (uint32_t glyph = 0; glyph < glyphCount; ++glyph) {
    if (joined[glyph].empty()) ++entry;
    for (const std::vector<QLXMesh*>& parts : joined[glyph]) {
      std::unique_ptr<QLXMesh> mesh;
      if (const QLXRESULT made = mergeMeshes(parts, mesh); qlxFailed(made)) return made;
      merged->SetMesh(entry++, std::move(mesh));
    }
  }
  // Has to wait for the merge, as the rectangle spans the meshes of all glyphs.
  mapTexture(*merged);
  params.result = std::move(merged);
  return qlx::kOk;
}

}  // namespace ruvi
