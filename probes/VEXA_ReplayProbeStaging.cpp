// The replay probe's scenarios: the scripted drive and the hold, waiting for
// a spawned car's recording slot, the wall drive and the drop box, the
// vehicle geometry they place things by, two cars pushed into each other's
// space, the vehicle templates and spawned cars, the bus handlers that count
// what happens, the recorder allocation passes and the way back home.
// Every input goes through the probe's one claim on the car's input stage.

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "vexa/core/VEXA.h"
#include "vexa/core/assets/VEXA_DemoVehicles.h"
#include "vexa/core/assets/VEXA_PrototypeContent.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/bounds.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/mesh_collider.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"

namespace QuorvaneGames {

namespace {

using platform::Vector3;

// One row of the scripted drive: the inputs from its start time on.
struct StagingDriveRow {
  float from;  // s since the drive's start
  float throttle, brake, steer, handbrake;
  // DrivePhase returns this number, and it has to agree with what SkidPacingPhase gives for the
  // same time.
  int phase;
};
// The lookup relies on ascending start times and on a first row at 0. A row holds until the next
// one starts, and the last row holds for any later time.
constexpr std::array<StagingDriveRow, 5> kStagingDriveRows = {{
    {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0},
    {4.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1},
    {6.0f, 0.0f, 0.0f, -1.0f, 1.0f, 2},
    {7.0f, 0.0f, 1.0f, 0.0f, 0.0f, 3},
    {9.0f, 0.6f, 0.0f, 0.4f, 0.0f, 4},
}};

// Walks forward while the next row has already started. For t = 6.5 it passes the rows at 4 and 6
// and stops because 6.5 is below 7, which gives phase 2. A time exactly on a start belongs to the
// new row, and a negative time gets the first row.
const StagingDriveRow& StagingDriveRowAt(float t) {
  std::size_t row = 0;
  while (row + 1 < kStagingDriveRows.size() && t >= kStagingDriveRows[row + 1].from) ++row;
  return kStagingDriveRows[row];
}

constexpr float kStagingWallGameSeconds = 10.0f;      // s of game time the wall drive lasts at most
constexpr float kStagingWallUnscaledSeconds = 40.0f;  // s of unscaled time it lasts at most
const Vector3 kStagingWallSize(14.0f, 4.0f, 1.0f);
// This is the height of the wall's centre. With the wall 4 m tall, it reaches from 0.5 m below the
// car's origin to 3.5 m above it, so no gap is left under it on level ground.
constexpr float kStagingWallHeight = 1.5f;  // m above the car
const Vector3 kStagingDropBoxSize(0.8f, 0.5f, 0.8f);
constexpr float kStagingDropBoxMass = 3000.0f;  // kg
constexpr float kStagingDropBoxAhead = 1.2f;    // m
constexpr float kStagingDropBoxAboveRoof = 4.0f;
constexpr float kStagingRoofMargin = 1.5f;      // m above the vehicle's origin a roof is at least
constexpr float kStagingSpawnLift = 0.3f;       // m above the car's height a spawned car starts

// Wheel colliders are told apart by type so that the geometry below describes the body alone.
bool StagingIsHostWheel(const platform::Collider& collider) {
  return dynamic_cast<const platform::WheelCollider*>(&collider) != nullptr;
}

// The 8 corners of the box centre ± extents.
std::array<Vector3, 8> StagingCorners(Vector3 center, Vector3 extents) {
  std::array<Vector3, 8> corners;
  // The three low bits of i choose the sign on x, y and z. For example, i = 5 is binary 101 and
  // gives +x, -y, +z.
  for (int i = 0; i < 8; ++i)
    corners[static_cast<std::size_t>(i)] =
        center + Vector3((i & 1) != 0 ? extents.x : -extents.x, (i & 2) != 0 ? extents.y : -extents.y,
                         (i & 4) != 0 ? extents.z : -extents.z);
  return corners;
}

// The corners of a collider's box in world space.
std::array<Vector3, 8> StagingWorldCorners(const platform::Collider& collider) {
  // Box and mesh colliders are measured in their own space and then transformed, so the corners
  // follow the collider's rotation. Taking world bounds for them would give a larger, axis-aligned
  // box for a turned car.
  const platform::Transform& frame = collider.transform();
  std::array<Vector3, 8> corners;
  if (const auto* box = dynamic_cast<const platform::BoxCollider*>(&collider)) {
    corners = StagingCorners(box->center(), box->size() * 0.5f);
  } else if (const auto* meshCollider = dynamic_cast<const platform::MeshCollider*>(&collider);
             meshCollider != nullptr && meshCollider->sharedMesh() != nullptr) {
    const platform::Bounds& local = meshCollider->sharedMesh()->bounds();
    corners = StagingCorners(local.center(), local.extents());
  } else {
    // Other collider types have only their world bounds to go by. These are in world space
    // already, so this branch returns before the loop that would transform them a second time.
    const platform::Bounds world = collider.bounds();
    return StagingCorners(world.center(), world.extents());
  }
  for (Vector3& corner : corners) corner = frame.TransformPoint(corner);
  return corners;
}

// A unit cube named `name`, scaled to `size`, at the pose.
platform::GameObject* StagingMakeBox(const char* name, Vector3 size, Vector3 position, platform::Quaternion rotation) {
  // The primitive cube has edges of length 1, which is why the local scale equals the size in
  // metres.
  platform::GameObject* box = platform::GameObject::CreatePrimitive(platform::PrimitiveType::Cube);
  box->SetName(name);
  box->transform().SetPositionAndRotation(position, rotation);
  box->transform().SetLocalScale(size);
  return box;
}

// Gives null both for an empty reference and for a template whose root has no car controller, so
// callers need one test only.
const VEXA_CarController* StagingVehicleOf(const platform::TemplateRef& ref) {
  platform::GameObject* root = ref.get();
  return root != nullptr ? root->GetComponent<VEXA_CarController>() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Driving

void VEXA_ReplayProbe::SetDrive(float t) {
  const StagingDriveRow& row = StagingDriveRowAt(t);
  HandOverInputs(row.throttle, row.brake, row.steer, row.handbrake);
}

// A step is placed by the time at which it ends, (i + 1) * dt. With dt = 0.02, i = 299 is the step
// ending at about 6 s, on the border between phases 1 and 2.
int VEXA_ReplayProbe::DrivePhase(int i, float dt) { return StagingDriveRowAt(dt * static_cast<float>(i + 1)).phase; }

// Full brake together with the handbrake, without throttle or steering.
void VEXA_ReplayProbe::SetHold() { HandOverInputs(0.0f, 1.0f, 0.0f, 1.0f); }

// Rewrites the one shared input record and hands it to the claim. Clutch and nitrous are zeroed on
// each call, so nothing is left over from earlier use. Without a claim just the record changes and
// the car is not driven, so AcquireDriveControl has to come first.
void VEXA_ReplayProbe::HandOverInputs(float throttle, float brake, float steer, float handbrake) {
  VEXA_Inputs& record = *driveInputs;
  record.throttleInput = throttle;
  record.brakeInput = brake;
  record.steerInput = steer;
  record.handbrakeInput = handbrake;
  record.clutchInput = 0.0f;
  record.nosInput = 0.0f;
  if (controlHandle) controlHandle->Set(driveInputs);
}

// Calling this again while the claim is held does nothing. If the car or its input stage is
// missing, the handle stays empty without an error and later hand-overs have no effect.
void VEXA_ReplayProbe::AcquireDriveControl() {
  if (controlHandle) return;
  VEXA_CarController* vehicle = car.get();
  VEXA_Input* input = vehicle != nullptr ? vehicle->Inputs().get() : nullptr;
  if (input != nullptr) controlHandle = input->AcquireControl(this, true);
}

// Holds the probe's car still until the other car has a recording slot and the minimum time has
// passed. Nothing tells the caller whether it ended by success or by timeout, so a caller that
// depends on the slot has to check it again.
platform::Coroutine VEXA_ReplayProbe::WaitSlotted(platform::Ref<VEXA_CarController> other, float minimumSeconds,
                                                  float timeout) {
  const double startGame = platform::Time::timeAsDouble();
  const double startReal = platform::Time::realtimeSinceStartupAsDouble();
  AcquireDriveControl();
  for (;;) {
    const VEXA_ReplayDirector* d = director.get();
    const VEXA_ReplayCapture* capture = d != nullptr ? d->Capture() : nullptr;
    const VEXA_CarController* waited = other.get();
    // A missing car, director or capture counts as not slotted yet. If the other car is destroyed,
    // the wait therefore runs into the timeout.
    const bool unslotted = waited == nullptr || capture == nullptr || capture->SlotOf(waited) < 0;
    const bool early = platform::Time::timeAsDouble() - startGame < static_cast<double>(minimumSeconds);
    if (!(unslotted || early)) break;
    // The minimum is counted in game time but the limit in real time, so the loop can still end
    // when game time runs slowly.
    if (platform::Time::realtimeSinceStartupAsDouble() - startReal >= static_cast<double>(timeout)) break;
    SetHold();
    co_await waitFixed;
  }
  ReleaseControl();
}

// Drives the car into a wall placed ahead and looks for the recorded impact. The results are left
// in the wall fields, with wallEventFound telling whether the others mean anything.
platform::Coroutine VEXA_ReplayProbe::WallImpactDrive(std::int64_t fromFrame, bool keepWall) {
  // Cleared before the first wait, so a run that ends early does not show the previous run's
  // impact.
  wallEventFrame = -1;
  wallEventSnapshotId = -1;
  wallEventFound = false;
  wallSnapshotFound = false;
  wallSpeedAtImpact = 0.0f;
  wallPeakSpeed = 0.0f;
  AcquireDriveControl();
  co_await WaitGameSeconds(1.0f, true);

  VEXA_CarController* vehicle = car.get();
  if (vehicle == nullptr) {
    ReleaseControl();
    co_return;
  }
  // A wall kept by an earlier call with keepWall would still be standing, so it goes before the
  // field is overwritten.
  if (platform::GameObject* earlier = impactWall.get()) platform::Destroy(earlier);
  impactWall = BuildWallAhead(vehicle, ImpactWallName, kStagingWallSize, WALL_DISTANCE, kStagingWallHeight);
  co_await waitFixed;
  co_await waitFixed;

  // The clocks start after the settling time and the two physics steps, which therefore do not use
  // up the drive's limits.
  const double startGame = platform::Time::timeAsDouble();
  const double startReal = platform::Time::realtimeSinceStartupAsDouble();
  float lastSpeed = 0.0f;
  while (!wallEventFound &&
         platform::Time::timeAsDouble() - startGame < static_cast<double>(kStagingWallGameSeconds) &&
         platform::Time::realtimeSinceStartupAsDouble() - startReal < static_cast<double>(kStagingWallUnscaledSeconds)) {
    VEXA_CarController* driven = car.get();
    if (driven == nullptr) break;
    const float speed = std::fabs(driven->speed);
    wallPeakSpeed = std::max(wallPeakSpeed, speed);
    // Taken before the physics step. By the time the event is found the collision may already have
    // slowed the car, so the speed from before that step is the one reported as the impact speed.
    lastSpeed = speed;
    // The throttle is either full or off around the target speed, with no values between.
    HandOverInputs(speed < WALL_TARGET_KMH ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
    co_await waitFixed;

    VEXA_ReplayDirector* d = director.get();
    VEXA_ReplayBuffer* buffer = d != nullptr ? d->Buffer() : nullptr;
    VEXA_ReplayCapture* capture = d != nullptr ? d->Capture() : nullptr;
    if (buffer == nullptr || capture == nullptr) continue;
    // Looked up again after each step, since the car and the capture may have changed during the
    // wait.
    const int slot = capture->SlotOf(car.get());
    for (std::int32_t e = 0; e < buffer->EventCount(); ++e) {
      const VEXA_ReplayEvent& event = buffer->EventAt(e);
      // Accepts the first event in buffer order that belongs to this car, is not older than
      // fromFrame and carries a snapshot id. The frame limit keeps impacts from before this drive
      // out of the result.
      if (event.slot != slot || event.frame < fromFrame || event.snapshotId < 0) continue;
      wallEventFrame = event.frame;
      wallEventFound = true;
      wallEventSnapshotId = event.snapshotId;
      // An event can carry an id whose snapshot is no longer held, the case OnTrimCollision waits
      // for, so the lookup result is kept apart from the id.
      wallSnapshotFound = capture->GetSnapshot(event.snapshotId) != nullptr;
      wallSpeedAtImpact = lastSpeed;
      break;
    }
  }

  co_await WaitGameSeconds(1.0f, true);
  ReleaseControl();
  if (!keepWall) {
    if (platform::GameObject* wall = impactWall.get()) platform::Destroy(wall);
    // Cleared along with the wall. With keepWall the field goes on pointing at it, which lets the
    // next call remove it.
    impactWall = nullptr;
  }
}

platform::GameObject* VEXA_ReplayProbe::BuildWallAhead(const VEXA_CarController* vehicle, const char* name,
                                                       Vector3 size, float ahead, float height) {
  Vector3 direction = vehicle->transform().forward();
  // Dropping the vertical part keeps the wall upright and the distance horizontal when the car
  // stands on a slope. A car pointing straight up or down has no such direction left: the wall
  // then gets no turn and no forward offset.
  direction.y = 0.0f;
  direction = direction.magnitude() < 0.00001f ? Vector3::zero() : direction.normalized();
  const platform::Quaternion facing = direction == Vector3::zero()
                                          ? platform::Quaternion::identity()
                                          : platform::Quaternion::LookRotation(direction, Vector3::up());
  platform::GameObject* wall = StagingMakeBox(
      name, size, vehicle->transform().position() + direction * ahead + Vector3::up() * height, facing);
  // Brings the new pose into the physics scene at once instead of leaving it for a later
  // synchronisation.
  platform::Physics::SyncTransforms();
  return wall;
}

platform::GameObject* VEXA_ReplayProbe::SpawnDropBox() {
  VEXA_CarController* vehicle = car.get();
  if (vehicle == nullptr) return nullptr;
  Vector3 at = vehicle->transform().position() + vehicle->transform().forward() * kStagingDropBoxAhead;
  // The height comes from the roof rather than the car's origin, replacing the y of the forward
  // offset. With the roof at y = 1.6 the centre is at 5.6, and the 0.5 m box has its underside
  // 3.75 m above the roof.
  at.y = TopOf(vehicle) + kStagingDropBoxAboveRoof;
  platform::GameObject* box =
      StagingMakeBox(DropBoxName, kStagingDropBoxSize, at, platform::Quaternion::identity());
  box->AddComponent<platform::Rigidbody>()->SetMass(kStagingDropBoxMass);
  platform::Physics::SyncTransforms();
  return box;
}

// ---------------------------------------------------------------------------
// Geometry

float VEXA_ReplayProbe::TopOf(const VEXA_CarController* vehicle) {
  if (vehicle == nullptr) return 0.0f;
  // Starting from the margin means that a car without usable body colliders still gets a plausible
  // roof, and that colliders can raise the result but not lower it. Disabled colliders, triggers
  // and wheels do not count.
  float top = vehicle->transform().position().y + kStagingRoofMargin;
  std::vector<platform::Collider*> colliders;
  vehicle->GetComponentsInChildren(colliders, false);
  for (const platform::Collider* collider : colliders) {
    if (!collider->enabled() || collider->isTrigger() || StagingIsHostWheel(*collider)) continue;
    top = std::max(top, collider->bounds().max().y);
  }
  return top;
}

float VEXA_ReplayProbe::HalfWidth(const VEXA_CarController* vehicle,
                                  const std::vector<platform::Ref<platform::Collider>>& colliders) {
  // Measures from the car's origin, not from the middle of its colliders: corners at x = -0.90 and
  // x = 0.95 give 0.95. Working in the car's own space makes the result independent of its
  // heading. With no car or no live collider the answer is 1.
  float half = 0.0f;
  if (vehicle != nullptr)
    for (const platform::Ref<platform::Collider>& entry : colliders) {
      const platform::Collider* collider = entry.get();
      if (collider == nullptr) continue;
      for (const Vector3& corner : StagingWorldCorners(*collider))
        half = std::max(half, std::fabs(vehicle->transform().InverseTransformPoint(corner).x));
    }
  return half > 0.0f ? half : 1.0f;
}

void VEXA_ReplayProbe::GatherBodyColliders(const VEXA_CarController* vehicle,
                                           std::vector<platform::Ref<platform::Collider>>& into) {
  // The list is emptied even for a null vehicle, so pairs from an earlier car do not stay in it.
  // Inactive and disabled colliders are gathered too, unlike in FirstBodyCollider.
  into.clear();
  if (vehicle == nullptr) return;
  std::vector<platform::Collider*> colliders;
  vehicle->GetComponentsInChildren(colliders, true);
  for (platform::Collider* collider : colliders)
    if (!collider->isTrigger() && !StagingIsHostWheel(*collider)) into.emplace_back(collider);
}

platform::Collider* VEXA_ReplayProbe::FirstBodyCollider(const platform::GameObject* root) {
  // Returns the first collider that can take part in collisions right now: enabled, active in the
  // hierarchy, and neither a trigger nor a wheel.
  if (root == nullptr) return nullptr;
  std::vector<platform::Collider*> colliders;
  root->GetComponentsInChildren(colliders, true);
  for (platform::Collider* collider : colliders)
    if (collider->enabled() && collider->gameObject().activeInHierarchy() && !collider->isTrigger() &&
        !StagingIsHostWheel(*collider))
      return collider;
  return nullptr;
}

void VEXA_ReplayProbe::PlaceBody(VEXA_CarController* vehicle, Vector3 position, platform::Quaternion rotation) {
  if (vehicle == nullptr) return;
  // The velocities are zeroed first so that the car does not carry its old motion into the new
  // place. Body and transform then get the same pose, and the sync keeps them from disagreeing
  // until the next step. A car without a rigidbody is moved by its transform alone.
  if (platform::Rigidbody* body = vehicle->Rigid().get()) {
    body->SetVelocity(Vector3::zero());
    body->SetAngularVelocity(Vector3::zero());
    body->SetPosition(position);
    body->SetRotation(rotation);
  }
  vehicle->transform().SetPositionAndRotation(position, rotation);
  platform::Physics::SyncTransforms();
}

// ---------------------------------------------------------------------------
// Two cars in each other's space

void VEXA_ReplayProbe::SetOverlapPairsIgnored(bool ignored, bool force) {
  // Collisions are given back only if the probe itself had turned them off, or when forced. The
  // flag is not updated here, so the caller has to set it, as StageOverlapCar does. Colliders
  // destroyed in the meantime are skipped.
  if (!ignored && !force && !overlapIgnoredByProbe) return;
  for (const platform::Ref<platform::Collider>& a : overlapPairA) {
    platform::Collider* first = a.get();
    if (first == nullptr) continue;
    for (const platform::Ref<platform::Collider>& b : overlapPairB)
      if (platform::Collider* second = b.get()) platform::Physics::IgnoreCollision(*first, *second, ignored);
  }
}

float VEXA_ReplayProbe::StageOverlapCar(VEXA_CarController* other) {
  VEXA_CarController* vehicle = car.get();
  // Stored before the checks, so the field names the latest car asked for even when the staging is
  // refused and 0 is returned.
  overlapCar = other;
  if (vehicle == nullptr || other == nullptr) return 0.0f;
  // Both lists stay in fields because the later call that restores the collisions has to reach the
  // same pairs.
  GatherBodyColliders(vehicle, overlapPairA);
  GatherBodyColliders(other, overlapPairB);
  // Must come before the car is moved. If the pairs still collided, the solver would push the
  // overlapping bodies apart.
  SetOverlapPairsIgnored(true, false);
  overlapIgnoredByProbe = true;
  // Half widths of 0.95 and 0.90 would put the bodies side by side at 1.85 m between origins.
  // Taking OVERLAP_SIDE_METERS off that makes them overlap by about that much.
  const float offset = HalfWidth(vehicle, overlapPairA) + HalfWidth(other, overlapPairB) - OVERLAP_SIDE_METERS;
  // Beside the car's body at the second car's own height: each body keeps
  // the ride height its own wheels give it, so the two overlap sideways only.
  const platform::Transform& frame = vehicle->transform();
  const platform::Rigidbody* body = vehicle->Rigid().get();
  const platform::Rigidbody* otherBody = other->Rigid().get();
  const platform::Quaternion rotation = body != nullptr ? body->rotation() : frame.rotation();
  Vector3 position = (body != nullptr ? body->position() : frame.position()) + (rotation * Vector3::right()) * offset;
  position.y = otherBody != nullptr ? otherBody->position().y : other->transform().position().y;
  PlaceBody(other, position, rotation);
  return offset;
}

float VEXA_ReplayProbe::MaxPush(std::int64_t frame, int slotA, int slotB, std::int64_t movedIn,
                                std::int64_t movedOut) {
  // The measurement reads frame + 1, which must also lie before movedOut. With movedIn 100 and
  // movedOut 110, frames 100 to 108 are accepted and 101 to 109 are read. A result of -1 stands
  // for no measurement, while 0 is a real one.
  if (frame < movedIn || frame > movedOut - 2) return -1.0f;
  VEXA_CarController* other = overlapCar.get();
  VEXA_CarController* vehicle = car.get();
  const VEXA_ReplayDirector* d = director.get();
  VEXA_ReplayBuffer* buffer = d != nullptr ? d->Buffer() : nullptr;
  if (other == nullptr || vehicle == nullptr || buffer == nullptr) return -1.0f;
  if (!buffer->Contains(frame) || !buffer->Contains(frame + 1)) return -1.0f;
  if (slotA < 0 || slotB < 0 || slotA >= buffer->MaxVehicles() || slotB >= buffer->MaxVehicles()) return -1.0f;
  // The pose recorded one frame later is what both bodies are compared with, so how far they are
  // from it is the push.
  const VEXA_ReplayVehicleFrame& recordedA = buffer->Vehicle(frame + 1, slotA);
  const VEXA_ReplayVehicleFrame& recordedB = buffer->Vehicle(frame + 1, slotB);
  if (!recordedA.Present() || !recordedB.Present()) return -1.0f;
  const platform::Rigidbody* bodyA = vehicle->Rigid().get();
  const platform::Rigidbody* bodyB = other->Rigid().get();
  if (bodyA == nullptr || bodyB == nullptr) return -1.0f;
  // Metres times 100, so the result and overlapMaxRecordedStep are both in centimetres.
  const float dA = Vector3::Distance(bodyA->position(), recordedA.position) * 100.0f;
  const float dB = Vector3::Distance(bodyB->position(), recordedB.position) * 100.0f;
  // Written in place, so a measurement in every step reuses the text's storage.
  const bool player = dA >= dB;
  const int reference = player ? slotA : slotB;
  overlapMaxWho.assign(player ? "player " : "second car ");
  overlapMaxWho.append((player ? vehicle : other)->gameObject().name());
  // How far the recording itself moved the further displaced car between the two frames, as a
  // scale for the push. This and the name describe the present call and are overwritten by the
  // next successful one.
  overlapMaxRecordedStep =
      Vector3::Distance(buffer->Vehicle(frame, reference).position, buffer->Vehicle(frame + 1, reference).position) *
      100.0f;
  return std::max(dA, dB);
}

// ---------------------------------------------------------------------------
// Templates and spawned cars

const VEXA_CarController* VEXA_ReplayProbe::PrototypeTemplate() const {
  // Takes the first registered prototype, and the probe's own car when there is no registry, an
  // empty one or a first entry without a controller. The result can still be null if that car is
  // gone.
  const VEXA_PrototypeContent* registry = VEXA_PrototypeContent::Instance();
  if (registry != nullptr && !registry->vehicles.empty())
    if (const VEXA_CarController* first = StagingVehicleOf(registry->vehicles.front())) return first;
  return car.get();
}

const VEXA_CarController* VEXA_ReplayProbe::FindDemoVehicle(const std::string& vehicleName) {
  const VEXA_DemoVehicles* registry = VEXA_DemoVehicles::Instance();
  if (registry == nullptr) return nullptr;
  // The name must match exactly, including case, and the first match wins.
  for (const platform::TemplateRef& entry : registry->vehicles) {
    const VEXA_CarController* vehicle = StagingVehicleOf(entry);
    if (vehicle != nullptr && vehicle->gameObject().name() == vehicleName) return vehicle;
  }
  return nullptr;
}

const VEXA_CarController* VEXA_ReplayProbe::SecondCarTemplate() const {
  if (const VEXA_CarController* sedan = FindDemoVehicle("Sedan")) return sedan;
  return PrototypeTemplate();
}

VEXA_CarController* VEXA_ReplayProbe::SpawnT12Car(const VEXA_CarController* vehicleTemplate, Vector3 localOffset) {
  const VEXA_CarController* vehicle = car.get();
  if (vehicleTemplate == nullptr || vehicle == nullptr) return nullptr;
  Vector3 position = vehicle->transform().TransformPoint(localOffset);
  // Replaces the height that came out of the offset, so only the sideways and forward parts of
  // localOffset count. On a slope the spawned car still starts just above the probe car's height.
  position.y = vehicle->transform().position().y + kStagingSpawnLift;
  VEXA_CarController* spawned =
      VEXA::SpawnVEXO(vehicleTemplate, position, vehicle->transform().rotation(), false, false, true);
  // Each spawned car is noted by its game object; a failed spawn adds nothing and returns null.
  if (spawned != nullptr) t12Spawned.emplace_back(&spawned->gameObject());
  return spawned;
}

// ---------------------------------------------------------------------------
// Bus handlers

void VEXA_ReplayProbe::OnProbeCollisionEnter(VEXA_CarController* vehicle, const platform::Collision&) {
  // Counts contacts of the probe's car alone, and only while countImpacts is set.
  if (countImpacts && vehicle != nullptr && vehicle == car.get()) ++liveImpacts;
}

void VEXA_ReplayProbe::OnTrimCollision(VEXA_CarController* vehicle, const platform::Collision&) {
  // Waits for a collision whose event has just lost its snapshot and starts a replay from inside
  // that handler, recording the result and the time taken. It does so once per arming.
  if (!trimArmed || vehicle == nullptr || vehicle != car.get()) return;
  VEXA_ReplayDirector* d = director.get();
  VEXA_ReplayBuffer* buffer = d != nullptr ? d->Buffer() : nullptr;
  const VEXA_ReplayCapture* capture = d != nullptr ? d->Capture() : nullptr;
  if (buffer == nullptr || capture == nullptr) return;
  const std::int64_t frame = d->CurrentFrame();
  // Only the frame being recorded right now is of interest, so nothing happens unless the
  // director's current frame is also the buffer's newest.
  if (frame < 0 || frame != buffer->NewestFrame()) return;
  bool trimmed = false;
  for (std::int32_t e = 0; e < buffer->EventCount() && !trimmed; ++e) {
    const VEXA_ReplayEvent& event = buffer->EventAt(e);
    // An id of 0 or more says that a snapshot was assigned, and a null lookup says that the
    // capture no longer holds it. Both together mark the trimmed case.
    trimmed = event.frame == frame && event.snapshotId >= 0 && capture->GetSnapshot(event.snapshotId) == nullptr;
  }
  if (!trimmed) return;
  // Disarmed before StartReplay, so a further collision reported during or after that call does
  // not start another one.
  trimArmed = false;
  trimEventFrame = frame;
  const double before = platform::Time::realtimeSinceStartupAsDouble();
  trimResult = d->StartReplay();
  trimCallMs = static_cast<float>((platform::Time::realtimeSinceStartupAsDouble() - before) * 1000.0);
  trimMessage = d->LastStartMessage();
  // -1 marks a refused start, which keeps it apart from a replay with an empty timeline.
  trimWindowSeconds = trimResult == VEXA_ReplayStartResult::Started ? d->TimelineLength() : -1.0f;
  // Set last, when the result, duration, message and window are all filled in.
  trimCalled = true;
}

int VEXA_ReplayProbe::CountNewCrashSources(std::vector<const platform::AudioSource*>& seen,
                                           const VEXA_Audio* audio) const {
  const VEXA_CarController* vehicle = car.get();
  if (vehicle == nullptr || audio == nullptr) return 0;
  std::vector<platform::AudioSource*> sources;
  vehicle->GetComponentsInChildren(sources, true);
  const std::vector<platform::AudioClip*>& crashClips = audio->crashSound.audioClips;
  int count = 0;
  for (const platform::AudioSource* source : sources) {
    // The caller keeps seen between calls, so a source is examined once only. One first met
    // without a crash clip is remembered as well and is not counted if it gets such a clip later.
    if (std::find(seen.begin(), seen.end(), source) != seen.end()) continue;
    seen.push_back(source);
    if (source->clip != nullptr && std::find(crashClips.begin(), crashClips.end(), source->clip) != crashClips.end())
      ++count;
  }
  return count;
}

// ---------------------------------------------------------------------------
// Recorder allocation passes (measured from outside)

void VEXA_ReplayProbe::RunSampleSteps(int steps) {
  if (scratchBuffer == nullptr || scratchCapture == nullptr) return;
  // Each round opens one frame and passes the same number to the early and the late sample, in
  // that order, so both halves land in one recorded frame.
  for (int i = 0; i < steps; ++i) {
    const std::int64_t frame = scratchBuffer->BeginFrame();
    scratchCapture->SampleEarly(frame);
    scratchCapture->SampleLate(frame);
  }
}

void VEXA_ReplayProbe::RunRefreshPasses(int passes) {
  if (scratchCapture == nullptr) return;
  for (int i = 0; i < passes; ++i) {
    scratchCapture->RefreshParticipants();
    scratchCapture->RefreshProps();
  }
}

void VEXA_ReplayProbe::RunPositiveControl() {
  // Makes one new heap object per slot and frees the one held before. Since these allocations are
  // certain, a measurement around this call that finds none is not working.
  for (std::unique_ptr<ControlSinkObject>& slot : controlSink) slot = std::make_unique<ControlSinkObject>();
}

// ---------------------------------------------------------------------------
// Back to the run's starting pose

platform::Coroutine VEXA_ReplayProbe::GoHome() {
  // The replay is stopped before the car is moved, so that playback does not go on acting on the
  // car after it has been put back.
  if (VEXA_ReplayDirector::IsActive())
    if (VEXA_ReplayDirector* d = director.get()) d->StopReplay();
  // Without a saved home pose the car stays where it is, but the claim, the wait and the release
  // still follow.
  if (t12HomeValid) PlaceBody(car.get(), t12HomePosition, t12HomeRotation);
  AcquireDriveControl();
  co_await WaitGameSeconds(1.0f, true);
  ReleaseControl();
}

}  // namespace QuorvaneGames
