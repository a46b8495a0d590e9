/*
 * Couples a trailer body to a towing vehicle through a ConfigurableJoint and keeps the trailer's
 * wheels, brakes and lamps in step with that vehicle. Start saves the joint's authored motion
 * modes before anything frees them, because hitching writes that saved copy back. Hitching and
 * releasing only change the joint, the vehicle reference and a one-second lockout; the next
 * physics step reads the joint and derives `attached` from it. That flag then decides between
 * towed and parking brakes and whether throttle reaches the wheels. The frame update runs the
 * lockout down, poses the wheel models and hands the vehicle to the lamps.
 */
#include "vexa/core/modules/VEXA_TrailerController.h"

#include <cmath>

#include "vexa/core/detail/cached.h"
#include "vexa/core/modules/VEXA_TrailerAttacher.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_GetBounds.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

using platform::ConfigurableJoint;
using platform::ConfigurableJointMotion;
using platform::GameObject;
using platform::Mathf;
using platform::Quaternion;
using platform::Transform;
using platform::Vector3;

namespace {

// As a distance this is 1e-5. The same threshold decides whether the centre of mass has moved
// enough to be written again.
constexpr float kAlmostZero = 1e-10f;  // squared length below which a position counts as unset

// The attacher in the vehicle's add-on container, or nullptr.
VEXA_TrailerAttacher* VehicleAttacher(VEXA_CarController* vehicle) {
  // A null vehicle is accepted, so DetachTrailer can run from Start before any vehicle has been
  // hitched.
  if (vehicle == nullptr) return nullptr;
  platform::Ref<VEXA_OtherAddons> addOns = vehicle->OtherAddonsManager();
  return addOns ? addOns->TrailAttacher().get() : nullptr;
}

// A new child at local zero, identity rotation and unit scale.
Transform& Child(Transform& parent, const char* name) { return GameObject::Create(name, &parent)->transform(); }

}  // namespace

// --- Records

void VEXA_TrailerController::TrailerWheel::Torque(float torque) {
  if (platform::WheelCollider* c = wheelCollider.get()) c->SetMotorTorque(torque);
}

// The torque is passed on unscaled, and a wheel without a collider is skipped, so callers may loop
// over all the records.
void VEXA_TrailerController::TrailerWheel::Brake(float brakeTorque) {
  if (platform::WheelCollider* c = wheelCollider.get()) c->SetBrakeTorque(brakeTorque);
}

// Copies the six motion modes only. Numeric limits, such as the angular ranges, stay on the joint,
// as neither Set nor Reset touches them.
void VEXA_TrailerController::JointRestrictions::Get(const ConfigurableJoint& joint) {
  motionX = joint.xMotion();
  motionY = joint.yMotion();
  motionZ = joint.zMotion();
  angularMotionX = joint.angularXMotion();
  angularMotionY = joint.angularYMotion();
  angularMotionZ = joint.angularZMotion();
}

void VEXA_TrailerController::JointRestrictions::Set(ConfigurableJoint& joint) const {
  joint.SetXMotion(motionX);
  joint.SetYMotion(motionY);
  joint.SetZMotion(motionZ);
  joint.SetAngularXMotion(angularMotionX);
  joint.SetAngularYMotion(angularMotionY);
  joint.SetAngularZMotion(angularMotionZ);
}

// Only angular X and Z are set to Free here; the other four modes take the default values of a new
// JointRestrictions. The saved `jointRestrictions` is untouched, so a later hitch can restore it.
void VEXA_TrailerController::JointRestrictions::Reset(ConfigurableJoint& joint) {
  JointRestrictions free;
  free.angularMotionX = free.angularMotionZ = ConfigurableJointMotion::Free;
  free.Set(joint);
}

// --- Lookups

platform::Rigidbody* VEXA_TrailerController::Rigid() {
  return detail::Cached(_Rigid, [this] { return GetComponent<platform::Rigidbody>(); });
}

ConfigurableJoint* VEXA_TrailerController::Joint() {
  return detail::Cached(_Joint, [this] { return GetComponent<ConfigurableJoint>(); });
}

// The bounds are measured once, when the child is created. Being parented to the trailer, the
// child then carries that centre along as the trailer moves.
Vector3 VEXA_TrailerController::CenterPosition() {
  if (GameObject* present = _centerPosition.get()) return present->transform().position();
  GameObject* center = GameObject::Create("_CenterPosition", &transform());
  center->transform().SetPositionAndRotation(VEXA_GetBounds::GetBoundsCenter(transform()), transform().rotation());
  _centerPosition = platform::Ref<GameObject>(center);
  return center->transform().position();
}

// Creates the point if it is missing. A point still at local zero counts as unplaced and is moved
// onto the attacher; one at local (0, 0, 2.5) has squared length 6.25 and stays where it is.
Transform* VEXA_TrailerController::TrailerConnectionPoint() {
  if (trailerConnectionPoint.get() == nullptr)
    trailerConnectionPoint = platform::Ref<Transform>(&Child(transform(), "VEXA_TrailerConnectionPoint"));
  Transform* point = trailerConnectionPoint.get();
  if (point->localPosition().sqrMagnitude() < kAlmostZero)
    if (VEXA_TrailerAttacher* hitch = attacher.get()) point->SetPosition(hitch->transform().position());
  return point;
}

void VEXA_TrailerController::SetTrailerConnectionPoint(Transform* point) {
  trailerConnectionPoint = platform::Ref<Transform>(point);
}

// Prefers the same positions as TrailerConnectionPoint but creates and moves nothing. An unplaced
// point is used only when there is no attacher, and the trailer's own origin is the last resort.
Vector3 VEXA_TrailerController::HitchPosition() {
  const Transform* point = trailerConnectionPoint.get();
  const VEXA_TrailerAttacher* hitch = attacher.get();
  if (point != nullptr && (point->localPosition().sqrMagnitude() >= kAlmostZero || hitch == nullptr))
    return point->position();
  if (hitch != nullptr) return hitch->transform().position();
  return transform().position();
}

// Rebuilds the list from scratch, inactive lamps included. It is a snapshot: a lamp added
// afterwards is not followed until this runs again.
void VEXA_TrailerController::GetAllLights() {
  allLights.clear();
  std::vector<VEXA_Light*> found;
  GetComponentsInChildren(found, true);
  for (VEXA_Light* lamp : found) allLights.emplace_back(lamp);
}

// --- Hitch

void VEXA_TrailerController::AttachTrailer(VEXA_CarController* vehicle) {
  // `attached` changes only in the physics step, so right after a hitch it can still be false. The
  // timer set below blocks a second hitch during that gap.
  if (vehicle == nullptr || attached || timer > 0.0f) return;
  carController = platform::Ref<VEXA_CarController>(vehicle);
  timer = 1.0f;
  if (VEXA_TrailerAttacher* hitch = VehicleAttacher(vehicle))
    hitch->attachedTrailer = platform::Ref<VEXA_TrailerController>(this);

  if (ConfigurableJoint* joint = Joint()) {
    const Vector3 point = TrailerConnectionPoint()->position();
    // The anchor is in the trailer's space and the connected anchor in the vehicle's. A point at
    // (0.1, 0.4, -2.5) seen from the vehicle gives a connected anchor of (0, 0, -2.5).
    joint->SetAnchor(transform().InverseTransformPoint(point));
    joint->SetConnectedBody(vehicle->Rigid().get());
    joint->SetAutoConfigureConnectedAnchor(false);
    // The hitch sits on the vehicle's centre line at its local height 0.
    joint->SetConnectedAnchor({0.0f, 0.0f, vehicle->transform().InverseTransformPoint(point).z});
    // The authored modes come back only after the body and both anchors are set, so the joint is
    // constrained about the new hitch point.
    jointRestrictions.Set(*joint);
  }
  if (GameObject* shown = legs.get()) shown->SetActive(false);
  // A kinematic body ignores joint forces, so a trailer parked that way could not be pulled.
  if (platform::Rigidbody* body = Rigid()) body->SetIsKinematic(false);
}

void VEXA_TrailerController::DetachTrailer() {
  // Must come before `carController` is cleared, since the vehicle's attacher is found through it.
  if (VEXA_TrailerAttacher* hitch = VehicleAttacher(carController.get())) hitch->attachedTrailer = {};
  carController = {};
  // Starts the lockout here too, so a trigger touch in about the next second does not hitch the
  // trailer again.
  timer = 1.0f;
  if (ConfigurableJoint* joint = Joint()) {
    joint->SetConnectedBody(nullptr);
    joint->SetAutoConfigureConnectedAnchor(false);
    joint->SetConnectedAnchor(Vector3::zero());
    // A joint without a connected body ties its object to the world, so the towing restrictions
    // must not stay in force once the vehicle is gone.
    JointRestrictions::Reset(*joint);
  }
  if (GameObject* hidden = legs.get()) hidden->SetActive(true);
}

// --- Loop

// The joint authored connected to a vehicle's body hitches the trailer to
// that vehicle; otherwise it starts free (and within the lockout).
void VEXA_TrailerController::Start() {
  VEXA_GenericComponent::Start();
  platform::Rigidbody* authoredBody = nullptr;
  if (ConfigurableJoint* joint = Joint()) {
    // Has to precede both branches below: DetachTrailer overwrites the joint's modes and
    // AttachTrailer writes the saved ones back.
    jointRestrictions.Get(*joint);
    // Read before the connection is cleared a few lines down, as it is the only record of the
    // authored vehicle.
    authoredBody = joint->connectedBody();
    joint->SetConfiguredInWorldSpace(true);
    joint->SetAutoConfigureConnectedAnchor(false);
    joint->SetConnectedAnchor(Vector3::zero());
    joint->SetConnectedBody(nullptr);
  }
  VEXA_CarController* vehicle = authoredBody != nullptr ? authoredBody->GetComponent<VEXA_CarController>() : nullptr;
  if (vehicle != nullptr)
    AttachTrailer(vehicle);
  else
    DetachTrailer();
  GetAllLights();
}

void VEXA_TrailerController::FixedUpdate() {
  const ConfigurableJoint* joint = Joint();
  // Taken from the joint at each step, so a connection made or dropped by other code is noticed as
  // well. Without a joint the trailer counts as free.
  attached = joint != nullptr && joint->connectedBody() != nullptr;
  platform::Rigidbody* body = Rigid();
  if (attached && body != nullptr)
    if (const Transform* marker = COM.get()) {
      const Vector3 local = transform().InverseTransformPoint(marker->position());
      // The centre of mass is written only when the marker has moved relative to the trailer, not
      // at every step.
      if ((body->centerOfMass() - local).sqrMagnitude() >= kAlmostZero) body->SetCenterOfMass(local);
    }
  Brakes();

  VEXA_CarController* vehicle = carController.get();
  if (vehicle == nullptr) return;
  // The throttle input itself serves as motor torque: an input of 1 gives a torque of 1 on each
  // wheel.
  const float drive = attached ? vehicle->throttleInput_V : 0.0f;
  for (TrailerWheel& wheel : trailerWheels) wheel.Torque(drive);
  if (body != nullptr) JackknifeLimit(*body, *vehicle);
}

// Free: the parking brake on every wheel. Hitched: the vehicle's brake input
// decelerates the trailer's mass, shared among the wheels that have a collider.
void VEXA_TrailerController::Brakes() {
  if (trailerWheels.empty()) return;
  if (!attached) {
    for (TrailerWheel& wheel : trailerWheels) wheel.Brake(ParkingBrakeTorque);
    return;
  }
  int count = 0;
  for (const TrailerWheel& wheel : trailerWheels)
    if (wheel.wheelCollider) ++count;
  // Avoids dividing by zero when no wheel record has a collider.
  if (count == 0) return;
  const VEXA_CarController* vehicle = carController.get();
  const float brake = vehicle != nullptr ? Mathf::Clamp01(vehicle->brakeInput_V) : 0.0f;
  const platform::Rigidbody* body = Rigid();
  // A force per wheel, turned into torque by the radius below. If TowedBrakeDeceleration were 6,
  // half brake on 1000 kg over four wheels would give 0.5 * 6 * 1000 / 4 = 750 N, or 300 N·m at a
  // radius of 0.4 m.
  const float perWheel = brake * TowedBrakeDeceleration * (body != nullptr ? body->mass() : 0.0f) / count;
  for (TrailerWheel& wheel : trailerWheels)
    if (platform::WheelCollider* c = wheel.wheelCollider.get()) c->SetBrakeTorque(perWheel * c->radius());
}

// Past `maxAngle` between the two headings the trailer is turned back about
// its up axis and its spin damped.
void VEXA_TrailerController::JackknifeLimit(platform::Rigidbody& body, VEXA_CarController& vehicle) {
  const Vector3 forward = vehicle.transform().InverseTransformDirection(transform().forward());
  // The trailer's heading seen from the vehicle: 0 when aligned, positive when the trailer points
  // to the vehicle's right, up to 180 either way.
  const float angle = std::atan2(forward.x, forward.z) * Mathf::Rad2Deg;
  if (std::fabs(angle) <= maxAngle) return;
  const float excess = std::fabs(angle) - maxAngle;
  // The correction opposes the angle and grows with the excess. With `maxAngle` 30, an angle of 40
  // gives -10 and a torque of -50; at exactly 30 nothing happens.
  const float correction = angle > 0.0f ? -excess : excess;
  body.AddRelativeTorque(Vector3::up() * correction * 5.0f, platform::ForceMode::Acceleration);
  // Applied once per physics step to the whole angular velocity, pitch and roll included, so the
  // damping per second depends on the step length.
  body.SetAngularVelocity(body.angularVelocity() * 0.95f);
}

void VEXA_TrailerController::Update() {
  if (timer > 0.0f) timer -= platform::Time::deltaTime();
  // Removes the overshoot of the last frame: 0.01 left minus a 0.02 s frame is -0.01, which
  // becomes 0.
  timer = Mathf::Clamp01(timer);
  WheelAlign();
  FollowLamps();
}

// The models follow their colliders; the steering wheels turn along the
// average sideways slip of their ground contacts (the sign following the
// direction of travel) and shift with their steer angle.
void VEXA_TrailerController::WheelAlign() {
  const platform::Rigidbody* body = Rigid();
  const bool forward = body != nullptr && transform().InverseTransformDirection(body->velocity()).z > 0.0f;
  float sum = 0.0f;
  int count = 0;
  for (TrailerWheel& wheel : trailerWheels) {
    Transform* model = wheel.wheelModel.get();
    const platform::WheelCollider* c = wheel.wheelCollider.get();
    // A wheel lacking its model or collider is neither posed nor counted in the slip average,
    // though the second loop still steers it if it has a collider.
    if (model == nullptr || c == nullptr) continue;
    Vector3 position;
    Quaternion rotation;
    c->GetWorldPose(position, rotation);
    model->SetPositionAndRotation(position, rotation);
    if (!wheel.steering) continue;
    platform::WheelHit hit;
    // A steering wheel off the ground adds zero slip but is still counted, which pulls the average
    // toward zero.
    const float slip = c->GetGroundHit(hit) ? hit.sidewaysSlip : 0.0f;
    sum += forward ? slip : -slip;
    ++count;
  }
  const float average = count > 0 ? sum / static_cast<float>(count) : sum;

  for (TrailerWheel& wheel : trailerWheels) {
    platform::WheelCollider* c = wheel.wheelCollider.get();
    if (!wheel.steering || c == nullptr) continue;
    Transform& mount = c->transform();
    // The rest position is captured before the first shift. The offsets below start from it, so
    // they do not add up from frame to frame.
    if (wheel.localPosition.sqrMagnitude() < kAlmostZero) wheel.localPosition = mount.localPosition();
    // The average is added to the angle already set, so steering builds up over frames until the
    // limit: 19.5 plus 1 with a limit of 20 gives 20.
    const float steer = Mathf::Clamp(c->steerAngle() + average, -wheel.maxSteerAngle, wheel.maxSteerAngle);
    c->SetSteerAngle(steer);
    const Vector3 rest = wheel.localPosition;
    // The two sides move in opposite directions along z. At 10 degrees a wheel resting at x 0.8
    // goes to x 0.7 and 0.15 back, while one at -0.8 goes to -0.9 and 0.15 forward.
    const float back = rest.x >= 0.0f ? -0.015f * steer : 0.015f * steer;
    mount.SetLocalPosition({rest.x - 0.01f * steer, rest.y, rest.z + back});
  }
}

// Hitched, the lamps follow the towing vehicle's lamp state; free, they
// follow none.
void VEXA_TrailerController::FollowLamps() {
  VEXA_CarController* vehicle = carController.get();
  for (const platform::Ref<VEXA_Light>& ref : allLights)
    if (VEXA_Light* lamp = ref.get()) lamp->SetCarController(vehicle);
}

// --- Authoring

void VEXA_TrailerController::Reset() {
  // An existing body or joint is reused, but its settings below are overwritten.
  platform::Rigidbody* body = GetComponent<platform::Rigidbody>();
  if (body == nullptr) body = gameObject().AddComponent<platform::Rigidbody>();
  body->SetMass(1000.0f);
  body->SetDrag(0.025f);
  body->SetAngularDrag(0.5f);
  body->SetInterpolation(platform::RigidbodyInterpolation::Interpolate);
  body->SetCollisionDetectionMode(platform::CollisionDetectionMode::Discrete);

  ConfigurableJoint* joint = GetComponent<ConfigurableJoint>();
  if (joint == nullptr) joint = gameObject().AddComponent<ConfigurableJoint>();
  joint->SetAxis(Vector3::right());
  joint->SetSecondaryAxis(Vector3::zero());
  joint->SetXMotion(ConfigurableJointMotion::Locked);
  joint->SetYMotion(ConfigurableJointMotion::Locked);
  joint->SetZMotion(ConfigurableJointMotion::Locked);
  joint->SetAngularXMotion(ConfigurableJointMotion::Limited);
  // Yaw stays free so the trailer can swing behind the vehicle; JackknifeLimit handles large
  // angles. Pitch is held within 20 degrees either way and roll within 10.
  joint->SetAngularYMotion(ConfigurableJointMotion::Free);
  joint->SetAngularZMotion(ConfigurableJointMotion::Limited);
  auto limit = [](platform::SoftJointLimit l, float degrees) {
    l.limit = degrees;  // bounciness and contact distance kept
    return l;
  };
  joint->SetLowAngularXLimit(limit(joint->lowAngularXLimit(), -20.0f));
  joint->SetHighAngularXLimit(limit(joint->highAngularXLimit(), 20.0f));
  joint->SetAngularZLimit(limit(joint->angularZLimit(), 10.0f));
  joint->SetAutoConfigureConnectedAnchor(false);
  joint->SetConfiguredInWorldSpace(true);

  if (COM.get() == nullptr) COM = platform::Ref<Transform>(&Child(transform(), "COM"));
  if (attacher.get() == nullptr) {
    Transform& hitch = Child(transform(), "VEXA_TrailerAttacher");
    // This scale also shrinks the trigger box: the trailer size (0.2, 0.75, 0.1) becomes 0.2 by
    // 0.375 by 0.01 under an unscaled trailer.
    hitch.SetLocalScale({1.0f, 0.5f, 0.1f});
    hitch.SetLocalPosition({0.0f, 0.0f, 2.5f});
    auto* added = hitch.gameObject().AddComponent<VEXA_TrailerAttacher>();
    // Called after parenting, because the attacher looks for a trailer controller above it to
    // choose the trailer's box size.
    added->Reset();
    attacher = platform::Ref<VEXA_TrailerAttacher>(added);
  }
  Transform& point = Child(transform(), "VEXA_TrailerConnectionPoint");
  // Needs the attacher, which the block above guarantees, and puts the point on the hitch rather
  // than at local zero, which would count as unplaced.
  point.SetPosition(attacher->transform().position());
  trailerConnectionPoint = platform::Ref<Transform>(&point);
  for (const char* folder : {"Wheel Models", "Wheel Colliders"})
    if (transform().Find(folder) == nullptr) Child(transform(), folder);
}

}  // namespace QuorvaneGames
