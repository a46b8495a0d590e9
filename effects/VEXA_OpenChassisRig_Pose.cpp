// The open chassis rig's per-frame pose in the late pass: every input is
// sampled and checked first, then the rack, uprights, arms, wheel models,
// rear axle, shackles, leaves, links, springs, pads, column, prop shaft and
// hoses are written. Nothing here allocates: the bound arrays are walked and
// the shape names are fixed strings short enough to stay inline.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_OpenChassisRig.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

using platform::Quaternion;
using platform::SkinnedMeshRenderer;
using platform::Transform;
using platform::Vector3;

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Keys into shapeIndices; Shape silently skips a renderer that has no entry under the name.
const std::string kLength = "Length";
const std::string kDz = "dz";
const std::string kDx = "dx";
const std::string kBackDy = "backdy";
const std::string kBackDz = "backdz";

bool FiniteQ(const Quaternion& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

bool FiniteV(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Lengths under 1e-5 give zero, so coincident points never cause a division by almost nothing.
Vector3 UnitOrZero(Vector3 v) { return v.magnitude() < 1e-5f ? Vector3::zero() : v.normalized(); }

// Degrees into (-180, 180].
float WrapHalfTurn(float degrees) {
  // Pose passes the difference of two atan2 angles, which can jump a full turn: -179 minus 179 is
  // -358, and comes out as 2.
  float wrapped = degrees - std::floor(degrees / 360.0f) * 360.0f;
  wrapped = std::clamp(wrapped, 0.0f, 360.0f);
  return wrapped > 180.0f ? wrapped - 360.0f : wrapped;
}

}  // namespace

void VEXA_OpenChassisRig::LateUpdate() { Pose(platform::Time::deltaTime()); }

void VEXA_OpenChassisRig::Place(Transform& part, Vector3 localPosition) const {
  part.SetPosition(transform().TransformPoint(localPosition));
}

// The delta acts in rig axes on top of the stored rest rotation. Starting from rest on each call
// keeps rounding from building up over frames. A part with no stored rest counts as identity.
void VEXA_OpenChassisRig::Rotate(Transform& part, Quaternion delta) const {
  const auto rest = state_->restRotations.find(platform::Ref<Transform>(&part));
  const Quaternion restRotation = rest != state_->restRotations.end() ? rest->second : Quaternion::identity();
  part.SetRotation(transform().rotation() * delta * restRotation);
}

// A fraction of 1 is a weight of 100. Nothing is clamped, so negative fractions reach the
// renderer, and a missing renderer or shape is skipped without an error.
void VEXA_OpenChassisRig::Shape(const platform::Ref<SkinnedMeshRenderer>& renderer, const std::string& name,
                                float fraction) const {
  SkinnedMeshRenderer* target = renderer.get();
  if (target == nullptr) return;
  const auto names = state_->shapeIndices.find(renderer);
  if (names == state_->shapeIndices.end()) return;
  const auto index = names->second.find(name);
  if (index == names->second.end()) return;
  target->SetBlendShapeWeight(index->second, fraction * 100.0f);
}

// Infinite errors make a failed pose exceed any finite tolerance a reader compares them with.
void VEXA_OpenChassisRig::FailPose(const char* message) {
  *validationError_ = message;
  *poseValid_ = false;
  *maximumHubError_ = kInfinity;
  *maximumHeadingError_ = kInfinity;
  *maximumJointError_ = kInfinity;
}

// Drives six shapes per hose: the first three follow the end point, the last three the tangent,
// each along its own axis in the mesh's space. The references are not tested here, so Pose must
// have checked them first. With hoseShapeDistance 0.1, a shift of 0.05 along an axis gives a
// weight of 50.
void VEXA_OpenChassisRig::UpdateHoses() {
  const float scale = 100.0f / state_->activeGeometry.hoseShapeDistance;
  for (Hose& hose : state_->hoses) {
    SkinnedMeshRenderer* renderer = hose.renderer.get();
    const Transform& mesh = renderer->transform();
    const Vector3 e = mesh.InverseTransformPoint(hose.end->position());
    const Vector3 t = mesh.InverseTransformPoint(hose.tangent->position());
    for (std::size_t j = 0; j < 6; ++j) {
      // The tangent is taken relative to the end, so moving the end without turning it leaves the
      // last three shapes at zero.
      const Vector3 displacement = j < 3 ? e - hose.restEnd : (t - e) - hose.restTangent;
      renderer->SetBlendShapeWeight(hose.shapes[j], scale * Vector3::Dot(displacement, hose.axes[j]));
    }
  }
}

// Marks the pose invalid first and valid again only at the very end, so each early return leaves
// it invalid. An unbound rig returns without a message. deltaTime only advances the prop shaft's
// spin.
void VEXA_OpenChassisRig::Pose(float deltaTime) {
  State& s = *state_;
  *poseValid_ = false;
  if (!s.bound) return;
  const Geometry& g = s.activeGeometry;
  const Mechanisms& m = s.activeMechanisms;
  const Vector3& c = g.frontAxleCenter;

  // ---- Checks and samples; nothing is written before the last one passes ----
  const VEXA_Axle* axle = frontAxle.get();
  if (axle == nullptr || !std::isfinite(axle->steerAngle) || !std::isfinite(axle->steerMultiplier))
    return FailPose("Invalid front axle steering input.");
  // Bound objects can disappear between frames, and the writes further down dereference their
  // parts without testing them again.
  for (const PartEntry& entry : s.parts) {
    if (!entry.object) return FailPose("A bound rig object was removed.");
  }
  for (const Link& link : s.links) {
    if (!link.part || !link.start || !link.end) return FailPose("A bound rig object was removed.");
  }

  std::array<VEXA_WheelCollider*, 4> wheel{};
  for (std::size_t w = 0; w < 4; ++w) {
    // Slots 0 and 1 are the front pair and 2 and 3 the rear, with odd slots on +x as in RestHub. A
    // list that is too short fails like a removed wheel.
    wheel[w] = w < wheels.size() ? wheels[w].get() : nullptr;
    if (wheel[w] == nullptr || !wheel[w]->wheelModel) return FailPose("A wheel or wheel model was removed.");
    wheel[w]->EnsureModelPlaced();  // the spin is read from the model's pose
    if (m.hoses) {
      const Hose& hose = s.hoses[w];
      if (!hose.renderer || !hose.end || !hose.tangent) return FailPose("A hose binding was removed.");
    }
    Vector3 hub;
    Quaternion hubRotation;
    wheel[w]->GetWheelPose(hub, hubRotation);
    s.physicalHubs[w] = transform().InverseTransformPoint(hub);
    if (!FiniteV(s.physicalHubs[w])) return FailPose("Nonfinite wheel position.");
    const float raised = s.physicalHubs[w].y - RestHub(g, static_cast<int>(w)).y;
    // Clamping keeps the linkage within the travel that ValidateGeometry tries. The hub itself is
    // stored unclamped, so any excess shows up in hubError.
    s.travel[w] = std::clamp(raised, -g.droop, g.compression);
    // Strips the alignment from the model's world rotation, leaving the part that is put back on
    // the linkage's own heading. It has to be read before the model is written below.
    s.spins[w] = Quaternion::Inverse(wheel[w]->GetAlignmentRotation()) * wheel[w]->wheelModel->rotation();
    if (!FiniteQ(s.spins[w])) return FailPose("Nonfinite wheel rotation.");
  }

  // One rack position serves both sides. It is solved at rest height, while each knuckle is then
  // solved at its own travel, so yaw can change as a wheel rises or drops.
  const float r = SolveRack(g, axle->steerAngle * axle->steerMultiplier);
  if (!std::isfinite(r)) return FailPose("Steering demand is outside the configured linkage reach.");

  for (std::size_t k = 0; k < 2; ++k) {
    const int side = k == 0 ? -1 : 1;
    const float sf = static_cast<float>(side);
    s.frontPositions[k] = FrontKnuckle(g, side, s.travel[k]);
    s.frontAngles[k] = SolveSteer(g, side, s.travel[k], r);
    if (!FiniteV(s.frontPositions[k]) || !std::isfinite(s.frontAngles[k]))
      return FailPose("Suspension and steering pose is unreachable.");
    const float hingeX = c.x + sf * g.suspensionPivot.x;
    const float hingeY = c.y + g.suspensionPivot.y;
    const Vector3 neutral = FrontKnuckle(g, side, 0.0f);
    const float now = std::atan2(s.frontPositions[k].y - hingeY, s.frontPositions[k].x - hingeX) * platform::Mathf::Rad2Deg;
    const float rest = std::atan2(neutral.y - hingeY, neutral.x - hingeX) * platform::Mathf::Rad2Deg;
    // The swing is the change in the hinge-to-knuckle angle since rest. A neutral point 5 out that
    // moves to 4 out and 3 up gives about 36.9 degrees on +x. On the other side 143.1 minus 180
    // gives -36.9, the mirrored swing.
    s.armAngles[k] = WrapHalfTurn(now - rest);
    // The hub offset turns with the knuckle, so steering also moves the wheel centre around the
    // steering axis.
    s.frontCenters[k] = s.frontPositions[k] + Quaternion::AngleAxis(s.frontAngles[k] * platform::Mathf::Rad2Deg, Vector3::up()) *
                                                  Vector3(sf * g.hubOffset.x, g.hubOffset.y, g.hubOffset.z);
  }

  // The rigid axle is rearTrack long, so the height difference of its ends over that length is the
  // sine of its roll. A difference of 0.15 on a track of 1.5 gives 0.1, or about 5.7 degrees.
  const float roll = (s.travel[3] - s.travel[2]) / g.rearTrack;
  if (!std::isfinite(roll) || std::abs(roll) >= 1.0f) return FailPose("Rear articulation exceeds the axle width.");
  const float rho = std::asin(roll);
  const float axleHeight = (s.travel[2] + s.travel[3]) / 2.0f + g.rearHubHeight;

  // Without a car controller both brake inputs count as zero and the pads stay at rest.
  const VEXA_CarController* car = s.car.get();
  const float brake = car != nullptr ? car->brakeInput_P : 0.0f;
  const float handbrake = car != nullptr ? car->handbrakeInput_P : 0.0f;
  const float shaftRpm = m.driveshaft ? (wheel[2]->WheelRPM() + wheel[3]->WheelRPM()) / 2.0f : 0.0f;
  if ((m.pads && (!std::isfinite(brake) || !std::isfinite(handbrake))) || !std::isfinite(shaftRpm))
    return FailPose("Nonfinite brake or shaft input.");

  // ---- Writes ----
  const Quaternion rigRotation = transform().rotation();
  float hubError = 0.0f;
  float headingError = 0.0f;
  float jointError = 0.0f;
  *travelReadout_ = platform::Vector4(s.travel[0], s.travel[1], s.travel[2], s.travel[3]);

  Place(*s.rack, c + g.rackOrigin + Vector3(r, 0.0f, 0.0f));
  for (std::size_t k = 0; k < 2; ++k) {
    const float yaw = s.frontAngles[k] * platform::Mathf::Rad2Deg;
    const Quaternion steer = Quaternion::AngleAxis(yaw, Vector3::up());
    Place(*s.knuckles[k], s.frontPositions[k]);
    Rotate(*s.knuckles[k], steer);
    // Both arms take the same swing, while the knuckle gets only the steer rotation and does not
    // lean with them.
    const Quaternion swing = Quaternion::AngleAxis(s.armAngles[k], Vector3::forward());
    Rotate(*s.lowerArms[k], swing);
    Rotate(*s.upperArms[k], swing);
    wheel[k]->wheelModel->SetPositionAndRotation(transform().TransformPoint(s.frontCenters[k]),
                                                 rigRotation * steer * s.spins[k]);
    // Measures how far the linkage's wheel centre lies from the physical hub, and keeps the worst
    // of the four wheels.
    hubError = std::max(hubError, (s.frontCenters[k] - s.physicalHubs[k]).magnitude());
    headingError = std::max(headingError, std::abs(yaw - wheel[k]->solverSteerDeg));
  }

  const Quaternion axleRoll = Quaternion::AngleAxis(rho * platform::Mathf::Rad2Deg, Vector3::forward());
  Place(*s.rearAxle, Vector3(c.x, axleHeight, c.z - g.wheelbase));
  Rotate(*s.rearAxle, axleRoll);
  for (std::size_t j = 2; j < 4; ++j) {
    const float sf = j == 2 ? -1.0f : 1.0f;
    const float half = g.rearTrack * sf / 2.0f;
    // Rolling pulls each centre inward by the cosine and moves it up or down by the sine. At a
    // sine of 0.1 and a half track of 0.75, the +x wheel sits 0.075 above the axle centre and
    // about 0.746 out.
    const Vector3 center(c.x + std::cos(rho) * half, axleHeight + std::sin(rho) * half, c.z - g.wheelbase);
    wheel[j]->wheelModel->SetPositionAndRotation(transform().TransformPoint(center), rigRotation * axleRoll * s.spins[j]);
    hubError = std::max(hubError, (center - s.physicalHubs[j]).magnitude());
    if (!m.leaves) continue;
    const float seat = g.leafHalfSpacing * sf;
    // The axle's height change at the leaf, not at the wheel: mean travel plus the roll's share at
    // the smaller lever arm, seat.
    const float lift = axleHeight - g.rearHubHeight + std::sin(rho) * seat;
    // The arctangent keeps the shackle angle below a quarter turn however large the lift.
    const float gamma = std::atan(g.shackleResponse * lift);
    Rotate(*s.shackles[j - 2], Quaternion::AngleAxis(-gamma * platform::Mathf::Rad2Deg, Vector3::right()));
    const float d = g.leafShapeDistance;
    for (const platform::Ref<SkinnedMeshRenderer>& leaf : s.leaves[j - 2]) {
      // Dividing by the calibration distance turns a length into a shape fraction: a lift of 0.05
      // with a distance of 0.1 sets the weight to 50.
      Shape(leaf, kDz, lift / d);
      Shape(leaf, kDx, (std::cos(rho) - 1.0f) * seat / d);
      Shape(leaf, kBackDy, std::sin(gamma) * g.shackleLength / d);
      Shape(leaf, kBackDz, (1.0f - std::cos(gamma)) * g.shackleLength / d);
    }
  }

  // Must follow the writes above, so that a link whose ends ride on the rack, knuckles, arms or
  // axle sees this frame's positions. Each link is put at its start and turned from its rest
  // direction towards its end.
  for (const Link& link : s.links) {
    const Vector3 direction = UnitOrZero(RootPoint(*link.end) - RootPoint(*link.start));
    link.part->SetPositionAndRotation(link.start->position(), rigRotation *
                                                                  Quaternion::FromToRotation(link.restDirection, direction) *
                                                                  link.restRotation);
  }

  for (std::size_t k = 0; k < 2; ++k) {
    if (m.springs)
      Shape(s.springs[k], kLength, (LocalDistance(*s.shockLower[k], *s.shockUpper[k]) - s.springRest[k]) / g.springShapeDistance);
    // Compares the placed tie rod ends with the stored length, checking the solved yaw against the
    // actual transforms.
    jointError = std::max(jointError, std::abs(LocalDistance(*s.tieInner[k], *s.tieOuter[k]) - s.tieLength));
  }

  if (m.pads) {
    const Vector3 axis = UnitOrZero(g.padAxis);
    for (std::size_t w = 0; w < 4; ++w) {
      // Front pads follow the brake alone, rear pads the stronger of brake and handbrake. With 0.3
      // and 1.0, the front closes by 0.3 and the rear fully.
      float close = w < 2 ? brake : (brake > handbrake ? brake : handbrake);
      close = std::clamp(close, 0.0f, 1.0f);
      // The pair moves in opposite directions along the axis from stored rest positions, so zero
      // input returns both exactly to rest.
      s.pads[w][0]->SetLocalPosition(s.padRest[w][0] + axis * (close * -g.padTravel));
      s.pads[w][1]->SetLocalPosition(s.padRest[w][1] + axis * (close * g.padTravel));
    }
  }

  if (!s.columns.empty()) {
    // Rack offset over pinion radius is the turn in radians: 0.02 over 0.01 is 2, about 114.6
    // degrees. The turn is multiplied on the right of each rest rotation, so its axis lies in the
    // column part's own frame.
    const Quaternion turn = Quaternion::AngleAxis(r / g.pinionRadius * platform::Mathf::Rad2Deg, UnitOrZero(g.columnAxis));
    for (std::size_t i = 0; i < s.columns.size(); ++i) s.columns[i]->SetLocalRotation(s.columnRest[i] * turn);
  }

  if (m.driveshaft) {
    // One rpm is 6 degrees per second. At 600 rpm, a ratio of 4 and a step of 0.01 s, the shaft
    // advances 144 degrees.
    float spin = s.propSpin + shaftRpm * 6.0f * g.driveshaftRatio * deltaTime;
    spin = std::clamp(spin - std::floor(spin / 360.0f) * 360.0f, 0.0f, 360.0f);
    // A non-finite step is dropped and the last angle kept, because a NaN stored here would spoil
    // every later frame.
    if (std::isfinite(spin)) s.propSpin = spin;
    const Vector3 along = UnitOrZero(s.pinion->position() - s.transmissionOutput->position());
    // propSpin is the total angle, not this frame's step, so the rotation it multiplies must not
    // already contain earlier spin.
    s.propShaft->SetRotation(Quaternion::AngleAxis(s.propSpin, along) * s.propShaft->rotation());
  }

  // Runs after the other parts have moved, because it reads the end and tangent positions from
  // their transforms.
  if (m.hoses) UpdateHoses();

  *maximumHubError_ = hubError;
  *maximumHeadingError_ = headingError;
  *maximumJointError_ = jointError;
  validationError_->clear();
  *poseValid_ = true;
}

}  // namespace QuorvaneGames
