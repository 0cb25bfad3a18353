// Animation: skinning 20,000 vertices of four weights each, run turn about with the same blend written over glm
// (`vs_glm` is the ratio of the two); a character of 60 bones posed each frame with a cross-fade and inverse
// kinematics; and sampling one key of each of 10,000 tracks.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <random>
#include <vector>

#include "3d/animation/bones/bones_manager.h"
#include "3d/animation/character/character.h"
#include "3d/animation/mixer/motion_mixer.h"
#include "3d/animation/motion/motion.h"
#include "3d/animation/skin/skin.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/interleaved/mesh_iterators.h"
#include "peer_timing.h"

namespace ruvi {
namespace {

constexpr int kVertices = 20'000;
// Influence i of vertex v sits at v * kInfluences + i in the flat arrays, so vertex 2 owns entries
// 8 to 11.
constexpr int kInfluences = 4;
constexpr int kSkinBones = 30;
constexpr int kPosedBones = 60;
constexpr int kTracks = 10'000;

// A chain of bones, each turned a little, over a mesh of random vertices with four random influences each.
struct SkinnedChain {
  QLXCharacter character;
  QLXMeshGroup group;
  // One matrix a bone, in bone order, so that the numbers in `bones` index it directly.
  std::vector<glm::mat4> skinning;
  std::vector<glm::vec3> rest, restNormals, out, outNormals;
  std::vector<int> bones;
  std::vector<float> weights;

  // Builds the same vertices, weights and bone matrices twice over: as weight records for the
  // skin's own deformer, and as flat glm arrays for `blendWithGlm`.
  SkinnedChain() {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> place(-5, 5), share(0.1f, 1);
    QLXCoreNode* parent = &character;
    for (int b = 0; b < kSkinBones; ++b) {
      QLXBoneNode* bone = character.CreateBone();
      bone->bone().index = b;
      bone->bone().length = 0.5f;
      parent->AppendChild(bone);
      character.SetBoneAtIndex(b, bone);
      parent = bone;
    }
    // Taken before the bones are turned; the pose set below then differs from the reference, and
    // the skinning matrices are not all identity.
    character.StoreReferences();
    for (int b = 0; b < kSkinBones; ++b) {
      character.GetBone(b)->pose.rotation = QLXQuaternion::axisAngle(QLXVector3{1, 2, 3}.normalized(), 0.05f);
    }
    // The bones' transforms have to follow the new pose before the end of the constructor reads
    // them.
    character.ForEachNodeTransformed(QLXCharacter::kStoreTransforms, {});

    group.Allocate(1);
    auto mesh = std::make_unique<QLXMeshInterleaved>();
    mesh->Allocate(vertex::kPositions | vertex::kNormals, kVertices, 1);
    mesh->SetNumVertices(kVertices);
    QLXSkin& skin = *character.skin();
    for (int v = 0; v < kVertices; ++v) {
      const glm::vec3 p{place(random), place(random), place(random)};
      rest.push_back(p);
      restNormals.push_back(glm::normalize(glm::vec3{place(random), place(random), place(random)}));
      float w[kInfluences], sum = 0;
      // Each draw is at least 0.1, so the sum cannot be zero. Draws of 0.2, 0.4, 0.6 and 0.8 add
      // up to 2 and become weights of 0.1, 0.2, 0.3 and 0.4, which sum to 1.
      for (float& x : w) sum += (x = share(random));
      for (int i = 0; i < kInfluences; ++i) {
        QLXVertexWeight record;
        record.vertexIndex = v;
        // A vertex may draw the same bone twice; the glm blend simply adds both shares.
        record.boneIndex = int(random() % kSkinBones);
        record.weight = w[i] / sum;
        // The offset is the rest position itself, the same for all four influences, and not a
        // place relative to the bone.
        record.offset[0] = p.x, record.offset[1] = p.y, record.offset[2] = p.z;
        const glm::vec3 n = restNormals.back();
        record.normalOffset[0] = n.x, record.normalOffset[1] = n.y, record.normalOffset[2] = n.z;
        skin.weights.push_back(record);
        bones.push_back(record.boneIndex);
        weights.push_back(record.weight);
      }
    }
    group.SetMesh(0, std::move(mesh));
    // The skin keeps the address of a member, so a SkinnedChain must stay where it was built.
    // Input and output are one group; the rest positions come from the weight records, as the
    // mesh's vertices are not filled here.
    skin.input = skin.output = &group;
    skin.weights.RebuildMeshOffsets();
    skin.PackWeights();
    for (int b = 0; b < kSkinBones; ++b) {
      QLXBoneNode* bone = character.GetBone(b);
      // Undoes the bone's reference transform, then applies its posed one, which carries a rest
      // position straight to its deformed place.
      const QLXMatrix4x4 m = bone->transform.matrix() * bone->share().referenceTransform.inverse();
      glm::mat4 g;
      // Four consecutive elements of m make one column of g, as glm stores its matrices by column.
      for (int c = 0; c < 4; ++c) g[c] = glm::vec4(m[c * 4], m[c * 4 + 1], m[c * 4 + 2], m[c * 4 + 3]);
      skinning.push_back(g);
    }
    out.resize(kVertices);
    outNormals.resize(kVertices);
  }

  void blendWithGlm() {
    for (int v = 0; v < kVertices; ++v) {
      glm::vec4 p(0), n(0);
      // With w of 1 a position takes the matrix's translation; with 0 a normal takes only its
      // rotation.
      const glm::vec4 rp(rest[size_t(v)], 1), rn(restNormals[size_t(v)], 0);
      for (int i = 0; i < kInfluences; ++i) {
        const size_t k = size_t(v * kInfluences + i);
        const glm::mat4& m = skinning[size_t(bones[k])];
        p += weights[k] * (m * rp);
        n += weights[k] * (m * rn);
      }
      out[size_t(v)] = glm::vec3(p);
      outNormals[size_t(v)] = glm::vec3(n);
    }
  }
};

void skinning(benchmark::State& state) {
  SkinnedChain chain;
  QLXSkin& skin = *chain.character.skin();
  PeerTiming timing(state);
  for (auto _ : state) {
    timing.time([&] { skin.DeformMesh(false, true); },
                [&] {
                  chain.blendWithGlm();
                  benchmark::DoNotOptimize(chain.out.data());
                });
  }
  timing.report("vs_glm");
  state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}

// Makes a motion of one track a bone, named "B0" upwards, with eleven keys at times 0 to 10.
QLXMotion motionFor(int bones, float turn) {
  QLXMotion motion;
  for (int b = 0; b < bones; ++b) {
    QLXKeyTrack track;
    track.SetName("B" + std::to_string(b));
    for (int k = 0; k <= 10; ++k) {
      QLXKeyFrame key;
      key.time = float(k);
      key.location = {0.5f, 0, 0};
      // The angle repeats every three keys: a turn of 0.1 gives 0, 0.1, 0.2, 0 and so on, ending
      // at 0.1 for key 10.
      key.rotation = QLXQuaternion::axisAngle({0, 0, 1}, turn * float(k % 3));
      track.InsertKeyFrame(key, key.time);
    }
    motion.tracks().push_back(track);
  }
  return motion;
}

void poseWithFadeAndIK(benchmark::State& state) {
  QLXBonesManagerImpl manager;
  QLXCharacter& character = *manager.GetCharacter();
  // Three limbs of twenty bones each.
  for (int b = 0; b < kPosedBones; ++b) {
    QLXBoneNode* bone = character.CreateBone();
    // The same name that `motionFor` gives to track b.
    bone->SetName("B" + std::to_string(b));
    bone->bone().index = b;
    bone->bone().length = 1;
    // Bones 0, 20 and 40 hang from the character, the others from the bone before, which the
    // previous round has already registered.
    QLXCoreNode* parent = b % 20 == 0 ? static_cast<QLXCoreNode*>(&character) : character.GetBone(b - 1);
    parent->AppendChild(bone);
    character.SetBoneAtIndex(b, bone);
  }
  character.StoreReferences();
  // The mixers get pointers to these elements, so the vector is declared before them and must not
  // grow afterwards.
  std::vector<QLXMotion> motions{motionFor(kPosedBones, 0.1f), motionFor(kPosedBones, -0.1f)};
  QLXMotionMixerImpl walk, run;
  walk.UseCustomMotionArray(1, &motions[0]);
  run.UseCustomMotionArray(1, &motions[1]);
  walk.AssociateWithCharacter(&character);
  run.AssociateWithCharacter(&character);
  walk.MapFullMotionToCharacter(0);
  run.MapFullMotionToCharacter(0);
  for (int limb = 0; limb < 3; ++limb) {
    // The chains cover bones 10 to 19, 30 to 39 and 50 to 59, the outer half of each limb; only
    // `run` has goal mode set, on the last bone of each.
    manager.CreateIKChain(limb * 20 + 10, limb * 20 + 19);
    run.SetGoalMode(limb * 20 + 19, true);
  }
  manager.SetBool(bones::kRunIK, true);
  manager.SetMotionMixer(&walk);
  float time = 0;
  for (auto _ : state) {
    // A fresh half-second fade at every fifth frame, so that most frames blend.
    QLXBlendParam fade;
    fade.blendStart = time;
    fade.freezeOutgoing = fade.snapshotBlend = false;
    // Switches to whichever mixer is not the current one, so the fades alternate between the two
    // motions.
    if (int(time * 60) % 5 == 0) manager.BlendToMotionMixer(manager.GetMotionMixer(0) == &walk ? &run : &walk, &fade);
    manager.SetFloat(bones::kTime, time);
    manager.Update(nullptr, nullptr);
    time += 1.0f / 60;
    // The last key is at 10. Back at 0 the test above holds again, so a new fade starts there and
    // none is left with a start ahead of the clock.
    if (time > 10) time = 0;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void keySampling(benchmark::State& state) {
  const QLXMotion motion = motionFor(kTracks, 0.2f);
  float time = 0;
  for (auto _ : state) {
    float sum = 0;
    for (const QLXKeyTrack& track : motion.tracks()) sum += track.GetInterpolatedFrame(time).location.x;
    benchmark::DoNotOptimize(sum);
    // The step is no multiple of the key spacing, so samples fall at changing fractions between
    // keys: 0, 0.37, 0.74, 1.11.
    time += 0.37f;
    // Subtracting keeps the fraction: the 28th step reaches about 10.36 and goes on from 0.36.
    if (time > 10) time -= 10;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kTracks);
}

// Manual time, because each iteration also runs the glm blend, which must not count as the skin's
// time.
BENCHMARK(skinning)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(poseWithFadeAndIK)->Unit(benchmark::kMicrosecond);
BENCHMARK(keySampling)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ruvi
