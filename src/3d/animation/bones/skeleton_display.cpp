/*
 * Draws a character's skeleton and skin diagnostics as lines, points and labels sent to a
 * QLXSkeletonDisplay. DrawSkeleton first has the character store its node transforms, because the
 * bone, joint and constraint drawing reads bone.transform; it then draws grid, axes, normals and
 * weights, and last the bones one by one through drawBone. Boolean properties choose what appears
 * and float properties give the sizes. Most helpers build points in a local space, put them
 * through a frame matrix and hand them over as pairs or as a strip. QLXRenderLayerSkeletonDisplay
 * splits such a list into single line records for its render layer.
 */
#include "3d/animation/bones/skeleton_display.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "3d/animation/bones/bone_links.h"
#include "3d/animation/bones/bones_manager.h"
#include "3d/animation/character/character.h"
#include "3d/animation/skin/skin.h"
#include "3d/base/render_layer.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/interleaved/mesh_iterators.h"

namespace ruvi {

namespace {

using namespace bones;
using Color = QLXSkeletonDisplay::Color;

constexpr uint32_t kDrawingTimer = 1;
constexpr float kGridHalfCells = 20;
constexpr float kTinyJoint = 0.001f;
constexpr float kWorldAxesThickness = 0.3f;

constexpr Color kSelected{0.5f, 0.5f, 1};
constexpr Color kLinkBone{0.7f, 0.5f, 0};
constexpr Color kSibling{0.5f, 0.5f, 0.5f};
constexpr Color kDisplaced{1, 0.7f, 0};
constexpr Color kPlain{1, 1, 0};
constexpr Color kWhite{1, 1, 1};
constexpr Color kGrey{0.5f, 0.5f, 0.5f};
constexpr Color kGoal{1, 0, 1};
constexpr Color kGrid{0.4f, 0.4f, 0.4f};
constexpr Color kNormal{0, 0.8f, 0.8f};
constexpr Color kSelectedRing{1, 0.8f, 0.8f};
// Indexed by joint end: 0 for the first ellipse of a bone, 1 for the second.
constexpr Color kRing[2] = {{0.7f, 0.5f, 0.5f}, {0.5f, 0.3f, 0.3f}};
constexpr Color kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// The colour of a bone's channel: bones are spread over red, green and blue by index.
Color channelColor(int32_t index) {
  Color c{0, 0, 0};
  // The remainder of a negative number is negative in C++, so 3 is added and the remainder taken
  // again: index -1 gives -1, then 2, blue. Index 4 gives 1, green.
  c[size_t(((index % 3) + 3) % 3)] = 1;
  return c;
}

bool displaced(const QLXBoneNode& bone) { return bone.pose.displacement.lengthSquared() > 0; }

// A pyramid along x: a triangle at 0.2 h joined to the origin and to the tip, as twelve points of six lines.
void drawBoneShape(QLXSkeletonDisplay& sink, const QLXMatrix4x4& frame, float r, float h, const Color& color) {
  const QLXVector3 base{0, 0, 0}, tip{h, 0, 0};
  // The corners stand 120 degrees apart at distance r from the x axis, since -0.5 and 0.87 are the
  // cosine and sine of 120 degrees. With h = 10 and r = 1 they lie at x = 2, the first at (2, 1,
  // 0). The sides of the triangle itself are not drawn.
  const QLXVector3 a{0.2f * h, r, 0}, b{0.2f * h, -0.5f * r, 0.87f * r}, c{0.2f * h, -0.5f * r, -0.87f * r};
  std::array<QLXVector3, 12> points{base, a, base, b, base, c, tip, a, tip, b, tip, c};
  for (QLXVector3& p : points) p = frame.transformPoint(p);
  sink.DrawLines(points.data(), uint32_t(points.size()), QLXSkeletonDisplay::kPairs, color);
}

constexpr int kBandPoints = 18;
// Must stay one less than kBandPoints, so that the last point falls on a full turn and the band
// closes.
constexpr int kBandSteps = 17;
constexpr int kArcPoints = 33;
constexpr float kMarkInner = 1.1f, kMarkOuter = 1.2f;
constexpr float kConstraintShare = 0.3f;
constexpr Color kBand{0.6f, 0.4f, 0.4f};
constexpr Color kSelectedBand{1, 0.7f, 0.7f};
constexpr Color kAllowed{0.3f, 0.9f, 0.3f};
constexpr Color kRefused{0.9f, 0.3f, 0.3f};

// A point at the angle on the unit circle around the axis (0 x, 1 y, 2 z).
QLXVector3 aroundAxis(int axis, float angle) {
  // Angle 0 starts at y for axis 0, at z for axis 1 and at x for axis 2, and a growing angle runs
  // y to z, z to x and x to y. That is the right-handed turn about each axis, which is why sine
  // and cosine change places for axis 1.
  const float c = std::cos(angle), s = std::sin(angle);
  switch (axis) {
    case 0: return {0, c, s};
    case 1: return {s, 0, c};
    default: return {c, s, 0};
  }
}

// The band between the bone's two joint ellipses, as shaded lines along the bone.
void drawJointBand(QLXSkeletonDisplay& sink, QLXBoneNode& bone, const Color& color) {
  const QLXMatrix4x4& frame = bone.transform.matrix();
  std::vector<QLXVector3> points, normals;
  for (int i = 0; i < kBandPoints; ++i) {
    const float a = float(i) * float(2 * std::numbers::pi) / kBandSteps;
    const QLXVector3 round{0, std::cos(a), std::sin(a)};
    // The inner loop pushes the points of both joints one after the other, so that each pair in
    // the list is one line from the first ellipse to the second.
    for (int j = 0; j < 2; ++j) {
      const QLXVector3 centre = bone.bone().jointCentre[j];
      const QLXVector3 scale = bone.bone().jointScale[j];
      points.push_back(frame.transformPoint(centre + QLXVector3{0, round.y * scale.y, round.z * scale.z}));
      // The normal is the direction on the unscaled circle, turned by the bone's frame;
      // normalizing takes out a scale that the frame may carry.
      normals.push_back(frame.transformDirection(round).normalized());
    }
  }
  sink.DrawShadedLines(points.data(), normals.data(), uint32_t(points.size()), QLXSkeletonDisplay::kPairs, color);
}

// Per active axis a ring, or the allowed arc and the rest in another colour, and a mark at the present angle.
void drawConstraints(QLXSkeletonDisplay& sink, QLXBoneNode& bone, float size) {
  const QLXJointConstraint& limits = bone.bone().rotationConstraint;
  const QLXQuaternion parentReference = bone.parent() ? bone.parent()->GlobalReferenceRotationConst() : QLXQuaternion{};
  QLXMatrix4x4 frame;
  // The frame takes its rotation from the parent's reference pose and only its place from the
  // bone, so the rings keep their orientation while the bone turns and only the marks move along
  // them.
  frame.SetRotation(parentReference);
  frame.setTranslationPart(bone.transform.translation());
  // The bone's rotation away from its reference, expressed in the axes of the rings. If
  // pose.rotation is the conjugate of the parent's reference times the bone's own reference, the
  // product cancels to the identity and the marks stand at angle 0.
  const QLXQuaternion relative = parentReference * bone.pose.rotation * bone.GlobalReferenceRotationConst().conjugate();
  float angles[3];
  relative.GetEulerAngles(angles[0], angles[1], angles[2]);
  auto arc = [&](int axis, float from, float to, const Color& color) {
    std::vector<QLXVector3> points;
    for (int i = 0; i < kArcPoints; ++i) {
      // Dividing by 32 for 33 points puts the first point on from and the last on to, so an arc
      // over a full turn closes on itself.
      const float a = from + (to - from) * float(i) / float(kArcPoints - 1);
      points.push_back(frame.transformPoint(aroundAxis(axis, a) * size));
    }
    sink.DrawLines(points.data(), uint32_t(points.size()), QLXSkeletonDisplay::kStrip, color);
  };
  const float turn = float(2 * std::numbers::pi);
  for (int axis = 0; axis < 3; ++axis) {
    if (!limits.active[axis]) continue;
    if (!limits.limited[axis]) {
      arc(axis, 0, turn, kAxes[axis]);
    } else {
      const float lo = std::min(limits.minimum[axis], limits.maximum[axis]);
      const float hi = std::max(limits.minimum[axis], limits.maximum[axis]);
      arc(axis, lo, hi, kAllowed);
      // The refused arc goes on from the upper limit round to the lower one a turn later. With
      // limits -0.5 and 1 the allowed arc covers 1.5 radians and this one runs from 1 to about
      // 5.78, the remaining 4.78.
      arc(axis, hi, lo + turn, kRefused);
    }
    // The mark is a short radial line just outside the ring: for a size of 10 it runs from 11 to
    // 12.
    const QLXVector3 mark[2] = {frame.transformPoint(aroundAxis(axis, angles[axis]) * (size * kMarkInner)),
                                frame.transformPoint(aroundAxis(axis, angles[axis]) * (size * kMarkOuter))};
    sink.DrawLines(mark, 2, QLXSkeletonDisplay::kPairs, kAxes[axis]);
  }
}

}  // namespace

void QLXRenderLayerSkeletonDisplay::DrawLines(const QLXVector3* positions, uint32_t count, LineMode mode,
                                              const Color& color) {
  if (!layer_ || !positions || count < 2) return;
  const std::array<float, 4> rgba{color[0], color[1], color[2], 1};
  layer_->SetCurrentColor(&rgba);
  const uint32_t step = mode == kPairs ? 2 : 1;
  // Pairs advance by two points, joining 0-1 and 2-3, and an odd last point is dropped. A strip
  // advances by one, joining 0-1 and 1-2, so n points give n - 1 lines.
  for (uint32_t i = 0; i + 1 < count; i += step) {
    const QLXLineRecord line{positions[i], positions[i + 1]};
    layer_->DrawLines(&line);
  }
}

void QLXBonesManagerImpl::drawGrid(QLXSkeletonDisplay& sink) const {
  const float s = floats_[kGridSpacing];
  std::vector<QLXVector3> lines;
  // The extra 0.2 of a cell keeps the last line in spite of rounding in the repeated addition,
  // without letting another in. A spacing of 1 gives 41 positions from -20 to 20, two lines each.
  // A spacing of 0 or less gives no lines.
  for (float e = -kGridHalfCells * s; s > 0 && e < (kGridHalfCells + 0.2f) * s; e += s) {
    lines.insert(lines.end(), {{e, -kGridHalfCells * s, 0}, {e, kGridHalfCells * s, 0}});
    lines.insert(lines.end(), {{-kGridHalfCells * s, e, 0}, {kGridHalfCells * s, e, 0}});
  }
  sink.DrawLines(lines.data(), uint32_t(lines.size()), QLXSkeletonDisplay::kPairs, kGrid);
}

// Three bone shapes along x, y and z, each the one before turned a third of a turn about the diagonal.
void QLXBonesManagerImpl::drawWorldAxes(QLXSkeletonDisplay& sink) const {
  const float length = floats_[kWorldAxesLength];
  const float thickness = floats_[kJointSizePerLength] * length * kWorldAxesThickness;
  QLXMatrix4x4 frame;
  const QLXQuaternion quarter = QLXQuaternion::axisAngle({1, 1, 1}, float(2 * std::numbers::pi / 3));
  QLXQuaternion turn;
  for (int axis = 0; axis < 3; ++axis) {
    frame.SetRotation(turn);
    drawBoneShape(sink, frame, thickness, length, kAxes[axis]);
    // A third of a turn about (1, 1, 1) carries x to y and y to z, so the shape built along x lies
    // on the axis whose colour kAxes gives at each pass.
    turn = quarter * turn;
  }
}

// Integer 3 picks one mesh to show, counting from 1; 0 or less shows them all.
bool QLXBonesManagerImpl::meshShown(uint32_t mesh) const {
  const int32_t pick = integers_[kShownMesh];
  // Testing for 0 or less first keeps pick - 1 from going negative before the cast to unsigned.
  return pick <= 0 || uint32_t(pick - 1) == mesh;
}

void QLXBonesManagerImpl::drawNormals(QLXSkeletonDisplay& sink, QLXMeshGroup& shown) const {
  std::vector<QLXVector3> lines;
  for (uint32_t m = 0; m < shown.GetNumMeshes(); ++m) {
    QLXMesh* mesh = shown.GetMesh(m);
    if (!mesh || !meshShown(m)) continue;
    QLXVector3Iter positions, normals;
    mesh->GetPositionIter(positions);
    mesh->GetNormalIter(normals);
    for (uint32_t v = 0; v < mesh->GetNumVertices(); ++v) {
      const QLXVector3* p = positions.Index(v);
      const QLXVector3* n = normals.Index(v);
      if (p && n) lines.insert(lines.end(), {*p, *p + *n * floats_[kAxisLength]});
    }
  }
  sink.DrawLines(lines.data(), uint32_t(lines.size()), QLXSkeletonDisplay::kPairs, kNormal);
}

// Each skinned vertex in the colour of its weights by channel, and the selected bone's closest vertex in white.
void QLXBonesManagerImpl::drawWeights(QLXSkeletonDisplay& sink, const QLXSkin& skin, QLXMeshGroup* shown) const {
  sink.SetPointSize(4);
  for (size_t m = 0; m < skin.packed.size(); ++m) {
    if (!meshShown(uint32_t(m))) continue;
    const QLXPackWeights& block = skin.packed[m];
    for (const QLXPackVertex& vertex : block.vertices()) {
      float sums[3] = {0, 0, 0};
      // The sum is made in size_t so that it cannot wrap at 32 bits, and the range is cut to the
      // influences present: first 10 and count 4 in a block of 12 reads 10 and 11.
      const size_t end = std::min<size_t>(size_t(vertex.first) + vertex.count, block.influences().size());
      for (size_t i = vertex.first; i < end; ++i) {
        // The same remainder by 3 as in channelColor, so vertices match the bones drawn while
        // weights are shown. Bones 1 and 4 both add to green.
        sums[block.influences()[i].bone % 3] += block.influences()[i].weight;
      }
      const bool weighted = sums[0] + sums[1] + sums[2] > 0;
      // The root lifts small weights to a visible brightness: 0.25 shows as 0.5. Sums are capped
      // at 1 first, and a vertex without positive weight is grey.
      const Color color = weighted ? Color{std::sqrt(std::min(sums[0], 1.0f)), std::sqrt(std::min(sums[1], 1.0f)),
                                           std::sqrt(std::min(sums[2], 1.0f))}
                                   : kGrey;
      sink.DrawPoints(&vertex.position, 1, color);
    }
  }
  if (const QLXBoneNode* selected = selectedBone()) {
    sink.SetPointSize(6);
    const auto& share = selected->bone();
    // A negative closest mesh or vertex is taken as 0 before the cast. This point is drawn even
    // when meshShown leaves its mesh out.
    if (QLXMesh* mesh = shown ? shown->GetMesh(uint32_t(std::max(share.closestMesh, 0))) : nullptr) {
      QLXVector3Iter positions;
      mesh->GetPositionIter(positions);
      if (const QLXVector3* p = positions.Index(uint32_t(std::max(share.closestVertex, 0)))) {
        sink.DrawPoints(p, 1, kWhite);
      }
    }
  }
  sink.SetPointSize(1);
}

void QLXBonesManagerImpl::drawJointRings(QLXSkeletonDisplay& sink, QLXBoneNode& bone) const {
  const QLXMatrix4x4& frame = bone.transform.matrix();
  const bool isSelected = &bone == selectedBone();
  for (int j = 0; j < 2; ++j) {
    const QLXVector3 centre = bone.bone().jointCentre[j];
    const QLXVector3 scale = bone.bone().jointScale[j];
    std::array<QLXVector3, kCirclePoints> ring;
    for (int i = 0; i < kCirclePoints; ++i) {
      const QLXVector3 c = circle_[size_t(i)];
      // The circle's last point repeats its first, so the strip closes without an extra segment.
      ring[size_t(i)] = frame.transformPoint(centre + QLXVector3{0, c.y * scale.y, c.z * scale.z});
    }
    sink.DrawLines(ring.data(), kCirclePoints, QLXSkeletonDisplay::kStrip, isSelected ? kSelectedRing : kRing[j]);
  }
}

// The vertices that the bone moves, coloured from red to green by how much.
void QLXBonesManagerImpl::drawSelectedWeights(QLXSkeletonDisplay& sink, const QLXBoneNode& bone,
                                              const QLXSkin& skin) const {
  sink.SetPointSize(2);
  for (const QLXPackWeights& block : skin.packed) {
    for (const QLXPackVertex& vertex : block.vertices()) {
      const size_t end = std::min<size_t>(size_t(vertex.first) + vertex.count, block.influences().size());
      for (size_t i = vertex.first; i < end; ++i) {
        const QLXInfluence& influence = block.influences()[i];
        // Compared in 64 bits, so that a negative bone index cannot match a large unsigned one.
        if (int64_t(influence.bone) != bone.index()) continue;
        sink.DrawPoints(&vertex.position, 1, {1 - influence.weight, influence.weight, 0.5f});
      }
    }
  }
}

void QLXBonesManagerImpl::drawBone(QLXSkeletonDisplay& sink, QLXBoneNode& bone, const QLXSkin& skin) const {
  const QLXBoneNode* selected = selectedBone();
  const QLXCoreNode* selectedParent = selected ? selected->parent() : nullptr;
  const float length = bone.length();
  const float perLength = floats_[kJointSizePerLength] * length;
  // A bone with almost no length would get an invisible joint, so it takes the largest size
  // instead. At 0.1 per length and a largest size of 2, length 5 gives 0.5, length 100 gives 2 and
  // length 0 also gives 2.
  const float joint =
      perLength < kTinyJoint ? floats_[kLargestJointSize] : std::min(floats_[kLargestJointSize], perLength);
  const QLXMatrix4x4& frame = bone.transform.matrix();
  // The first match wins: the selected bone keeps its colour while weights are shown, but link,
  // sibling and displaced colours then give way to the channels. If the selected bone has no
  // parent, other bones without one count as siblings.
  const Color color = &bone == selected                             ? kSelected
                      : bools_[kShowWeights]                        ? channelColor(bone.index())
                      : bone.bone().isLink                          ? kLinkBone
                      : selected && bone.parent() == selectedParent ? kSibling
                      : displaced(bone)                             ? kDisplaced
                                                                    : kPlain;
  drawBoneShape(sink, frame, joint / 2, length, color);
  // The isBone test must come before the cast below, since a parent may be a node that is not a
  // bone and has no length to start from.
  if (bools_[kShowDisplacements] && displaced(bone) && bone.parent() && bone.parent()->isBone()) {
    const QLXBoneNode* parent = static_cast<const QLXBoneNode*>(bone.parent());
    QLXTransform from = parent->transform;
    qlxTranslateEntry(from, {parent->length(), 0, 0});
    const QLXVector3 start = from.translation();
    const QLXVector3 end = bone.transform.translation();
    const QLXVector3 along = end - start;
    QLXMatrix4x4 toward;
    // drawBoneShape builds along x, so x is turned onto the line from the parent's end to this
    // bone, and the distance serves as the length.
    toward.SetRotation(qlxTurnXOnto(along.normalized()));
    toward.setTranslationPart(start);
    drawBoneShape(sink, toward, joint / 4, along.length(), kDisplaced);
  }
  if (bools_[kShowBoneAxes]) {
    const QLXVector3 origin = frame.transformPoint({});
    for (int axis = 0; axis < 3; ++axis) {
      QLXVector3 unit;
      (&unit.x)[axis] = floats_[kAxisLength];
      const QLXVector3 line[2] = {origin, frame.transformPoint(unit)};
      sink.DrawLines(line, 2, QLXSkeletonDisplay::kPairs, kAxes[axis]);
    }
  }
  if (bools_[kShowJointBands] && !bone.bone().isLink) {
    drawJointBand(sink, bone, &bone == selected ? kSelectedBand : kBand);
  }
  if (bools_[kShowJointRings] && !bone.bone().isLink) drawJointRings(sink, bone);
  if (bools_[kShowConstraints] && !bone.bone().isLink) {
    const float share = kConstraintShare * length;
    // The ring radius is 0.3 of the bone's length, with the axis length as upper limit and as
    // fallback for a bone without length. With an axis length of 5, bones of 10, 20 and 0 give 3,
    // 5 and 5.
    drawConstraints(sink, bone, share > 0 && share < floats_[kAxisLength] ? share : floats_[kAxisLength]);
  }
  if (bools_[kShowLabels]) {
    const std::string label = std::to_string(bone.index()) + ":" + bone.name();
    sink.DrawText(frame.transformPoint({length / 2, 0, 0}), label.c_str(), kWhite);
  }
  // Reached only for bones that DrawSkeleton draws, so this needs the bones shown as well, and the
  // links too when the selected bone is a link.
  if (bools_[kShowSelectedWeights] && &bone == selected) drawSelectedWeights(sink, bone, skin);
  if (bools_[kShowGoals] && bone.goalFlag) {
    // The frame holds only the goal's position, so the marker points along the x axis of the
    // goal's space whatever the bone's rotation.
    drawBoneShape(sink, QLXMatrix4x4::translation(bone.goal), joint, 2 * joint, kGoal);
  }
}

QLXRESULT QLXBonesManagerImpl::DrawSkeleton() {
  // Leaves before the timer starts, so each start below has its stop.
  if (!display_) return qlx::kBadArgument;
  startTimer(kDrawingTimer);
  QLXSkeletonDisplay& sink = *display_;
  QLXCharacter& character = *character_;
  QLXSkin& skin = *character.skin();
  character.ForEachNodeTransformed(QLXCharacter::kStoreTransforms, {});
  if (bools_[kShowGrid]) drawGrid(sink);
  if (bools_[kShowWorldAxes]) drawWorldAxes(sink);
  // The meshes shown: the rest meshes at the reference pose, else the deformed ones.
  QLXMeshGroup* shown = bools_[kReferencePose] ? skin.input : skin.output;
  if (bools_[kShowNormals] && shown) drawNormals(sink, *shown);
  // Works without shown meshes too: the coloured points come from the packed skin, and only the
  // white closest vertex needs a mesh.
  if (bools_[kShowWeights]) drawWeights(sink, skin, shown);
  if (bools_[kShowBones]) {
    for (QLXBoneNode* bone : character.bones()) {
      if (!bone || (bone->bone().isLink && !bools_[kShowLinks])) continue;
      drawBone(sink, *bone, skin);
    }
  }
  stopTimer(kDrawingTimer);
  return qlx::kOk;
}

}  // namespace ruvi
