/*
 * Validates an authored set of visual parts once, records their neutral pose, and then rebuilds
 * each part's pose from that record and the current wheel models. SetUp passes one list of driven
 * objects through uprights, levers and links, so no object is posed by two of them. Pose keeps the
 * same order because a link's marker may sit on an upright or lever that was moved just before.
 * Both stages report through Fail, which clears `ready` and so blocks later poses.
 */
#include "vexa/effects/VEXA_MechanicalVisualRig.h"

#include <algorithm>
#include <cmath>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

using platform::Quaternion;
using platform::Transform;
using platform::Vector3;

namespace {

// True when `object` is `group` or lies below it.
bool InsideOf(const Transform* object, const Transform* group) {
  // The walk starts at the object itself, so an object counts as inside itself. A null object or a
  // null group gives false.
  for (const Transform* t = object; t != nullptr; t = t->parent()) {
    if (t == group) return true;
  }
  return false;
}

bool Taken(const std::vector<const Transform*>& driven, const Transform* object) {
  return std::find(driven.begin(), driven.end(), object) != driven.end();
}

// Whether a wheel model and the visual root are apart (neither inside the other).
bool Apart(const Transform* model, const Transform* root) { return !InsideOf(model, root) && !InsideOf(root, model); }

// A link pivot may sit up to 1 mm from its start marker; the micrometre on
// top absorbs the rounding of world positions a few metres from the origin,
// so a pivot authored exactly 1 mm away passes.
constexpr float kPivotTolerance = 0.001f + 1e-6f;

}  // namespace

// One NaN or infinite component rejects the whole value. Pose code tests its inputs with this
// before writing them to a transform, where a bad number would spread to the children.
bool VEXA_MechanicalVisualRig::Finite(Vector3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool VEXA_MechanicalVisualRig::Finite(Quaternion q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The rig's own object is the top of the vehicle here and counts as inside it.
bool VEXA_MechanicalVisualRig::InsideVehicle(const Transform* object) const {
  return object != nullptr && InsideOf(object, &transform());
}

// The root itself is excluded: posing it would carry along the other parts below it.
bool VEXA_MechanicalVisualRig::Owned(const Transform* part) const {
  const Transform* root = visualRoot.get();
  return part != nullptr && root != nullptr && part != root && InsideOf(part, root);
}

void VEXA_MechanicalVisualRig::Fail(const std::string& message) {
  ready = false;
  *validationError_ = message;
  *poseValid_ = false;
  // Disabling stops the late pass, while the cleared `ready` also stops a direct call of Pose.
  SetEnabled(false);
  platform::Debug::LogError("Mechanical visual rig: " + message, platform::Ref<const platform::Object>(this));
}

Quaternion VEXA_MechanicalVisualRig::Alignment(const VEXA_WheelCollider& wheel) {
  if (wheel.physicalAlignment) return wheel.GetAlignmentRotation();
  const Transform& t = wheel.transform();
  // A steer angle that is not finite counts as straight ahead instead of spoiling the whole
  // rotation.
  const float steer = std::isfinite(wheel.solverSteerDeg) ? wheel.solverSteerDeg : 0.0f;
  // Caster and camber are mirrored by the wheel's side: at x = -0.8 a camber of 2 turns by -2
  // degrees. A wheel at exactly x = 0 counts as the positive side.
  const float side = t.localPosition().x < 0.0f ? -1.0f : 1.0f;
  // Read from right to left: steer about the wheel object's own up axis, then that object's
  // rotation, then camber and last caster. Camber and caster use the unsteered axes of the wheel
  // object, so steering does not tilt them.
  return Quaternion::AngleAxis(side * wheel.caster, t.right()) * Quaternion::AngleAxis(side * wheel.camber, t.forward()) *
         t.rotation() * Quaternion::AngleAxis(steer, Vector3::up());
}

bool VEXA_MechanicalVisualRig::InitializeLevers(std::vector<const Transform*>& driven) {
  const Transform* root = visualRoot.get();
  for (LeverBinding& lever : levers) {
    Transform* pivot = lever.part.get();
    const VEXA_WheelCollider* wheel = lever.wheel.get();
    const Transform* model = wheel != nullptr ? wheel->wheelModel.get() : nullptr;
    // Requiring the pivot to be a direct child of the root keeps other driven parts from carrying
    // it. The axis must be at least 0.001 long, and the limit may not be negative because
    // UpdateLevers clamps between its negative and positive value.
    const bool valid = Owned(pivot) && pivot->parent() == root && model != nullptr &&
                       InsideVehicle(&wheel->transform()) && !Taken(driven, pivot) && Finite(lever.localAxis) &&
                       lever.localAxis.sqrMagnitude() >= 1e-6f && std::isfinite(lever.degreesPerMeter) &&
                       std::isfinite(lever.maximumAngle) && lever.maximumAngle >= 0.0f && lever.maximumAngle <= 89.0f;
    if (!valid) {
      Fail("Levers need distinct added pivots directly under Visual Root, valid wheels, axes and angle limits.");
      return false;
    }
    driven.push_back(pivot);
    // A model below the root would be moved by the rig that reads it, and a root below a model
    // would follow that wheel.
    if (!Apart(model, root)) {
      Fail("Native wheel models must remain outside Visual Root.");
      return false;
    }
    // Measured in the rig's frame, so the vehicle's own position and tilt drop out and wheel
    // travel remains.
    const Vector3 height = transform().InverseTransformPoint(model->position());
    if (!Finite(height) || !Finite(pivot->localRotation())) {
      Fail("A lever neutral pose is nonfinite.");
      return false;
    }
    lever.restRotation = pivot->localRotation();
    lever.restWheelHeight = height.y;
    lever.CurrentAngle = 0.0f;
  }
  return true;
}

bool VEXA_MechanicalVisualRig::SetUp() {
  ready = false;
  const Transform* root = visualRoot.get();
  // The root must be a separate object below the rig. At least one wheel binding is needed, while
  // levers, links and leaves may be empty.
  if (root == nullptr || root == &transform() || !InsideVehicle(root) || wheels.empty()) {
    Fail("Assign a separate Visual Root, wheel bindings and link array.");
    return false;
  }
  std::vector<platform::Collider*> colliders;
  std::vector<platform::Rigidbody*> bodies;
  std::vector<VEXA_WheelCollider*> wheelComponents;
  root->gameObject().GetComponentsInChildren(colliders, true);
  root->gameObject().GetComponentsInChildren(bodies, true);
  root->gameObject().GetComponentsInChildren(wheelComponents, true);
  // Inactive objects are searched too, since a collider or body below the root would be dragged
  // along by the posed parts once it is switched on.
  if (!colliders.empty() || !bodies.empty() || !wheelComponents.empty()) {
    Fail("Visual Root must not contain physics components.");
    return false;
  }

  std::vector<const Transform*> driven;
  for (WheelBinding& binding : wheels) {
    const VEXA_WheelCollider* wheel = binding.wheel.get();
    const Transform* model = wheel != nullptr ? wheel->wheelModel.get() : nullptr;
    const Transform* upright = binding.upright.get();
    // A null wheel leaves `model` null, so the first test stops the expression before `wheel` is
    // dereferenced.
    if (model == nullptr || !InsideVehicle(&wheel->transform()) || !Owned(upright) || Taken(driven, upright)) {
      Fail("Assign distinct added uprights and existing wheels from this vehicle.");
      return false;
    }
    driven.push_back(upright);
    if (!Apart(model, root)) {
      Fail("Native wheel models must remain outside Visual Root.");
      return false;
    }
    if (!Finite(binding.positionOffset) || !Finite(binding.rotationOffsetEuler)) {
      Fail("Upright offsets are nonfinite.");
      return false;
    }
    // The Euler angles are turned into a quaternion once here, so editing them later has no effect
    // until SetUp runs again.
    const Vector3 e = binding.rotationOffsetEuler;
    binding.rotationOffset = Quaternion::AngleAxis(e.y, Vector3::up()) * Quaternion::AngleAxis(e.x, Vector3::right()) *
                             Quaternion::AngleAxis(e.z, Vector3::forward());
  }

  // Levers come before links so that a link naming a lever pivot finds it already taken.
  if (!InitializeLevers(driven)) return false;

  const Quaternion toRig = Quaternion::Inverse(transform().rotation());
  for (Link& link : links) {
    const Transform* part = link.part.get();
    const Transform* start = link.start.get();
    const Transform* end = link.end.get();
    // A marker inside its own part would move whenever the part is posed, and the link would chase
    // itself.
    if (!Owned(part) || !InsideVehicle(start) || !InsideVehicle(end) || InsideOf(start, part) ||
        InsideOf(end, part) || Taken(driven, part)) {
      Fail("Links need distinct added parts and independent markers inside this vehicle.");
      return false;
    }
    driven.push_back(part);
    const Vector3 a = link.localAxis.normalized();
    // The axis must lie within about 0.26 degrees of a main axis, because fitting scales a single
    // local component. The sign is dropped: (0, 0, -2) gives 2, just as (0, 0, 1) does.
    link.axis = std::abs(a.x) > 0.99999f ? 0 : std::abs(a.y) > 0.99999f ? 1 : std::abs(a.z) > 0.99999f ? 2 : -1;
    const Vector3 span = end->position() - start->position();
    const float length = span.magnitude();
    // The length test comes first so that `span / length` does not divide by zero. A dot product
    // of 0.999 lets the part point about 2.5 degrees away from End.
    const bool authored = link.axis != -1 && Finite(span) && length >= 1e-5f &&
                          Vector3::Distance(part->position(), start->position()) <= kPivotTolerance &&
                          Vector3::Dot((part->rotation() * a).normalized(), span / length) >= 0.999f;
    if (!authored) {
      Fail("Author each link at Start, with its local centerline axis pointing towards End.");
      return false;
    }
    link.restLength = length;
    // Direction and rotation are stored relative to the rig, so the vehicle may stand at any
    // heading when this runs.
    link.restDirection = (toRig * span).normalized();
    link.restRotation = toRig * part->rotation();
    link.restScale = part->localScale();
    const Vector3 s = link.restScale;
    // Pose multiplies this scale by the stretch, and a zero component could not be stretched to
    // any length.
    if (!Finite(s) || !(s.x > 0.0f) || !(s.y > 0.0f) || !(s.z > 0.0f)) {
      Fail("Moving visuals require positive finite scale.");
      return false;
    }
  }

  std::vector<const platform::SkinnedMeshRenderer*> leafRenderers;
  for (LeafBinding& leaf : leaves) {
    const platform::SkinnedMeshRenderer* renderer = leaf.renderer.get();
    // A renderer may serve one leaf only; two would overwrite each other's shape weights.
    const bool valid = renderer != nullptr && renderer->sharedMesh() != nullptr && Owned(&renderer->transform()) &&
                       InsideVehicle(leaf.center.get()) && InsideVehicle(leaf.end.get()) && Finite(leaf.restCenter) &&
                       Finite(leaf.restEnd) &&
                       std::find(leafRenderers.begin(), leafRenderers.end(), renderer) == leafRenderers.end();
    if (!valid) {
      Fail("Assign distinct dedicated leaf renderers, neutral points and attachment markers.");
      return false;
    }
    leafRenderers.push_back(renderer);
    for (std::size_t j = 0; j < LeafShapes.size(); ++j) {
      // The indices are kept in the order of LeafShapes, which Pose relies on when it fills its
      // six values. A negative index means that the mesh lacks the shape.
      leaf.shapes[j] = renderer->sharedMesh()->GetBlendShapeIndex(LeafShapes[j]);
      if (leaf.shapes[j] < 0) {
        Fail("A leaf is missing the independent " + std::string(LeafShapes[j]) + " shape.");
        return false;
      }
    }
  }

  validationError_->clear();
  // Set last, so a SetUp that returned early leaves Pose blocked.
  ready = true;
  return true;
}

bool VEXA_MechanicalVisualRig::UpdateLevers() {
  for (LeverBinding& lever : levers) {
    Transform* pivot = lever.part.get();
    const VEXA_WheelCollider* wheel = lever.wheel.get();
    const Transform* model = wheel != nullptr ? wheel->wheelModel.get() : nullptr;
    if (pivot == nullptr || model == nullptr) {
      Fail("A lever pivot or its wheel model was removed.");
      return false;
    }
    const Vector3 y = transform().InverseTransformPoint(model->position());
    // With 360 degrees per metre, a wheel 0.05 m above its rest height gives 18 degrees; at 0.2 m
    // the result is 72, which a limit of 45 cuts to 45.
    const float angle = (y.y - lever.restWheelHeight) * lever.degreesPerMeter;
    if (!Finite(y) || !std::isfinite(angle)) {
      Fail("A lever wheel pose is nonfinite.");
      return false;
    }
    lever.CurrentAngle = std::clamp(angle, -lever.maximumAngle, lever.maximumAngle);
    const Vector3 axis = lever.localAxis.magnitude() < 1e-5f ? Vector3::zero() : lever.localAxis.normalized();
    // Each frame starts from the recorded rest rotation, so the angles do not add up over time.
    pivot->SetLocalRotation(lever.restRotation * Quaternion::AngleAxis(lever.CurrentAngle, axis));
  }
  return true;
}

// The valid flag is dropped first and set on the last line, so every early return leaves PoseValid
// false.
void VEXA_MechanicalVisualRig::Pose() {
  *poseValid_ = false;
  if (!ready) return;
  // The rig is built on the wheel models' poses: a placement skipped this
  // frame (nothing drew the vehicle) is made first.
  for (const WheelBinding& binding : wheels)
    if (VEXA_WheelCollider* wheel = binding.wheel.get()) wheel->EnsureModelPlaced();
  for (const LeverBinding& lever : levers)
    if (VEXA_WheelCollider* wheel = lever.wheel.get()) wheel->EnsureModelPlaced();

  for (const WheelBinding& binding : wheels) {
    const VEXA_WheelCollider* wheel = binding.wheel.get();
    const Transform* model = wheel != nullptr ? wheel->wheelModel.get() : nullptr;
    Transform* upright = binding.upright.get();
    if (model == nullptr || upright == nullptr) return Fail("A wheel model or visual upright was removed.");
    const Quaternion q = Alignment(*wheel);
    // The offset turns with the non-spinning frame, so the upright steers and leans with the wheel
    // but does not roll with it.
    const Vector3 p = model->position() + q * binding.positionOffset;
    if (!Finite(p) || !Finite(q)) return Fail("Wheel pose is nonfinite.");
    upright->SetPositionAndRotation(p, q * binding.rotationOffset);
  }

  if (!UpdateLevers()) return;

  const Quaternion rigRotation = transform().rotation();
  const Quaternion toRig = Quaternion::Inverse(rigRotation);
  for (const Link& link : links) {
    Transform* part = link.part.get();
    const Transform* start = link.start.get();
    const Transform* end = link.end.get();
    if (part == nullptr || start == nullptr || end == nullptr) return Fail("A visual link attachment was removed.");
    const Vector3 span = end->position() - start->position();
    const float length = span.magnitude();
    // Written as a negated comparison so that a NaN length is refused along with one that is too
    // short.
    if (!Finite(span) || !(length >= 1e-5f)) return Fail("A visual link has invalid or coincident endpoints.");
    const Vector3 direction = (toRig * span).normalized();
    // The part is pinned to Start and given the shortest turn from its rest direction to the
    // present one. If it rested along forward and now points to (0, 0.707, 0.707), it tips up by
    // 45 degrees.
    part->SetPositionAndRotation(start->position(),
                                 rigRotation * Quaternion::FromToRotation(link.restDirection, direction) * link.restRotation);
    if (link.fitLength) {
      Vector3 scale = link.restScale;
      // A link of 0.50 m at rest whose markers are now 0.55 m apart gets 1.1 on its own axis. The
      // rest scale is the base each time, so stretches do not compound.
      const float stretch = length / link.restLength;
      if (link.axis == 0) scale.x *= stretch;
      if (link.axis == 1) scale.y *= stretch;
      if (link.axis == 2) scale.z *= stretch;
      part->SetLocalScale(scale);
    }
  }

  for (const LeafBinding& leaf : leaves) {
    platform::SkinnedMeshRenderer* renderer = leaf.renderer.get();
    const Transform* center = leaf.center.get();
    const Transform* end = leaf.end.get();
    if (renderer == nullptr || center == nullptr || end == nullptr) return Fail("A leaf attachment was removed.");
    const Transform& mesh = renderer->transform();
    // Both displacements are taken in the leaf mesh's frame, where the rest points were authored;
    // at rest they are zero and so are the weights.
    const Vector3 c = mesh.InverseTransformPoint(center->position()) - leaf.restCenter;
    const Vector3 e = mesh.InverseTransformPoint(end->position()) - leaf.restEnd;
    if (!Finite(c) || !Finite(e)) return Fail("A leaf attachment is nonfinite.");
    // Same order as LeafShapes. A centre raised by 0.03 gives CenterY a weight of 3, and a lowered
    // one gives a negative weight.
    const float values[6] = {c.x, c.y, c.z, e.x, e.y, e.z};
    for (std::size_t j = 0; j < 6; ++j) renderer->SetBlendShapeWeight(leaf.shapes[j], values[j] * 100.0f);
  }

  *poseValid_ = true;
}

}  // namespace QuorvaneGames
