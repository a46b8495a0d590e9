/*
 * Turns the posed rear axle and spring eyes into blend shape weights for each leaf. Start checks
 * the references, looks up the shape indices and sets ready last. UpdateLeaves then measures
 * offsets from the rest points in the leaf mesh's frame. Fail, reached from both, clears ready and
 * disables the component.
 */
#include "vexa/effects/VEXA_RearLeafVisual.h"

#include <string>

#include "vexa/effects/VEXA_OpenChassisRig.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

using platform::Transform;
using platform::Vector3;

void VEXA_RearLeafVisual::Fail(const std::string& message) {
  ready = false;
  SetEnabled(false);
  platform::Debug::LogError("Rear leaf visual: " + message, platform::Ref<const platform::Object>(this));
}

void VEXA_RearLeafVisual::Fail(const char* message) { Fail(std::string(message)); }

void VEXA_RearLeafVisual::Start() {
  ready = false;
  if (!rig || !axle || leaves.empty()) return Fail("Assign the mechanical rig, axle and calibrated leaves.");
  for (const Leaf& leaf : leaves) {
    const platform::SkinnedMeshRenderer* renderer = leaf.renderer.get();
    if (renderer == nullptr || renderer->sharedMesh() == nullptr || !leaf.rearEye)
      return Fail("A calibrated leaf or rear eye is missing.");
  }
  // The first loop has checked the renderers and meshes of all leaves, so they are dereferenced
  // here without a test.
  for (Leaf& leaf : leaves) {
    const platform::Mesh& mesh = *leaf.renderer->sharedMesh();
    for (std::size_t j = 0; j < ShapeNames.size(); ++j) {
      leaf.shapes[j] = mesh.GetBlendShapeIndex(ShapeNames[j]);
      if (leaf.shapes[j] < 0) return Fail("Use a calibrated leaf mesh containing " + std::string(ShapeNames[j]) + ".");
    }
  }
  ready = true;
}

void VEXA_RearLeafVisual::UpdateLeaves() {
  const VEXA_OpenChassisRig* source = rig.get();
  const Transform* axleObject = axle.get();
  // An invalid pose is no failure: ready stays set and updating resumes with the next valid one.
  if (!ready || source == nullptr || !source->enabled() || !source->PoseValid() || axleObject == nullptr) return;
  // This is 1000 per metre, so a seat 0.03 m from rest along z gives dz a weight of 30.
  const float scale = 100.0f / ShapeDistance;
  for (const Leaf& leaf : leaves) {
    platform::SkinnedMeshRenderer* renderer = leaf.renderer.get();
    const Transform* eyeObject = leaf.rearEye.get();
    if (renderer == nullptr || eyeObject == nullptr) return Fail("A leaf attachment was removed.");
    const Transform& mesh = renderer->transform();
    const Vector3 seat = mesh.InverseTransformPoint(axleObject->TransformPoint(leaf.axlePoint));
    const Vector3 eye = mesh.InverseTransformPoint(eyeObject->position());
    // The axle's right direction in the mesh frame carries the roll: at (1, 0, 0) both roll
    // weights are 0, while (0.8, 0, -0.6) gives rollSin 60 and rollCos -20.
    const Vector3 carried = mesh.InverseTransformVector(axleObject->TransformVector(Vector3::right()));
    const Vector3 axis = carried.magnitude() < 1e-5f ? Vector3::zero() : carried.normalized();
    renderer->SetBlendShapeWeight(leaf.shapes[0], (seat.z - leaf.restCenter.z) * scale);
    renderer->SetBlendShapeWeight(leaf.shapes[1], (seat.x - leaf.restCenter.x) * scale);
    renderer->SetBlendShapeWeight(leaf.shapes[2], (eye.y - leaf.restRear.y) * scale);
    renderer->SetBlendShapeWeight(leaf.shapes[3], (eye.z - leaf.restRear.z) * scale);
    renderer->SetBlendShapeWeight(leaf.shapes[4], -axis.z * 100.0f);
    renderer->SetBlendShapeWeight(leaf.shapes[5], (axis.x - 1.0f) * 100.0f);
  }
}

}  // namespace QuorvaneGames
