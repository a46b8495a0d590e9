/*
 * Drives one traffic car along a graph of waypoints: each frame it picks the waypoint, speed and
 * lamp states, and each physics step it turns them into pedal and steering demands, an engine and
 * gearbox model, and wheel torques. The two sides meet in members: Navigation sets desiredSpeed
 * and the navigator's turn, the physics step writes the Raw inputs from them, and the next Update
 * smooths those into the inputs the engine and wheels use. The frame and step hooks return at once
 * until Awake has succeeded. Wheel models, lamp glasses and flares are put off while nobody would
 * see them and caught up later in their usual order. Raw pointers kept between frames hold only
 * while the game object's structure version stands.
 */
#include "vexa/demo/traffic/MVT_CarController.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "vexa/demo/traffic/MVT.h"
#include "vexa/demo/traffic/MVT_GetBounds.h"
#include "vexa/demo/traffic/MVT_Lane.h"
#include "vexa/demo/traffic/MVT_SceneManager.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/random.h"
#include "vexa/platform/math/ray.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/lens_flare.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/render/visibility.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

// Looked up on first use and again while the kept Ref reads empty. The base methods reach the
// car's fields through this pointer, so on an object without the component they get nullptr and do
// nothing.
MVT_CarController* MVT_Core::carController() {
  if (!carController_) carController_ = platform::Ref<MVT_CarController>(GetComponent<MVT_CarController>());
  return carController_.get();
}

// Kept in the same way as the car; FindClosest and CheckCloserVehicles both cope with a nullptr
// registry.
MVT_SceneManager* MVT_Core::MVTSceneManager() {
  if (!sceneManager_) sceneManager_ = platform::Ref<MVT_SceneManager>(MVT_SceneManager::Instance());
  return sceneManager_.get();
}

// nullptr has two meanings here: the car has no current waypoint, or that waypoint stands in no
// lane.
MVT_Lane* MVT_CarController::CurrentLane() const {
  const MVT_Waypoint* w = currentWaypoint.get();
  return w != nullptr ? w->connectedLane.get() : nullptr;
}

MVT_Lane* MVT_CarController::NextLane() const {
  const MVT_Waypoint* w = nextWaypoint.get();
  return w != nullptr ? w->connectedLane.get() : nullptr;
}

// Scans the registry for the waypoint nearest in a straight line; on a tie the earlier entry
// stays. Current and next both become that waypoint, so the first PassWaypoint moves only next.
// With lane A, B, C and B nearest: past A, current B, next B; after one pass past B, current B,
// next C; after two, current C. With no registry or no waypoint all three end up empty and
// Navigation takes its stopping branch.
void MVT_CarController::FindClosest() {
  MVT_SceneManager* registry = MVTSceneManager();
  MVT_Waypoint* best = nullptr;
  if (registry != nullptr) {
    const platform::Vector3 here = transform().position();
    float bestDistance = 0.0f;
    for (const platform::Ref<MVT_Waypoint>& ref : registry->allWaypoints) {
      MVT_Waypoint* w = ref.get();
      if (w == nullptr) continue;
      const float d = platform::Vector3::Distance(here, w->transform().position());
      if (best == nullptr || d < bestDistance) {
        best = w;
        bestDistance = d;
      }
    }
  }
  currentWaypoint = platform::Ref<MVT_Waypoint>(best);
  nextWaypoint = platform::Ref<MVT_Waypoint>(best);
  // With the predecessor as past waypoint, Navigation has a stretch of lane to follow from the
  // first frame; without one it aims straight at the waypoint.
  pastWaypoint = best != nullptr ? best->previousWaypoint : platform::Ref<MVT_Waypoint>();
}

// Next is set to the same waypoint, as in FindClosest, so the first pass fills in the real
// successor. pastWaypoint is left as it was.
void MVT_CarController::SetWaypoint(MVT_Waypoint* waypoint) {
  currentWaypoint = platform::Ref<MVT_Waypoint>(waypoint);
  nextWaypoint = platform::Ref<MVT_Waypoint>(waypoint);
}

// Shifts the chain by one: past takes current, current takes next, and a new next is chosen from
// the new current waypoint. When that has no way on, next stays empty, and the following pass
// empties current as well.
void MVT_CarController::PassWaypoint() {
  // The wait belongs to the waypoint being left, so it is read before the shift. Navigation counts
  // it down and holds stopNow meanwhile.
  if (const MVT_Waypoint* passed = currentWaypoint.get(); passed != nullptr && passed->wait > 0.0f)
    waitingAtWaypoint = passed->wait;
  pastWaypoint = currentWaypoint;
  currentWaypoint = nextWaypoint;
  MVT_Waypoint* current = currentWaypoint.get();
  // Drawn afresh at each pass. The random number is asked for last, so a waypoint without an
  // interconnection uses none up.
  interconnecting = current != nullptr && current->interConnectionWaypoint && platform::Random::Range(0, 3) == 1;
  if (current == nullptr) return;  // the end of the graph: the car brakes to a halt
  MVT_Waypoint* branch = current->interConnectionWaypoint.get();
  MVT_Waypoint* own = current->nextWaypoint.get();
  if (interconnecting) {
    // An interconnection waypoint with no lane above it admits no car.
    const MVT_Lane* branchLane = branch != nullptr ? branch->connectedLane.get() : nullptr;
    // The branch is open only to the vehicle types its lane admits; a refused car stays on its own
    // lane.
    const bool admitted = branchLane != nullptr && MVT::EqualVehicleType(vehicleType, *branchLane);
    nextWaypoint = platform::Ref<MVT_Waypoint>(admitted ? branch : own);
  } else {
    // Where a lane ends, its waypoint has no successor of its own; the interconnection is then
    // followed even though the draw missed, with no type test.
    nextWaypoint = platform::Ref<MVT_Waypoint>(own != nullptr ? own : branch);
  }
}

// ---- Base ------------------------------------------------------------------

void MVT_Core::ResetVehicle() {
  // Runs on enabling and on disabling, so no speed, pedal, timer or crash state passes from one
  // spell of use to the next. The waypoints are left alone, which lets OnEnable choose them before
  // it calls this.
  MVT_CarController* car = carController();
  if (car == nullptr) return;
  MVT_CarController& c = *car;
  c.throttleInput = c.brakeInput = c.steerInput = 0.0f;
  c.clutchInput = c.fuelInput = c.idleInput = 0.0f;
  c.throttleInputRaw = c.brakeInputRaw = c.steerInputRaw = c.clutchInputRaw = 0.0f;
  c.tractionWheelRPM2EngineRPM = c.wheelRPM2Speed = c.targetWheelSpeedForCurrentGear = 0.0f;
  c.currentGear = 0;
  c.gearShiftingNow = false;
  c.lastTimeShifted = 0.0f;
  c.desiredSpeed = 0.0f;
  c.direction = 1;
  c.currentSpeed = 0.0f;
  c.waitingAtWaypoint = 0.0f;
  c.stopNow = c.interconnecting = c.willTurnLeft = c.willTurnRight = c.crashed = c.stoppedForReason = false;
  c.stoppedTime = 0.0f;
  c.passingObstacle = false;
  c.overtakingTimer = 0.0f;
  c.waitForHorn = 0.0f;
  c.raycastHitDistance = 0.0f;
  c.raycastedVehicle = platform::Ref<MVT_CarController>();
  c.indicatorTimer = 0.0f;
  c.m_disableAfterCrash = 0.0f;
  c.m_checkUpsideDown = 0.0f;
  // Clearing the fields alone would not stop the car: the body keeps its own velocities, and
  // FixedUpdate would read currentSpeed back from them.
  if (platform::Rigidbody* body = c.Rigid()) {
    body->SetVelocity(platform::Vector3());
    body->SetAngularVelocity(platform::Vector3());
  }
  for (const MVT_CarController::Wheel& wheel : c.wheels) {
    platform::WheelCollider* collider = wheel.wheelCollider.get();
    if (collider == nullptr) continue;
    collider->SetMotorTorque(0.0f);
    collider->SetSteerAngle(0.0f);
    collider->SetBrakeTorque(0.0f);
  }
  // Both engine speeds get the same start value, minEngineRPM with the engine running and 0
  // otherwise, so the smoothing in Engine has no gap to close at first.
  c.wantedEngineRPMRaw = c.currentEngineRPM = c.engineRunning ? c.minEngineRPM : 0.0f;
  // Silent until Sounds next writes volume and pitch. The horn keeps its fixed volume from Awake,
  // since Sounds does not set it.
  for (platform::AudioSource* source : {c.engineSoundOnSource.get(), c.engineSoundOffSource.get()}) {
    if (source == nullptr) continue;
    source->volume = 0.0f;
    source->pitch = 0.0f;
  }
}

// One speed per gear, in km/h: equal shares of maximumSpeed, scaled by gearShiftThreshold. With a
// maximum of 160, four gears and a threshold of 0.8 the list is 32, 64, 96, 128. Filling the
// caller's vector lets the physics step reuse its storage. Without a car component the list is
// left empty.
void MVT_Core::FindTargetSpeed(std::vector<float>& out) {
  out.clear();
  const MVT_CarController* car = carController();
  if (car == nullptr) return;
  const std::size_t n = car->gearRatios.size();
  for (std::size_t i = 0; i < n; ++i)
    out.push_back(car->maximumSpeed / static_cast<float>(n) * static_cast<float>(i + 1) * car->gearShiftThreshold);
}

// The same list in a new vector, for callers outside the per-step path; this one allocates.
std::vector<float> MVT_Core::FindTargetSpeed() {
  std::vector<float> out;
  FindTargetSpeed(out);
  return out;
}

// Refills the car's own gearSpeeds_ and returns the index of the first gear whose speed lies above
// the current one. With 32, 64, 96, 128 and 70 km/h that is index 2. Without a car component or
// without gears it is 0.
int MVT_Core::FindEligibleGear() {
  MVT_CarController* car = carController();
  if (car == nullptr) return 0;
  car->FindTargetSpeed(car->gearSpeeds_);
  for (std::size_t i = 0; i < car->gearSpeeds_.size(); ++i)
    if (car->gearSpeeds_[i] > car->currentSpeed) return static_cast<int>(i);
  return 0;
}

// Tells the side on which targetDir lies by its sign. With fwd (0,0,1) and up (0,1,0), a target of
// (1,0,0) gives 1 and (-1,0,0) gives -1; straight ahead and straight behind both give 0. The size
// grows with the vectors' lengths, so only unit vectors give a sine.
float MVT_Core::AngleDir(const platform::Vector3& fwd, const platform::Vector3& targetDir,
                         const platform::Vector3& up) {
  return platform::Vector3::Dot(platform::Vector3::Cross(fwd, targetDir), up);
}

// Destroys the whole object that carries each engine sound, not just the component, so neither
// source may sit on the car's own object. The Refs are emptied at once rather than when the
// objects go.
void MVT_Core::DestroyAllAudioSources() {
  MVT_CarController* car = carController();
  if (car == nullptr) return;
  for (platform::Ref<platform::AudioSource>* source : {&car->engineSoundOnSource, &car->engineSoundOffSource}) {
    if (platform::AudioSource* s = source->get()) platform::Destroy(&s->gameObject());
    *source = platform::Ref<platform::AudioSource>();
  }
}

// ---- Life cycle ------------------------------------------------------------

namespace {

// The layers the probes treat specially, looked up by name.
int MvtCarIgnoreRaycastLayer() { return platform::LayerMask::NameToLayer("Ignore Raycast"); }
// Looked up by this fixed name, the same text as the default of trafficLightsLayer in
// MVT_Settings; a renamed layer has to be changed in both places.
int MvtCarTrafficLightLayer() { return platform::LayerMask::NameToLayer("MVT_TrafficLight"); }

// Compass heading about the y axis in degrees: (0,0,1) gives 0, (1,0,0) gives 90 and (-1,0,0)
// gives -90. The result jumps between 180 and -180, so a difference of two headings must be
// wrapped, as Steering does.
float MvtCarHeading(const platform::Vector3& forward) {
  return std::atan2(forward.x, forward.z) * platform::Mathf::Rad2Deg;
}

}  // namespace

// May return nullptr. Awake treats that as a reason to disable the car, while SetUpForAuthoring
// adds a body.
platform::Rigidbody* MVT_CarController::Rigid() {
  if (!rigid_) rigid_ = platform::Ref<platform::Rigidbody>(GetComponent<platform::Rigidbody>());
  return rigid_.get();
}

// Returns the raw pointers the physics step works with, rebuilt only when the car's structure
// version changes or a Ref they were taken from names another object. FixedUpdate calls this
// first; Steering, Engine, ApplyWheels and OwnHit then read parts_ directly and rely on that call.
const MVT_CarController::StepParts& MVT_CarController::Parts() {
  StepParts& p = parts_.get();
  const platform::GameObject& self = gameObject();
  // The sizes are compared before the loop, which indexes wheelIds with the indices of wheels.
  bool same = p.version == self.structureVersion() && p.rigidId == rigid_.id() &&
              p.navigatorId == navigator_.id() && p.wheelIds.size() == wheels.size();
  for (std::size_t i = 0; same && i < wheels.size(); ++i) same = p.wheelIds[i] == wheels[i].wheelCollider.id();
  if (same) return p;
  // Only what the car's tree holds: its version covers their lifetimes.
  auto inTree = [this](auto* part) { return part != nullptr && part->transform().IsChildOf(transform()) ? part : nullptr; };
  // Rigid() may fill rigid_, so its id is read afterwards. A part outside the car's tree is kept
  // as nullptr, since this car's version says nothing about its lifetime; its users then fall back
  // to the Ref each step.
  p.rigid = inTree(Rigid());
  p.rigidId = rigid_.id();
  p.navigator = inTree(navigator_.get());
  p.navigatorId = navigator_.id();
  p.wheelIds.resize(wheels.size());
  p.wheelColliders.resize(wheels.size());
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    p.wheelIds[i] = wheels[i].wheelCollider.id();
    p.wheelColliders[i] = inTree(wheels[i].wheelCollider.get());
  }
  p.ownColliderIds.clear();
  for (const platform::Collider* collider : self.GetComponentsInChildren<platform::Collider>(true))
    if (collider->hasShape()) p.ownColliderIds.push_back(collider->objectId());
  p.version = self.structureVersion();
  return p;
}

// True when the ray met the car itself. While the structure stands unchanged the ids gathered by
// Parts() decide it; after a change the hit collider's parents are searched instead. A hit whose
// collider is gone may give false, so both probes test the collider as well.
bool MVT_CarController::OwnHit(const platform::RaycastHit& h) const {
  // The car's colliders as its tree held them when the parts were taken;
  // while that holds, a hit is the car's own exactly when it is one of them.
  const StepParts& parts = *parts_;
  if (parts.version == gameObject().structureVersion()) {
    for (const platform::ObjectId id : parts.ownColliderIds)
      if (id == h.colliderId) return true;
    return false;
  }
  const platform::Collider* collider = h.collider();
  return collider != nullptr && collider->transform().IsChildOf(transform());
}

// The kept pointer if there is one, otherwise a look-up through the wheel's Ref, which gives
// nullptr for a wheel without a collider. The index must lie below wheels.size(), to which Parts()
// sized the list.
platform::WheelCollider* MVT_CarController::StepWheel(const StepParts& parts, std::size_t i) const {
  platform::WheelCollider* collider = parts.wheelColliders[i];
  return collider != nullptr ? collider : wheels[i].wheelCollider.get();
}

platform::Transform* MVT_CarController::navigatorTransform() const { return navigator_.get(); }
platform::Transform* MVT_CarController::navigatorPointTransform() const { return navigatorPoint_.get(); }
platform::BoxCollider* MVT_CarController::projection() const { return projection_.get(); }

// Needs a rigid body and the COM transform. If either is missing, woke_ stays false, and OnEnable,
// OnDisable, Update and FixedUpdate return at once. Otherwise it builds the helper children, the
// probe box and the sound sources, and sets woke_ last.
void MVT_CarController::Awake() {
  carController();
  platform::Rigidbody* body = Rigid();
  platform::Transform* com = COM.get();
  if (body == nullptr || com == nullptr) {
    platform::Debug::LogError("Traffic car " + gameObject().name() + " has no " +
                                  (body == nullptr ? "rigid body" : "COM") + "; it cannot drive and is disabled.",
                              platform::Ref<const platform::Object>(this));
    SetEnabled(false);
    return;
  }
  // The centre of mass is set in the car's own space. Converting from the world position works for
  // a COM object nested at whatever depth.
  body->SetCenterOfMass(transform().InverseTransformPoint(com->position()));
  // The authored probe length serves as the floor: Raycasts stretches raycastDistance with speed
  // and brings it back up to this value when it falls short.
  raycastDistanceOrg_ = raycastDistance;
  auto child = [this](const char* name) {
    platform::GameObject* made = platform::GameObject::Create(name, &transform());
    made->transform().SetLocalPositionAndRotation(platform::Vector3(), platform::Quaternion::identity());
    return made;
  };
  navigator_ = platform::Ref<platform::Transform>(&child("Navigator")->transform());
  navigatorPoint_ = platform::Ref<platform::Transform>(&child("NavigatorPoint")->transform());
  platform::GameObject* projector = child("Projector");
  // The box starts at the front bumper. Its cross-section comes from the scale, so a half width of
  // 0.9 gives 1.8 m. The z scale stays 1, so the depth that Projector() sets is in metres.
  projector->transform().SetLocalPosition(platform::Vector3(0.0f, 0.0f, bounds.front));
  projector->transform().SetLocalScale(platform::Vector3(2.0f * bounds.right, 2.0f * bounds.up, 1.0f));
  platform::BoxCollider* box = projector->AddComponent<platform::BoxCollider>();
  // As a trigger it pushes nothing, yet the forward and side probes ask for triggers too, so this
  // box can announce the car ahead of its bumper. OwnHit keeps the car from reacting to its own
  // box.
  box->SetIsTrigger(true);
  projection_ = platform::Ref<platform::BoxCollider>(box);
  if (!wheels.empty())
    if (platform::WheelCollider* first = wheels.front().wheelCollider.get()) first->ConfigureVehicleSubsteps(5.0f, 9, 6);
  // The sound sources, at the car's origin.
  if (platform::AudioClip* clip = engineSoundOn.get())
    engineSoundOnSource = platform::Ref<platform::AudioSource>(MVT::NewAudioSource(
        gameObject(), platform::Vector3(), clip->name(), minAudioRadius, maxAudioRadius, 0.0f, clip, true, true));
  if (platform::AudioClip* clip = engineSoundOff.get())
    engineSoundOffSource = platform::Ref<platform::AudioSource>(MVT::NewAudioSource(
        gameObject(), platform::Vector3(), clip->name(), minAudioRadius, maxAudioRadius, 0.0f, clip, true, true));
  // Unlike the engine loops, which start playing at volume 0, the horn neither loops nor starts
  // here: Horn() plays it, at this fixed volume.
  if (platform::AudioClip* clip = horn.get())
    hornSource = platform::Ref<platform::AudioSource>(MVT::NewAudioSource(
        gameObject(), platform::Vector3(), clip->name(), minAudioRadius, maxAudioRadius, 0.5f, clip, false, false));
  // Set last, so no hook that tests it runs on a half-built car.
  woke_ = true;
}

// The order counts. The spawn event goes out first, so a waypoint set by a listener is kept by the
// test below. The offset is added before FindClosest, which therefore measures from the final
// position. outputEvent_OnEnable comes last and sees the car reset and painted.
void MVT_CarController::OnEnable() {
  if (!woke_) return;
  OnTrafficSpawned.Invoke(this);
  transform().SetPosition(transform().position() + spawnPositionOffset);
  if (!currentWaypoint) FindClosest();
  ResetVehicle();
  if (!paints.empty()) PaintBody();
  outputEvent_OnEnable.Invoke(outputOnEnable);
}

// Listeners of OnTrafficDeSpawned still find the speed, flags and waypoint the car ended with;
// those of outputEvent_OnDisable, called after the reset, find the cleared state.
void MVT_CarController::OnDisable() {
  if (!woke_) return;
  // A car that stops running keeps the glasses its last frames left.
  WriteSkippedGlasses();
  OnTrafficDeSpawned.Invoke(this);
  ResetVehicle();
  outputEvent_OnDisable.Invoke(outputOnDisable);
}

// The event goes out for every contact, whatever its strength. Only an impact of at least
// crashImpact marks the car crashed, which lasts until ResetVehicle, and each such impact restarts
// the countdown Others runs. A disableAfterCrash of 0 starts no countdown, so the wreck stays.
void MVT_CarController::OnCollisionEnter(const platform::Collision& collision) {
  outputEvent_OnCollision.Invoke(outputOnCollision);
  if (canCrash && collision.relativeVelocity().magnitude() >= crashImpact) {
    crashed = true;
    m_disableAfterCrash = disableAfterCrash;
  }
}

// The order carries meaning. Inputs works with the stopNow of the previous frame, because
// Navigation sets it afterwards. WheelAlign and Lamps run before Optimization, so a change of its
// switches reaches them a frame later, while Sounds obeys it in the same frame. Takeover needs the
// stopNow and passingObstacle that Navigation has just set.
void MVT_CarController::Update() {
  if (!woke_) return;
  Inputs();
  ClampInputs();
  Navigation();
  WheelAlign();
  Lamps();
  Optimization();
  CheckCloserVehicles();
  Sounds();
  Takeover();
  Others();
  LandShift();
  // ShiftToGear sets this to 1 and Gearbox refuses a new shift while it is above 0.02, which
  // spaces shifts by about 0.98 s.
  if (lastTimeShifted > 0.0f) lastTimeShifted -= platform::Time::deltaTime();
  lastTimeShifted = std::clamp(lastTimeShifted, 0.0f, 10.0f);
}

namespace {
// Asks for every cache line of [begin, end).
void PrefetchLines(const void* begin, const void* end) {
  const auto* b = static_cast<const char*>(begin);
  const auto* e = static_cast<const char*>(end);
  // A prefetch is a hint that cannot fault, so stale or null addresses are allowed here, and an
  // empty range asks for nothing.
  for (const char* at = b; at < e; at += 64) __builtin_prefetch(at);
}
template <class T>
void PrefetchObject(const T* object) {
  if (object != nullptr) PrefetchLines(object, object + 1);
}
}  // namespace

// A car's members and parts lie all over the heap and are cold by the time
// its turn comes in a walk over hundreds of cars. Stage 0 asks for the car's
// own members the hooks read (all but the hit buffers), stage 1 for the
// objects they point to, and the later stages for what those hold (the
// simulated state of the body and the wheels, the navigator's object, the
// pooled hits' table slots and the followed car). Kept pointers are followed
// only while the car's structure version says they are valid, as the hooks
// themselves trust them.
void MVT_CarController::PrefetchAhead(std::uint8_t phaseHook, int stage) const noexcept {
  // The frame and the physics step read different members, so every stage after 0 splits on this.
  // Nothing here changes the car: a stage left out costs time, not correctness.
  const bool step = phaseHook == platform::TypeInfo::kFixedUpdateHook;
  const StepParts& parts = *parts_;
  switch (stage) {
    case 0:
      // These ranges run from one member's address to another's and so depend on the declaration
      // order in the class. A member moved across one of these borders enters or leaves the
      // prefetch.
      PrefetchLines(&COM, &hit);
      PrefetchLines(&hitCount, &rayHits_);
      PrefetchLines(&lampParts_, this + 1);
      return;
    case 1:
      PrefetchObject(&gameObject());
      PrefetchObject(&transform());
      __builtin_prefetch(wheels.data());
      if (step) {
        __builtin_prefetch(parts.wheelColliders.data());
        __builtin_prefetch(parts.ownColliderIds.data());
        // Stage 1 merely forms addresses from the kept pointers, so it needs no version test. The
        // later stages read through them and test the version first.
        PrefetchObject(parts.rigid);
        PrefetchObject(parts.navigator);
        // What the step's stages read through vectors and Refs: the wheels'
        // flags and kept ids, the gear tables, the torque curve's keys, the
        // pooled probe hits, and the table slots of the Refs it reads.
        PrefetchLines(wheels.data(), wheels.data() + wheels.size());
        PrefetchLines(parts.wheelIds.data(), parts.wheelIds.data() + parts.wheelIds.size());
        PrefetchLines(gearRatios.data(), gearRatios.data() + gearRatios.size());
        PrefetchLines(gearSpeeds_.data(), gearSpeeds_.data() + gearSpeeds_.size());
        const auto& torqueKeys = engineTorqueCurve.keys();
        PrefetchLines(torqueKeys.data(), torqueKeys.data() + torqueKeys.size());
        // The pool carries hits from one step to the next during a sweep of three rays, so there
        // may be entries before this step casts its own.
        PrefetchLines(hit.data(), hit.data() + hitCount);
        const platform::ObjectTable& table = platform::ObjectTable::Get();
        table.Prefetch(currentWaypoint.id());
        table.Prefetch(raycastedVehicle.id());
        table.Prefetch(carControllerRef().id());
      } else {
        PrefetchLines(lights.data(), lights.data() + lights.size());
        PrefetchLines(lampParts_->data(), lampParts_->data() + lampParts_->size());
        // The horn step looks up the followed car every frame.
        const platform::ObjectTable& table = platform::ObjectTable::Get();
        table.Prefetch(raycastedVehicle.id());
      }
      return;
    default: break;
  }
  const std::uint64_t version = gameObject().structureVersion();
  if (step) {
    if (parts.version != version) return;
    // Stage 2 fetches the wheel objects themselves; the stage after it follows them to their
    // simulated state, which can only be reached once the objects have arrived.
    const bool deep = stage != 2;
    if (!deep) {
      for (const platform::WheelCollider* wheel : parts.wheelColliders) PrefetchObject(wheel);
      // The steering reads the navigator's pose through its object's parent.
      if (parts.navigator != nullptr) PrefetchObject(&parts.navigator->gameObject());
      // The probe looks up each pooled hit's collider and reads the car it follows.
      const platform::ObjectTable& table = platform::ObjectTable::Get();
      for (int j = 0; j < hitCount; ++j) table.Prefetch(hit[static_cast<std::size_t>(j)].colliderId);
      // These are the three fields Raycasts reads from the car ahead when it decides whether the
      // stop has a reason.
      if (const MVT_CarController* followed = raycastedVehicle.get()) {
        __builtin_prefetch(&followed->stoppedForReason);
        __builtin_prefetch(&followed->currentSpeed);
        __builtin_prefetch(&followed->waitingAtWaypoint);
      }
    } else {
      for (const platform::WheelCollider* wheel : parts.wheelColliders)
        if (wheel != nullptr) wheel->PrefetchSimulated();
    }
    if (parts.rigid != nullptr) parts.rigid->PrefetchSimulated(deep);
    return;
  }
  // A glass below the car stays while the car's version does.
  if (stage == 3) {
    for (const LampParts& lamp : *lampParts_)
      if (const GlassWrite& glass = lamp.glass; glass.skippable && glass.version == version)
        glass.renderer->PrefetchSlots();
    return;
  }
  if (const MVT_CarController* followed = raycastedVehicle.get()) {
    __builtin_prefetch(&followed->stoppedForReason);
    __builtin_prefetch(&followed->currentSpeed);
  }
  // The flares are only written in a frame that is drawn.
  const bool flares = platform::Visibility::FrameDrawn();
  for (const LampParts& lamp : *lampParts_) {
    if (lamp.inCar && lamp.version == version) {
      // The fade reads and writes only the light's own values, which follow its behaviour base.
      const char* values = reinterpret_cast<const char*>(lamp.lightObject) + sizeof(platform::Behaviour);
      PrefetchLines(values, values + 32);
      if (flares && lamp.flare != nullptr) __builtin_prefetch(lamp.flare);
    }
    if (const GlassWrite& glass = lamp.glass; glass.skippable && glass.version == version)
      PrefetchObject(glass.renderer);
  }
  if (const SoundParts& sounds = *soundParts_; sounds.version == version) {
    PrefetchObject(sounds.on);
    PrefetchObject(sounds.off);
  }
}

// Parts() comes first because the later calls read parts_. Throttle runs before Brake since it
// needs the brake demand of the previous step. SideRaycasts follows Steering so that its avoiding
// steer replaces the lane steer. The probe distance found here acts on the pedals in the next
// step. ApplyWheels comes last and uses this step's fuel, clutch and gear.
void MVT_CarController::FixedUpdate() {
  if (!woke_) return;
  // Taken once for the step: nothing in it changes the car's structure or
  // retargets its references, and what is destroyed is freed after it.
  const StepParts& parts = Parts();
  // Speeds are in km/h throughout: a body moving at 10 m/s gives 36. A body kept outside the car's
  // tree is looked up each step. Without one the last speed stays.
  if (platform::Rigidbody* body = parts.rigid != nullptr ? parts.rigid : Rigid())
    currentSpeed = body->velocity().magnitude() * 3.6f;
  Throttle();
  Brake();
  Engine();
  Clutch();
  Gearbox();
  Steering();
  Raycasts();
  SideRaycasts();
  ApplyWheels();
}

// ---- Per frame -------------------------------------------------------------

void MVT_CarController::Inputs() {
  // Reverse() sets the pedals and the steering itself and holds this flag, so they must not be
  // overwritten from the raw demands. A crashed car brakes fully and keeps its last steering.
  if (ignoreInputs) return;
  if (crashed) {
    throttleInput = 0.0f;
    brakeInput = 1.0f;
    return;
  }
  if (!smoothInputs) {
    throttleInput = throttleInputRaw;
    brakeInput = brakeInputRaw;
    steerInput = steerInputRaw;
  } else {
    // Limits the rate of change per second: the throttle needs 0.2 s for its full travel, the
    // brake 0.1 s. In a frame of 0.02 s the throttle moves by at most 0.1 and the brake by at most
    // 0.2.
    const float dt = platform::Time::deltaTime();
    throttleInput = platform::Mathf::MoveTowards(throttleInput, throttleInputRaw, dt * 5.0f);
    brakeInput = platform::Mathf::MoveTowards(brakeInput, brakeInputRaw, dt * 10.0f);
    steerInput = platform::Mathf::MoveTowards(steerInput, steerInputRaw, dt * 10.0f);
  }
  // Applied after the smoothing, so a stop at a waypoint takes full effect in the same frame.
  if (stopNow) {
    throttleInput = 0.0f;
    brakeInput = 1.0f;
  }
}

// The physics step writes raw demands beyond their range: Throttle may go below 0 behind an
// obstacle, Steering passes 1 beyond 35 degrees, and the side probes ask for 1 to 2 either way.
// Inputs may already have moved towards such a value, so the smoothed inputs are clamped as well
// as the raw ones.
void MVT_CarController::ClampInputs() {
  throttleInput = platform::Mathf::Clamp01(throttleInput);
  brakeInput = platform::Mathf::Clamp01(brakeInput);
  throttleInputRaw = platform::Mathf::Clamp01(throttleInputRaw);
  brakeInputRaw = platform::Mathf::Clamp01(brakeInputRaw);
  steerInput = std::clamp(steerInput, -1.0f, 1.0f);
  steerInputRaw = std::clamp(steerInputRaw, -1.0f, 1.0f);
}

// Places navigatorPoint on the lane ahead of the car and turns the navigator towards it; Steering
// reads that turn in the next physics step. On the way it runs the avoidance and wait timers,
// passes waypoints and sets the target speed and indicators.
void MVT_CarController::Navigation() {
  platform::Transform* nav = navigator_.get();
  platform::Transform* point = navigatorPoint_.get();
  if (nav == nullptr || point == nullptr) return;
  const float dt = platform::Time::deltaTime();
  const platform::Vector3 here = transform().position();
  if (!crashed && currentWaypoint) {
    // Read before the countdown, so the flags also cover the frame in which the timer runs out.
    // While it runs, the side probes replace the forward one. Each side hit sets the timer back to
    // 1 s, so avoidance ends about a second after the last hit.
    const bool avoiding = overtakingTimer > 0.0f;
    if (avoiding) overtakingTimer -= dt;
    passingObstacle = useSideRaycasts = avoiding;
    if (overtakingTimer < 0.0f) overtakingTimer = 0.0f;
    // Works like the timer above: stopNow holds through the frame that uses up the wait and drops
    // in the next.
    const bool waiting = waitingAtWaypoint > 0.0f;
    if (waiting) waitingAtWaypoint -= dt;
    stopNow = waiting;
    if (waitingAtWaypoint < 0.0f) waitingAtWaypoint = 0.0f;

    const platform::Vector3 c = currentWaypoint->transform().position();
    if (const MVT_Waypoint* past = pastWaypoint.get()) {
      const platform::Vector3 p = past->transform().position();
      const platform::Vector3 d = c - p;
      // The aim is the car's nearest point on the line from past to current waypoint, moved
      // forward by (speed + 10) * lookAhead metres. With lookAhead 0.2 that is 2 m at rest and 8 m
      // at 30 km/h, so a fast car cuts in earlier and a standing one still has something ahead.
      // ClampVector is then given both waypoints as limits.
      platform::Vector3 at = MVT::NearestPointOnLine(c, d, here);
      // Past and current can be the same waypoint, as after the first pass following FindClosest.
      // The stretch then has no length and no direction to move along.
      if (d.magnitude() > 1e-5f) at = at + d.normalized() * ((currentSpeed + 10.0f) * lookAhead);
      point->SetPosition(MVT::ClampVector(at, p, c));
      nav->LookAt(point->position());
    } else {
      // With no past waypoint the point sits on the car, so the radius test below measures from
      // the car itself.
      point->SetPosition(here);
      nav->LookAt(c);
    }
    // Only the yaw is kept: a waypoint above or below the car must not show up as a turn when
    // Steering compares this rotation with straight ahead.
    nav->SetLocalEulerAngles(platform::Vector3(0.0f, nav->localEulerAngles().y, 0.0f));

    // Measured from the aim point, not from the car, so the waypoint is passed a look-ahead
    // distance early and the car begins to turn before it gets there.
    if (platform::Vector3::Distance(point->position(), c) <= currentWaypoint->radius) PassWaypoint();
    // Read again, since the pass above may have changed or emptied it. This second test catches a
    // waypoint the car has missed: within 10 m yet behind it. One frame can therefore pass two
    // waypoints.
    if (const MVT_Waypoint* w = currentWaypoint.get()) {
      const platform::Vector3 to = w->transform().position() - here;
      if (to.magnitude() <= 10.0f && platform::Vector3::Dot(to.normalized(), transform().forward()) < 0.0f)
        PassWaypoint();
    }
    // Empty when a pass has just run off the end of the graph. The rest waits for the next frame,
    // which takes the stopping branch.
    const MVT_Waypoint* w = currentWaypoint.get();
    if (w == nullptr) return;

    desiredSpeed = interconnecting ? w->desiredSpeedForInterConnectionWaypoint : w->desiredSpeedForNextWaypoint;
    // Beyond 60 m the car may run at maximumSpeed; nearer, the waypoint's speed is scaled from
    // 1.25 down to 0.75. A waypoint speed of 50 gives 62.5 at 60 m, 50 at 30 m and 37.5 on
    // arrival.
    const float d = platform::Vector3::Distance(point->position(), w->transform().position());
    if (d > 60.0f)
      desiredSpeed = maximumSpeed;
    else if (desiredSpeed != 0.0f)
      desiredSpeed *= 0.75f + 0.5f * platform::Mathf::Clamp01(d / 60.0f);

    if (const MVT_Waypoint* next = nextWaypoint.get()) {
      // For level directions this is the sine of the angle from the car's heading to the next
      // waypoint's, positive to the right. A limit of 0.5 signals for turns of 30 to 150 degrees;
      // a gentler bend stays unsignalled.
      const float s = platform::Vector3::Cross(transform().forward(), next->transform().forward()).y;
      willTurnRight = s >= 0.5f;
      willTurnLeft = !willTurnRight && s <= -0.5f;
    } else {
      willTurnLeft = willTurnRight = false;
    }
    // Farther than 40 m from the current waypoint it is too early to signal, whatever the angle.
    if (platform::Vector3::Distance(here, w->transform().position()) >= 40.0f) willTurnLeft = willTurnRight = false;
  } else {
    // Crashed, or without a waypoint. The unturned navigator makes Steering ask for 0. A crashed
    // car keeps its current waypoint but loses next and past.
    nav->SetLocalRotation(platform::Quaternion::identity());
    point->SetPosition(here);
    desiredSpeed = 0.0f;
    nextWaypoint = platform::Ref<MVT_Waypoint>();
    pastWaypoint = platform::Ref<MVT_Waypoint>();
    passingObstacle = useSideRaycasts = willTurnLeft = willTurnRight = false;
  }
  Projector();
}

// Stretches the trigger box with speed and turns it with the front wheels. At 60 km/h it is 15 m
// deep and centred at 7.5 m; the centre at half the depth keeps the near face on the bumper.
void MVT_CarController::Projector() {
  platform::BoxCollider* box = projection_.get();
  if (box == nullptr) return;
  const platform::Vector3 size = box->size();
  box->SetSize(platform::Vector3(size.x, size.y, currentSpeed * 0.25f));
  box->SetCenter(platform::Vector3(0.0f, 0.0f, currentSpeed * 0.125f));
  box->transform().SetLocalRotation(platform::Quaternion::Euler(0.0f, steerAngle * steerInput, 0.0f));
}

// The list is emptied before the registry is tested, so without one it is empty rather than out of
// date. Otherwise the registry refills it each frame for a reach of 15 m.
void MVT_CarController::CheckCloserVehicles() {
  closerVehicles.clear();
  MVT_SceneManager* registry = MVTSceneManager();
  if (registry == nullptr) return;
  registry->GatherCarsAhead(this, transform().position(), transform().forward(), 15.0f, closerVehicles);
}

// ---- Looks: wheel models, lamps, flares, detail level, sound, paint --------

void MVT_CarController::WheelAlign() {
  if (!wheelAligning) return;
  if (SkipsInView(kSkippedWheelModels)) return;
  PlaceWheelModels();
}

// Marks the models up to date before it moves them. Wheels lacking a collider or a model are
// passed over.
void MVT_CarController::PlaceWheelModels() {
  skippedLooks_->wheelModelsStale = false;
  for (const Wheel& wheel : wheels) {
    const platform::WheelCollider* collider = wheel.wheelCollider.get();
    platform::Transform* model = wheel.wheelModel.get();
    if (collider == nullptr || model == nullptr) continue;
    platform::Vector3 position;
    platform::Quaternion rotation;
    collider->GetWorldPose(position, rotation);
    model->SetPositionAndRotation(position, rotation);
  }
}

// For code that reads the wheel models' poses while the car may be out of view. The stale mark
// outlives the frame, unlike skipped.parts, so it also covers a skip several frames back.
void MVT_CarController::EnsureWheelModelsPlaced() {
  if (skippedLooks_->wheelModelsStale) PlaceWheelModels();
}

bool MVT_CarController::Drawn() { return drawnShape_->Drawn(gameObject()); }

// The part bits belong to a single frame and are dropped at the first request in a new one. Work
// still due is not lost with them: stale wheel models have their own flag and each glass its own
// due number.
MVT_CarController::SkippedLooks& MVT_CarController::SkippedThisFrame() {
  SkippedLooks& skipped = *skippedLooks_;
  const std::uint64_t frame = platform::Time::frameCount() + 1;
  if (skipped.frame != frame) {
    skipped.frame = frame;
    skipped.parts = 0;
  }
  return skipped;
}

// True tells the caller to leave its work undone. One catch-up request per frame serves the wheel
// models and the glasses together, so the request has to come before the part's bit is set, as the
// bits show whether it was made.
bool MVT_CarController::SkipsInView(unsigned part) {
  if (Drawn()) return false;
  SkippedLooks& skipped = SkippedThisFrame();
  if ((skipped.parts & kSkippedInView) == 0)
    platform::Visibility::CatchUpWhenDrawn(*this, static_cast<int>(kSkippedInView), drawnShape_->worldBounds(),
                                           drawnShape_->layers(), &CatchUpLooks);
  skipped.parts |= part;
  if (part == kSkippedWheelModels) skipped.wheelModelsStale = true;
  return true;
}

// Asks whether the frame is drawn at all, not whether this car is in view. The eye position is
// kept so that a late write uses the camera place the lamps saw.
bool MVT_CarController::SkipsFlares(const platform::Vector3& eye) {
  if (platform::Visibility::FrameDrawn()) return false;
  SkippedLooks& skipped = SkippedThisFrame();
  if ((skipped.parts & kSkippedFlares) == 0)
    platform::Visibility::CatchUpWhenFrameDrawn(*this, kSkippedFlares, &CatchUpLooks);
  skipped.parts |= kSkippedFlares;
  skipped.eye = eye;
  return true;
}

// The platform calls this back for the car that registered it, hence the cast. The due bits are
// cleared before the work, so a second call in the same frame finds nothing, and the parts run in
// the order Update would have run them.
void MVT_CarController::CatchUpLooks(platform::Component& owner, int part) {
  MVT_CarController& car = static_cast<MVT_CarController&>(owner);
  SkippedLooks& skipped = *car.skippedLooks_;
  const unsigned due = skipped.parts & static_cast<unsigned>(part);
  if (due == 0) return;  // already caught up this frame
  skipped.parts &= ~due;
  if ((due & kSkippedWheelModels) != 0) car.PlaceWheelModels();
  if ((due & kSkippedGlasses) != 0) car.WriteSkippedGlasses();
  if ((due & kSkippedFlares) != 0) car.SetFlares(skipped.eye);
}

// Does at once all that was put off, before something changes what it is based on: Optimization
// calls it as the car leaves the detail range, Others before it turns the car upright. The cleared
// bits leave a later callback of this frame nothing to do.
void MVT_CarController::CatchUpSkippedLooks() {
  SkippedLooks& skipped = SkippedThisFrame();
  // In the order the frame's work runs them.
  if (skipped.wheelModelsStale) PlaceWheelModels();
  WriteSkippedGlasses();
  if ((skipped.parts & kSkippedFlares) != 0) SetFlares(skipped.eye);
  skipped.parts = 0;
}

void MVT_CarController::SetFlares(const platform::Vector3& eye) {
  for (const Lights& lamp : lights) {
    const platform::Light* light = lamp.light.get();
    platform::LensFlareComponent* flare = lamp.flare.get();
    if (light != nullptr && flare != nullptr) SetFlare(*light, *flare, lamp.flareIntensity, eye);
  }
}

namespace {

// The own copy of `slot` of a glass with materials (made on the renderer's
// first ask), or nullptr.
platform::Material* MvtGlassCopy(platform::Renderer* glass, int slot) {
  // Works on the renderer's own copies, so one car's glow does not reach others that share the
  // material. The slot's sign is tested first: a negative one, cast to size_t, would be huge.
  if (glass == nullptr || glass->sharedMaterials.empty()) return nullptr;
  const std::vector<platform::Material*>& own = glass->materials();
  const auto i = static_cast<std::size_t>(slot);
  return slot >= 0 && i < own.size() ? own[i] : nullptr;
}

// Stricter than ==: 0.0 and -0.0 count as different, while a NaN equals itself when its bits
// agree. That makes it a test of whether a store would change memory.
bool MvtSameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// Stores `value` in `field` unless the field holds it bit for bit already,
// so a settled value leaves the field's cache line clean.
void MvtStore(float& field, float value) {
  if (!MvtSameBits(field, value)) field = value;
}

void MvtGlow(platform::Material& copy, int property, const platform::Color& value) {
  // Switched on at every write, because the copy may be fresh from a shared material that did not
  // have it on.
  copy.EnableKeyword("_EMISSION");
  copy.SetColor(property, value);
}

}  // namespace

// For each lamp: find its light and flare, choose a brightness, fade the light towards it, then
// write the glass and the flare. Glass and flare both take the light's intensity, so the fade has
// to come before them.
void MVT_CarController::Lamps() {
  if (!lighting) {
    // The glasses keep what they last showed, writes still due included.
    WriteSkippedGlasses();
    for (const Lights& lamp : lights)
      if (platform::Light* light = lamp.light.get()) light->SetIntensity(0.0f);
    return;
  }
  // Lit for the first half of a timer that runs from 0 to about 1 s. All the lamps share it, so
  // both sides of a crashed car blink together.
  const bool blinkLit = indicatorTimer < 0.5f;
  // The flares only feed pictures: they are set for the main camera where it
  // stands now in a frame that is drawn, and otherwise left to the frame's
  // catch-up. Asked at the first lamp with a flare.
  const platform::Camera* camera = platform::Camera::main();
  // Without a camera this is a dummy position; the flare step below then skips every lamp, so it
  // goes unused.
  const platform::Vector3 eye = camera != nullptr ? camera->transform().position() : platform::Vector3();
  enum class Flares { Unasked, Set, Skipped } flares = Flares::Unasked;
  // The records match the lamps by index. Shrinking the list would drop writes that are still due,
  // so they go out first.
  if (lampParts_->size() != lights.size()) {
    WriteSkippedGlasses();
    lampParts_->resize(lights.size());
  }
  GlassWrites& glasses = *glassWrites_;
  const std::uint64_t carVersion = gameObject().structureVersion();
  for (std::size_t index = 0; index < lights.size(); ++index) {
    Lights& lamp = lights[index];
    // The light's older flare is removed (at the frame's end, so no lamp
    // after this one sees it differently) and, while the lamp has none, its
    // flare component is taken up. Both are found in one walk over the
    // light's components, kept until the structure below the car (or, for a
    // light elsewhere, on the light's own object) changes.
    LampParts& parts = (*lampParts_)[index];
    platform::Light* light = KeptLight(lamp, parts, carVersion);
    if (light == nullptr) continue;
    if (parts.legacy != nullptr) platform::Destroy(parts.legacy);
    // The flare found below the car is the lamp's own while the lamp names it.
    platform::LensFlareComponent* flare =
        parts.inCar && lamp.flare.id() == parts.flareId ? parts.flare : lamp.flare.get();
    // A lamp with no flare of its own adopts the one found on its light and keeps it in the Ref.
    // This may still be nullptr, in which case only light and glass are driven.
    if (flare == nullptr) {
      flare = parts.flare;
      lamp.flare = platform::Ref<platform::LensFlareComponent>(flare);
    }
    float target = 0.0f;
    switch (lamp.lightType) {
      // A touch on the brake of up to 0.25 does not light the lamp. At night it then glows at 0.2
      // instead of going dark.
      case LightType::Brake: target = brakeInput > 0.25f ? lamp.intensity : (isNight ? 0.2f : 0.0f); break;
      case LightType::Indicator_L: target = (crashed || willTurnLeft) && blinkLit ? lamp.intensity : 0.0f; break;
      case LightType::Indicator_R: target = (crashed || willTurnRight) && blinkLit ? lamp.intensity : 0.0f; break;
      case LightType::Headlight: target = isNight ? lamp.intensity : 0.0f; break;
    }
    FadeLight(*light, target, lamp.smoothness);
    // The glass only feeds the picture of its renderer: for a glass below the
    // car that no camera draws, the colour is kept and written by the
    // frame's catch-up, when a camera turns onto the car after all.
    GlassWrite& glass = parts.glass;
    const platform::Color glow = light->color() * light->intensity();
    // Says that the kept renderer and material copy may be used without a look-up. The version
    // vouches for their lifetime; the other tests notice a lamp given another glass, slot or
    // property. If one fails, WriteLampGlass takes the long way and records anew.
    bool trusted = glass.skippable && glass.version == carVersion && glass.glass.id() == lamp.meshRenderer.id() &&
                   glass.slot == lamp.materialIndex && glass.property == glassProperty_->id &&
                   glassProperty_->name == lamp.shaderKeyword;
    bool skip = trusted && SkipsInView(kSkippedGlasses);
    // The renderer makes its copies at the lamp's write, skipped or not: a
    // write is skipped only while the glass holds a copy of every slot's
    // material and the lamp's slot still draws the copy last written. A slot
    // given another shared material since gets its copy at once, as the
    // write would have made it, and that copy is written at once.
    if (skip && (!glass.renderer->holdsOwnCopies() || glass.renderer->drawnMaterial(static_cast<std::size_t>(glass.slot)) != glass.copyObject))
      skip = trusted = false;
    if (skip) {
      // The counter holds glasses with a write due, not writes: a second skip merely replaces the
      // colour and takes a new number. The numbers keep the order between lamps. If A and B share
      // a glass and skip as 1, 2 and then 3, 4, the catch-up writes A before B, and B's colour
      // stays as it would have.
      if (glass.due == 0) ++glasses.skipped;
      glass.value = glow;
      glass.due = ++glasses.writes;
    } else {
      // Writes skipped before fell due before this one.
      WriteSkippedGlasses();
      WriteLampGlass(lamp, glow, &glass, trusted, carVersion);
    }
    if (flare == nullptr || camera == nullptr) continue;
    // Asked once for the whole car, so the lamps are treated alike within a frame and one catch-up
    // covers them.
    if (flares == Flares::Unasked) flares = SkipsFlares(eye) ? Flares::Skipped : Flares::Set;
    if (flares == Flares::Set) SetFlare(*light, *flare, lamp.flareIntensity, eye);
  }
  // Writes left due by earlier frames (of a lamp that wrote nothing since)
  // wait for the car to be drawn as well.
  if (glasses.skipped > 0 && !SkipsInView(kSkippedGlasses)) WriteSkippedGlasses();
  indicatorTimer += platform::Time::deltaTime();
  if (indicatorTimer > 1.0f) indicatorTimer = 0.0f;
}

const MVT_CarController::LampParts& MVT_CarController::FindLampParts(platform::ObjectId lightId,
                                                                    const platform::Light& light, LampParts& parts,
                                                                    std::uint64_t carVersion) {
  // A light below the car is kept by the car's version, read once for all
  // its lamps; one elsewhere by its own object's.
  if (parts.walked && parts.light == lightId &&
      parts.version == (parts.inCar ? carVersion : light.gameObject().structureVersion()))
    return parts;
  const platform::GameObject& holder = light.gameObject();
  parts.walked = true;
  parts.light = lightId;
  parts.inCar = light.transform().IsChildOf(transform());
  parts.version = parts.inCar ? carVersion : holder.structureVersion();
  parts.legacy = nullptr;
  parts.flare = nullptr;
  // Takes the first component of each kind and stops once both are found. A failed cast leaves
  // legacy empty, so the search for it goes on with the next component.
  for (std::size_t i = 0; i < holder.componentCount() && (parts.legacy == nullptr || parts.flare == nullptr); ++i) {
    platform::Component* component = holder.GetComponentAtIndex(i);
    if (parts.legacy == nullptr)
      if ((parts.legacy = dynamic_cast<platform::LensFlare*>(component)) != nullptr) continue;
    if (parts.flare == nullptr) parts.flare = dynamic_cast<platform::LensFlareComponent*>(component);
  }
  // Kept so that Lamps can tell from ids alone whether the lamp still names this flare.
  parts.flareId = parts.flare != nullptr ? parts.flare->objectId() : platform::ObjectId{};
  return parts;
}

// A light below the car costs a few comparisons per frame; one elsewhere goes through its Ref each
// time. nullptr makes Lamps pass over the whole lamp, glass and flare included.
platform::Light* MVT_CarController::KeptLight(const Lights& lamp, LampParts& parts, std::uint64_t carVersion) {
  // Freed or moved away, a light below the car changes the car's version.
  if (parts.walked && parts.inCar && parts.light == lamp.light.id() && parts.version == carVersion)
    return parts.lightObject;
  platform::Light* light = lamp.light.get();
  if (light == nullptr) return nullptr;
  FindLampParts(lamp.light.id(), *light, parts, carVersion);
  parts.lightObject = light;
  return light;
}

void MVT_CarController::FadeLight(platform::Light& light, float targetIntensity, float smoothness) {
  // Covers a share of the remaining gap each frame, deltaTime * smoothness and at most all of it.
  // With smoothness 20 and a 0.02 s frame the share is 0.4: a lamp going from 1 to 0 passes 0.6,
  // 0.36, 0.216, 0.13 and 0.078.
  float intensity = platform::Mathf::Lerp(light.intensity(), targetIntensity,
                                          platform::Mathf::Clamp01(platform::Time::deltaTime() * smoothness));
  // Such a fade gets ever closer to 0 without arriving; the cut ends it. In the example the sixth
  // frame, at 0.047, becomes 0.
  if (intensity < 0.05f) intensity = 0.0f;
  // Setting the intensity only stores it (raised to 0): a lamp that has
  // settled leaves the light's memory unwritten.
  if (!MvtSameBits(light.intensity(), std::max(intensity, 0.0f))) light.SetIntensity(intensity);
}

// Sets a single lamp outside the records Lamps keeps: with no GlassWrite passed, the glass is
// written at once and nothing is remembered for a later skip.
void MVT_CarController::Lighting(Lights& lightSource, float targetIntensity, float smoothness) {
  platform::Light* light = lightSource.light.get();
  if (light == nullptr) return;
  FadeLight(*light, targetIntensity, smoothness);
  // Writes skipped before fell due before this one.
  WriteSkippedGlasses();
  WriteLampGlass(lightSource, light->color() * light->intensity(), nullptr, false, gameObject().structureVersion());
}

void MVT_CarController::WriteLampGlass(const Lights& lamp, const platform::Color& value, GlassWrite* kept,
                                       bool trusted, std::uint64_t carVersion) {
  // Either a missing renderer or an empty property name means there is no glass to write.
  platform::Renderer* glass = lamp.meshRenderer.get();
  if (lamp.shaderKeyword.empty()) glass = nullptr;
  // A glass outside this car may be another traffic car's, with writes of
  // its lamps still due: those fell due before this one.
  const bool inCar = glass != nullptr && (trusted || glass->transform().IsChildOf(transform()));
  if (glass != nullptr && !inCar)
    if (MVT_CarController* owner = glass->GetComponentInParent<MVT_CarController>(); owner != nullptr && owner != this)
      owner->WriteSkippedGlasses();
  platform::Material* copy = MvtGlassCopy(glass, lamp.materialIndex);
  if (copy == nullptr) {
    // With no copy to write, a skip would have nothing to catch up; clearing the mark sends the
    // lamp through this method again next frame.
    if (kept != nullptr) kept->skippable = false;
    return;
  }
  // Lamps of a car mostly share one colour property: its id is kept for the
  // name last looked up, rather than looked up by name for every lamp.
  PropertyName& property = *glassProperty_;
  if (property.id < 0 || property.name != lamp.shaderKeyword) {
    property.name = lamp.shaderKeyword;
    property.id = platform::Shader::PropertyToID(property.name);
  }
  MvtGlow(*copy, property.id, value);
  // A trusted record already describes this very copy, so only the colour was new.
  if (kept == nullptr || trusted) return;
  // Only a mesh renderer below the car lies in the shape the car asks about.
  const platform::RendererKind kind = glass->kind();
  kept->skippable = (kind == platform::RendererKind::Mesh || kind == platform::RendererKind::SkinnedMesh) && inCar;
  kept->glass = platform::Ref<platform::Renderer>(glass);
  kept->copy = platform::Ref<platform::Material>(copy);
  // The raw pointers spare Lamps the look-ups while carVersion holds. The Refs beside them are for
  // the identity test and for the catch-up, where the copy may be gone.
  kept->renderer = glass;
  kept->copyObject = copy;
  kept->slot = lamp.materialIndex;
  kept->property = property.id;
  kept->version = carVersion;
}

// Sends the due writes out by rising number, finding the lowest left on each round. The order
// matters where two lamps share a glass, since the last write decides what it shows. A glass is
// marked done before it is written, and the counter ends at 0 even if fewer were found than
// counted.
void MVT_CarController::WriteSkippedGlasses() {
  GlassWrites& glasses = *glassWrites_;
  while (glasses.skipped > 0) {
    GlassWrite* next = nullptr;
    for (LampParts& parts : *lampParts_)
      if (GlassWrite& glass = parts.glass; glass.due != 0 && (next == nullptr || glass.due < next->due)) next = &glass;
    if (next == nullptr) break;
    next->due = 0;
    --glasses.skipped;
    // The copy the skipped write was for: one the renderer has dropped since
    // is drawn no more, so the write changes nothing shown, as it would not have.
    if (platform::Material* copy = next->copy.get()) MvtGlow(*copy, next->property, next->value);
  }
  glasses.skipped = 0;
}

// Leaves the flare as it is when there is no main camera to measure from.
void MVT_CarController::LensFlare(const platform::Light& lightSource, platform::LensFlareComponent& flare,
                                  float flareIntensity) {
  if (const platform::Camera* camera = platform::Camera::main())
    SetFlare(lightSource, flare, flareIntensity, camera->transform().position());
}

void MVT_CarController::SetFlare(const platform::Light& lightSource, platform::LensFlareComponent& flare,
                                 float flareIntensity, const platform::Vector3& eye) {
  const platform::Vector3 toCamera = eye - lightSource.transform().position();
  const platform::Vector3 axis = lightSource.transform().forward();
  // A camera within a hair of the light would make the strength unbounded.
  const float d = std::max(toCamera.magnitude(), 0.01f);
  // A zero-length vector has no direction, so the angle is taken as 0, which leaves flareIntensity
  // unscaled below.
  const float a = toCamera.sqrMagnitude() < 1e-10f || axis.sqrMagnitude() < 1e-10f
                      ? 0.0f
                      : platform::Vector3::Angle(axis, toCamera);
  float value = flareIntensity;
  // Fades with distance and with the angle off the light's axis. For flareIntensity 1 at 10 m and
  // 50 degrees: 1 * (500 - 150) / 500 * 0.5 = 0.35, and at 20 m 0.175. The angle factor turns
  // negative from about 167 degrees.
  if (!platform::Mathf::Approximately(a, 0.0f)) value = (10.0f / d) * flareIntensity * ((500.0f - 3.0f * a) / 500.0f) * 0.5f;
  // The angle is already accounted for above; the component's own shape falloff would apply it a
  // second time.
  flare.attenuationByLightShape = false;
  // Far off the axis the falloff turns negative; a flare is never darker than none.
  flare.intensity = std::max(0.0f, value * lightSource.intensity());
}

void MVT_CarController::Optimization() {
  // Without optimization everything runs at every distance. With it, wheel models, lamps and sound
  // switch together at distanceForLOD.
  if (!optimization) {
    wheelAligning = lighting = sounding = true;
    return;
  }
  const platform::Camera* camera = platform::Camera::main();
  // With no camera there is no distance to judge, so the switches stay as they were.
  if (camera == nullptr) return;
  const bool near =
      platform::Vector3::Distance(transform().position(), camera->transform().position()) <= distanceForLOD;
  // The wheel models and flares stop following here; a car whose looks were
  // skipped gets them as this frame's work left them.
  if (!near && (wheelAligning || lighting)) CatchUpSkippedLooks();
  wheelAligning = lighting = sounding = near;
}

// Out of range the sources are stopped rather than muted, and the Play() call below starts the
// engine loops again once the car is near. In range, engine speed sets the pitch and throttle the
// mix of the two loops.
void MVT_CarController::Sounds() {
  if (!sounding) {
    for (platform::AudioSource* source : {engineSoundOnSource.get(), engineSoundOffSource.get(), hornSource.get()})
      if (source != nullptr && source->isPlaying()) source->Stop();
    return;
  }
  const float throttle = platform::Mathf::Clamp01(throttleInput);
  const float rpm = maxEngineRPM != 0.0f ? platform::Mathf::Clamp01(currentEngineRPM / maxEngineRPM) : 0.0f;
  const float pitch = minAudioPitch + (maxAudioPitch - minAudioPitch) * rpm;
  // The two loops cross-fade and their volumes always add up to minimum plus maximum. With 0.2 and
  // 0.8, a throttle of 0.25 gives 0.35 for the on-load loop and 0.65 for the other.
  const float onVolume = minAudioVolume + (maxAudioVolume - minAudioVolume) * throttle;
  const float offVolume = maxAudioVolume + (minAudioVolume - maxAudioVolume) * throttle;
  const SoundParts& sources = Sources();
  const std::pair<platform::AudioSource*, float> layers[2] = {{sources.on, onVolume}, {sources.off, offVolume}};
  for (const auto& [source, volume] : layers) {
    if (source == nullptr) continue;
    // Plain fields: a value already there is left unwritten.
    MvtStore(source->volume, engineRunning ? volume : 0.0f);
    MvtStore(source->pitch, engineRunning ? pitch : 0.0f);
    if (source->isActiveAndEnabled() && !source->isPlaying()) source->Play();
  }
  Horn();
}

// Kept like Parts(): valid while the structure version and the three ids stand. A missing source
// is kept as nullptr, so users test each pointer.
const MVT_CarController::SoundParts& MVT_CarController::Sources() {
  SoundParts& p = *soundParts_;
  if (p.version == gameObject().structureVersion() && p.onId == engineSoundOnSource.id() &&
      p.offId == engineSoundOffSource.id() && p.hornId == hornSource.id())
    return p;
  p.version = gameObject().structureVersion();
  p.onId = engineSoundOnSource.id();
  p.offId = engineSoundOffSource.id();
  p.hornId = hornSource.id();
  platform::AudioSource* on = engineSoundOnSource.get();
  platform::AudioSource* off = engineSoundOffSource.get();
  platform::AudioSource* honk = hornSource.get();
  p.on = on;
  p.off = off;
  p.horn = honk;
  // Only what the car's tree holds is kept: its version covers their lifetimes.
  auto inTree = [this](const platform::AudioSource* s) { return s == nullptr || s->transform().IsChildOf(transform()); };
  // The all-ones version stands for no match. One source outside the tree is enough to have all
  // three looked up again each time, since this car's version cannot tell when that one is freed.
  if (!inTree(on) || !inTree(off) || !inTree(honk)) p.version = ~std::uint64_t{0};  // looked up again next time
  return p;
}

// Draws one random colour and gives it to every listed part, so the body stays of one colour. It
// goes into the renderer's own copies; an entry with a missing renderer, a slot out of range or an
// empty slot is passed over.
void MVT_CarController::PaintBody() {
  // Glass writes skipped before fell due before the paint.
  WriteSkippedGlasses();
  const float hue = platform::Random::value();
  const float saturation = platform::Random::value();
  const float value = platform::Random::value();
  platform::Color colour = platform::Color::HSVToRGB(hue, saturation, value);
  colour.a = 1.0f;
  for (const Paint& paint : paints) {
    platform::Renderer* renderer = paint.meshRenderer.get();
    if (renderer == nullptr || renderer->sharedMaterials.empty()) continue;
    const std::vector<platform::Material*>& own = renderer->materials();
    const auto slot = static_cast<std::size_t>(paint.materialIndex);
    if (paint.materialIndex < 0 || slot >= own.size() || own[slot] == nullptr) continue;
    own[slot]->SetColor(paint.colorString, colour);
  }
}

// Fills in defaults after an edit. Zero and empty count as not set, so an intensity, flare
// intensity or smoothness of exactly 0 cannot be kept, and a paint set to "_Color" moves to
// "_BaseColor".
void MVT_CarController::OnLooksAuthoringEdit() {
  for (Paint& paint : paints)
    if (paint.colorString.empty() || paint.colorString == "_Color") paint.colorString = "_BaseColor";
  for (Lights& lamp : lights) {
    if (lamp.intensity == 0.0f) lamp.intensity = 1.0f;
    if (lamp.flareIntensity == 0.0f) lamp.flareIntensity = 0.85f;
    if (lamp.smoothness == 0.0f) lamp.smoothness = 20.0f;
    if (lamp.shaderKeyword.empty()) lamp.shaderKeyword = "_EmissionColor";
  }
}

// Sounds after more than 10 s without a break behind a car below 10 km/h that has no reason to
// stand. Losing that car, or its gaining speed or a reason, starts the count again.
void MVT_CarController::Horn() {
  const MVT_CarController* followed = raycastedVehicle.get();
  if (followed != nullptr && !followed->stoppedForReason && followed->currentSpeed < 10.0f)
    waitForHorn += platform::Time::deltaTime();
  else
    waitForHorn = 0.0f;
  if (!(waitForHorn > 10.0f)) return;
  platform::AudioSource* source = Sources().horn;
  // While the horn still plays, or when there is none, the count is not reset, so each following
  // frame tries again.
  if (source != nullptr && !source->isPlaying()) {
    waitForHorn = 0.0f;
    source->Play();
  }
}

// Measures how long the car has stood for no known reason and then starts Reverse(). At 2 km/h or
// less the time grows; with stoppedForReason set it is held, not cleared. Moving, a stop at a
// waypoint or canTakeover being off clears it.
void MVT_CarController::Takeover() {
  if (crashed) return;
  if (!canTakeover || stopNow) {
    stoppedTime = 0.0f;
    return;
  }
  if (currentSpeed <= 2.0f) {
    if (!stoppedForReason) stoppedTime += platform::Time::deltaTime();
  } else {
    stoppedTime = 0.0f;
  }
  if (stoppedTime >= timeNeededToTakeover && !passingObstacle) StartCoroutine(Reverse());
}

// Backs off for one second at full throttle and full right lock. The inputs hold because
// ignoreInputs keeps Inputs from replacing them, and direction -1 turns the torque around in
// ApplyWheels. Afterwards overtakingTimer hands over to the side probes for the next second.
platform::Coroutine MVT_CarController::Reverse() {
  direction = -1;
  passingObstacle = true;
  ignoreInputs = true;
  throttleInput = 1.0f;
  brakeInput = 0.0f;
  steerInput = 1.0f;
  co_await platform::WaitForSeconds(1.0f);
  ignoreInputs = false;
  overtakingTimer = 1.0f;
  direction = 1;
}

void MVT_CarController::Others() {
  const float dt = platform::Time::deltaTime();
  if (m_disableAfterCrash > 0.0f) {
    m_disableAfterCrash -= dt;
    // At or below zero: a countdown landing exactly on 0 still ends.
    if (m_disableAfterCrash <= 0.0f) {
      m_disableAfterCrash = 0.0f;
      // Inactive from here on, so the upside-down check is left out for this frame.
      gameObject().SetActive(false);
      return;
    }
  }
  // This compares the car's up with straight down: above -0.1 the up vector has less than 0.1 of
  // height, a tilt of about 84 degrees or more. Lying on its side counts as well as lying on the
  // roof. The time adds up to 3 s.
  if (checkUpsideDown && platform::Vector3::Dot(transform().up(), platform::Vector3::down()) > -0.1f) {
    m_checkUpsideDown += dt;
    if (m_checkUpsideDown >= 3.0f) {
      m_checkUpsideDown = 0.0f;
      // The frame's looks were worked out for the pose before the reset.
      CatchUpSkippedLooks();
      // Read before the rotation is cleared, then set again, so the car stands up still facing the
      // way it pointed.
      const platform::Vector3 forward = transform().forward();
      transform().SetRotation(platform::Quaternion::identity());
      transform().SetForward(forward);
    }
  }
}

// ---- Per physics step: decisions -------------------------------------------

float MVT_CarController::ProbeShare() const {
  // The distance to the obstacle as a share of the probe length, 1 at the far end and 0 at the
  // bumper. A hit at 6 m of 20 gives 0.3, so Brake asks for 0.7 and Throttle gives up the same
  // amount.
  return raycastDistance != 0.0f ? platform::Mathf::Clamp01(raycastHitDistance / raycastDistance) : 0.0f;
}

void MVT_CarController::Throttle() {
  // Brake runs after this method, so the demand read here is that of the previous step, clamped by
  // an Update in between.
  const float lastBrake = brakeInputRaw;
  throttleInputRaw = 0.0f;
  if (!currentWaypoint) return;
  const float r = desiredSpeed != 0.0f ? platform::Mathf::Clamp01(currentSpeed / desiredSpeed) : 0.0f;
  // Eases off as the speed nears its target and as the wheels turn. At 30 of 50 km/h the throttle
  // is 0.4 with straight wheels and 0.3 at half steering.
  float t = 1.0f - r - std::fabs(steerInput) / 5.0f;
  // A floor of 0.1 below 15 km/h, so a slow car in a tight turn does not run out of drive.
  if (t < 0.1f && currentSpeed < 15.0f) t = 0.1f;
  throttleInputRaw = currentSpeed <= desiredSpeed ? t : 0.0f;
  if (lastBrake > 0.05f || gearShiftingNow) throttleInputRaw = 0.0f;
  // A distance of 0 stands for nothing ahead. The result may fall below 0; ClampInputs brings it
  // back to 0.
  if (raycastHitDistance != 0.0f) throttleInputRaw -= 1.0f - ProbeShare();
}

// Without a waypoint the car brakes fully, which is how it halts at the end of the graph.
// Otherwise it brakes above the desired speed and adds up to 0.2 for steering.
void MVT_CarController::Brake() {
  if (!currentWaypoint) {
    brakeInputRaw = 1.0f;
    return;
  }
  float b = currentSpeed > desiredSpeed ? 1.0f : 0.0f;
  b += std::fabs(steerInput) / 5.0f;
  // Below 15 km/h neither the speed nor the steering brakes the car, matching the throttle floor,
  // so it can creep round a tight bend.
  if (b != 0.0f && currentSpeed < 15.0f) b = 0.0f;
  brakeInputRaw = b;
  // Replaces the demand instead of adding to it, and comes after the low-speed rule, so an
  // obstacle still stops a creeping car.
  if (raycastHitDistance != 0.0f) brakeInputRaw = 1.0f - ProbeShare();
}

void MVT_CarController::Steering() {
  const StepParts& parts = *parts_;
  const platform::Transform* nav = parts.navigator != nullptr ? parts.navigator : navigator_.get();
  // The dot product exceeds this limit within about 0.16 degrees of straight ahead, which counts
  // as no steering.
  if (nav == nullptr || platform::Quaternion::Dot(nav->localRotation(), platform::Quaternion::identity()) > 0.999999f) {
    steerInputRaw = 0.0f;
    return;
  }
  // The two headings are subtracted and wrapped to the short way round: with the navigator at -170
  // and the car at 170, -340 becomes 20, which gives 20 / 35 = 0.57. From 35 degrees on, the clamp
  // in ClampInputs holds full lock.
  float a = MvtCarHeading(nav->forward()) - MvtCarHeading(transform().forward());
  while (a > 180.0f) a -= 360.0f;
  while (a <= -180.0f) a += 360.0f;
  steerInputRaw = std::fabs(a) > 1e-5f ? a / 35.0f : 0.0f;
}

// ---- Per physics step: drivetrain ------------------------------------------

void MVT_CarController::Engine() {
  // Averages the driven wheels, moves the engine speed under fuel, clutch and drag, and from it
  // derives the road speeds Gearbox and ApplyWheels compare. It uses the clutch and gear of the
  // previous step, as both are updated after it.
  const float dt = platform::Time::fixedDeltaTime();
  const float idleTop = minEngineRPM + minEngineRPM / 5.0f;
  // Feeds the engine below idle, more the slower it turns. With minEngineRPM 800 the limit is 960,
  // and at 720 the idle input is 0.25.
  idleInput = currentEngineRPM <= idleTop
                  ? platform::Mathf::Clamp01(1.0f - platform::Mathf::Clamp01(currentEngineRPM / idleTop))
                  : 0.0f;
  // Fuel is cut at maxEngineRPM, which acts as the rev limiter.
  fuelInput = currentEngineRPM >= maxEngineRPM ? 0.0f : platform::Mathf::Clamp01(throttleInput + idleInput);
  if (!engineRunning) fuelInput = idleInput = 0.0f;

  int driven = 0;
  float rpmSum = 0.0f;
  float radiusSum = 0.0f;
  const StepParts& parts = *parts_;
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    const Wheel& wheel = wheels[i];
    const platform::WheelCollider* collider = StepWheel(parts, i);
    if (collider == nullptr || !collider->enabled() || !wheel.isTraction) continue;
    ++driven;
    rpmSum += std::fabs(collider->rpm());
    radiusSum += collider->radius();
  }
  // At least 1, so a car with no driven wheels does not divide by zero.
  const float k = static_cast<float>(std::clamp(driven, 1, 40));
  const float w = rpmSum > 0.1f ? rpmSum / k : rpmSum;
  const float r = radiusSum >= 0.1f ? radiusSum / k : radiusSum;

  // The inner max covers an empty gear list, where the gear is 0 and the ratio below falls back to
  // 1.
  const int g = std::clamp(currentGear, 0, std::max(0, static_cast<int>(gearRatios.size()) - 1));
  const float ratio = gearRatios.empty() ? 1.0f : gearRatios[static_cast<std::size_t>(g)];
  // The engine speed the wheels ask for. 300 rpm with a differential of 4 and a gear ratio of 2
  // gives 2400 at clutch 0, fully engaged; at clutch 1 the link is cut and it is 0.
  tractionWheelRPM2EngineRPM = w * differentialRatio * ratio * (1.0f - clutchInput);
  // Fuel lifts the engine as far as the clutch is released, the wheels draw it towards their speed
  // as far as it is engaged, and drag takes 15% of maxEngineRPM a second. At clutch 0, 2000 rpm,
  // wheels at 2400, maximum 6000 and a 0.02 s step: +40, then -18, gives 2022.
  float wanted = wantedEngineRPMRaw + dt * clutchInput * fuelInput * maxEngineRPM;
  wanted += dt * (1.0f - clutchInput) * (tractionWheelRPM2EngineRPM - wanted) * 5.0f;
  wanted += maxEngineRPM * -0.15f * dt;
  wantedEngineRPMRaw = std::clamp(wanted, 0.0f, maxEngineRPM);
  currentEngineRPM = platform::Mathf::SmoothDamp(currentEngineRPM, wantedEngineRPMRaw, engineVelocity_, 0.15f,
                                                 platform::Mathf::Infinity, dt);
  constexpr float kCircumferenceToKmh = std::numbers::pi_v<float> * 2.0f * 60.0f / 1000.0f;
  // Wheel speed in km/h: 500 rpm on a 0.35 m wheel is about 66.
  wheelRPM2Speed = w * r * kCircumferenceToKmh;
  // The road speed that would match the engine in this gear. The gear ratio and differentialRatio
  // are divisors and must not be 0.
  targetWheelSpeedForCurrentGear = r * kCircumferenceToKmh * (currentEngineRPM / ratio / differentialRatio);
}

// 1 means released and 0 engaged. A low engine speed outranks the rest, so the wheels do not drag
// a slow engine down; from 20 km/h on the clutch is fully engaged. In between it closes with
// throttle and speed.
void MVT_CarController::Clutch() {
  const float dt = platform::Time::fixedDeltaTime();
  if (currentEngineRPM <= engageClutchRPM) {
    clutchInputRaw = 1.0f;
  } else if (std::fabs(currentSpeed) >= 20.0f) {
    clutchInputRaw = 0.0f;
  } else {
    const float s = std::min(1.0f, std::fabs(currentSpeed) / 20.0f);
    const float t = std::min(1.0f, std::fabs(throttleInput * static_cast<float>(direction)));
    // With no throttle the target stays 1. At 10 km/h it is 0.25 for full throttle and 0.625 for
    // half.
    const float target = 1.0f + t * ((0.5f - 0.5f * s) - 1.0f);
    clutchInputRaw += (target - clutchInputRaw) * platform::Mathf::Clamp01(dt * 20.0f);
  }
  // Released for the whole shift, whatever the speed, which also takes the torque off the wheels
  // through the factor (1 - clutchInput).
  if (gearShiftingNow) clutchInputRaw = 1.0f;
  // Kept in its range: a smoothing state left from a fast change may carry it
  // a hair past the ends, which would turn the clutch's share of the torque around.
  clutchInput = platform::Mathf::Clamp01(platform::Mathf::SmoothDamp(clutchInput, clutchInputRaw, clutchVelocity_,
                                                                     0.15f, platform::Mathf::Infinity, dt));
}

void MVT_CarController::Gearbox() {
  FindTargetSpeed(gearSpeeds_);
  const int n = static_cast<int>(gearSpeeds_.size());
  if (n == 0) return;
  const int g = std::clamp(currentGear, 0, n - 1);
  const float top = gearSpeeds_[static_cast<std::size_t>(g)];
  // An upshift needs engine, wheels and car all past the gear's speed, so wheels spinning on a
  // slow car do not cause one.
  const bool up = g < n && currentEngineRPM >= gearShiftUpRPM && wheelRPM2Speed >= top && currentSpeed >= top;
  const int eligible = FindEligibleGear();
  // A downshift goes straight to the gear that fits the speed, so it may skip several.
  const bool down = g >= 1 && currentEngineRPM <= gearShiftDownRPM && eligible != g;
  // With the flag off, the spacing between shifts is cancelled and only a shift under way holds
  // back the next.
  if (!dontGearShiftTimer) lastTimeShifted = 0.0f;
  if (gearShiftingNow || lastTimeShifted > 0.02f) return;
  if (down) ShiftToGear(eligible);
  if (up) ShiftUp();
}

// Only starts the shift: currentGear stays the old one until LandShift. Meanwhile gearShiftingNow
// takes away the throttle demand and releases the clutch.
void MVT_CarController::ShiftToGear(int gear) {
  // The shift runs for gearShiftingTime of game time and lands in Update; a
  // countdown rather than a started routine, so a shift allocates nothing.
  lastTimeShifted = 1.0f;
  gearShiftingNow = true;
  shiftTarget_ = gear;
  shiftTimeLeft_ = gearShiftingTime;
}

// Does nothing in the last gear, nor with an empty gear list.
void MVT_CarController::ShiftUp() {
  if (currentGear < static_cast<int>(gearRatios.size()) - 1) ShiftToGear(currentGear + 1);
}

void MVT_CarController::LandShift() {
  if (!gearShiftingNow) return;
  shiftTimeLeft_ -= platform::Time::deltaTime();
  if (shiftTimeLeft_ > 0.0f) return;
  // Clamped on landing, since the gear list may have changed during the shift; an empty list gives
  // gear 0.
  currentGear = std::clamp(shiftTarget_, 0, std::max(0, static_cast<int>(gearRatios.size()) - 1));
  gearShiftingNow = false;
}

// Multiplies the curve's torque by fuel, engaged clutch, throttle and both ratios: 300 at throttle
// 0.5, differential 4 and gear ratio 2 gives 1200, with the sign of direction. Each driven wheel
// receives this whole value. With no gears it is 0.
void MVT_CarController::ApplyWheels() {
  const float torque =
      fuelInput * (1.0f - clutchInput) * throttleInput * differentialRatio * engineTorqueCurve.Evaluate(currentEngineRPM) *
      (gearRatios.empty() ? 0.0f
                          : gearRatios[static_cast<std::size_t>(
                                std::clamp(currentGear, 0, static_cast<int>(gearRatios.size()) - 1))]) *
      static_cast<float>(direction);
  // Drive is cut once the wheels turn at twice the speed the engine would give them or more: at a
  // wheel speed of 40 km/h it needs a target above 20.
  const bool pulling = targetWheelSpeedForCurrentGear > wheelRPM2Speed * 0.5f;
  const StepParts& parts = *parts_;
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    const Wheel& wheel = wheels[i];
    platform::WheelCollider* collider = StepWheel(parts, i);
    if (collider == nullptr) continue;
    // All three values are written every step, zeros included, because the collider keeps what it
    // was last given.
    collider->SetMotorTorque(wheel.isTraction && pulling ? torque : 0.0f);
    collider->SetSteerAngle(wheel.isSteering ? steerInput * steerAngle : 0.0f);
    collider->SetBrakeTorque(wheel.isBraking ? brakeInput * brakeTorque : 0.0f);
  }
}

// Starts from an empty curve, so keys of earlier settings do not stay in it. An engineTorque of
// 300 gives 150 at minimum, 300 at maxEngineTorqueAtRPM and 200 at maximum engine speed.
void MVT_CarController::CreateEngineTorqueCurve() {
  engineTorqueCurve = platform::AnimationCurve();
  engineTorqueCurve.AddKey(minEngineRPM, engineTorque * 0.5f);
  engineTorqueCurve.AddKey(maxEngineTorqueAtRPM, engineTorque);
  engineTorqueCurve.AddKey(maxEngineRPM, engineTorque / 1.5f);
}

// ---- Per physics step: probes ----------------------------------------------

void MVT_CarController::Raycasts() {
  // The forward probe rests while the side probes lead. A distance of 0 tells Throttle and Brake
  // that nothing is ahead.
  if (!useRaycasts || useSideRaycasts || crashed) {
    raycastHitDistance = 0.0f;
    raycastedVehicle = platform::Ref<MVT_CarController>();
    return;
  }
  // Runs through -1, 0, 1 and round again: one ray per step, from the left, the middle and the
  // right of the bumper. Three steps make a sweep, whose hits gather in the pool.
  raycastOrder = raycastOrder + 1 < 2 ? raycastOrder + 1 : -1;
  const float dt = platform::Time::fixedDeltaTime();
  // The probe lengthens with speed. With a rate of 4 and an authored length of 10, 50 km/h aims
  // for 20 m; at a step of 0.02 s it closes a tenth of the gap each time and does not drop below
  // the authored length.
  const float aim = raycastDistanceRate * raycastDistanceOrg_ * currentSpeed / 100.0f;
  raycastDistance += (aim - raycastDistance) * platform::Mathf::Clamp01(dt * 5.0f);
  if (raycastDistance < raycastDistanceOrg_) raycastDistance = raycastDistanceOrg_;

  const platform::Transform& self = transform();
  const platform::Quaternion rotation = self.rotation();
  // The ray follows the front wheels, so it looks into the bend: half steering with a steerAngle
  // of 40 turns it by 18 degrees.
  const platform::Vector3 dir =
      platform::Quaternion::AngleAxis(steerInput * steerAngle * 0.9f, platform::Vector3::up()) * self.forward();
  const float side = static_cast<float>(raycastOrder);
  const platform::Vector3 origin =
      self.position() + rotation * platform::Vector3(side * bounds.right * 0.85f + raycastOrigin.x, raycastOrigin.y,
                                                     bounds.front + raycastOrigin.z);
  const int count = platform::Physics::RaycastNonAlloc(platform::Ray(origin, dir), rayHits_, raycastDistance,
                                                       raycastLayermask, platform::QueryTriggerInteraction::Collide);
  // Hits beyond kMaxPooledHits are dropped, as is a hit equal to a pooled one in collider,
  // distance and point.
  for (int i = 0; i < count && hitCount < kMaxPooledHits; ++i) {
    const platform::RaycastHit& h = rayHits_[static_cast<std::size_t>(i)];
    bool known = false;
    for (int j = 0; j < hitCount && !known; ++j) {
      const platform::RaycastHit& o = hit[static_cast<std::size_t>(j)];
      known = o.colliderId == h.colliderId && o.distance == h.distance && o.point == h.point;
    }
    if (!known) hit[static_cast<std::size_t>(hitCount++)] = h;
  }

  const platform::RaycastHit* best = nullptr;
  for (int j = 0; j < hitCount; ++j) {
    const platform::RaycastHit& h = hit[static_cast<std::size_t>(j)];
    // The probe length may have shrunk since a pooled hit was taken, so its distance is tested
    // again, and its collider may have gone in the meantime.
    if (h.distance >= raycastDistance || OwnHit(h) || h.collider() == nullptr) continue;
    if (best == nullptr || h.distance < best->distance) best = &h;
  }
  if (best == nullptr) {
    // The obstacle is let go only at the end of a sweep. One ray that misses proves nothing, as
    // the other two may still meet it.
    if (raycastOrder == 1) {
      raycastedVehicle = platform::Ref<MVT_CarController>();
      raycastHitDistance = 0.0f;
      stoppedForReason = false;
    }
  } else {
    const platform::GameObject& object = best->collider()->gameObject();
    // The followed car is kept until a sweep finds nothing, even if another comes nearer. An
    // obstacle that is no car leaves it empty.
    if (!raycastedVehicle)
      raycastedVehicle = platform::Ref<MVT_CarController>(object.GetComponentInParent<MVT_CarController>());
    // An object on the ignored layer causes no braking, though the car it belongs to may still be
    // followed.
    raycastHitDistance = object.layer() == MvtCarIgnoreRaycastLayer() ? 0.0f : best->distance;
    stoppedForReason = object.layer() == MvtCarTrafficLightLayer();
  }
  // A car ahead that moves, waits at a waypoint or has a reason itself is a reason to stand. What
  // remains is a car standing for nothing, which is the case Takeover measures.
  if (const MVT_CarController* followed = raycastedVehicle.get()) {
    if (followed->stoppedForReason || followed->currentSpeed >= 2.0f || followed->waitingAtWaypoint > 0.0f)
      stoppedForReason = true;
  }
  if (raycastOrder == 1) hitCount = 0;
}

void MVT_CarController::SideRaycasts() {
  // Runs only while Navigation has useSideRaycasts set, that is while overtakingTimer runs.
  if (!useSideRaycasts || crashed) return;
  const platform::Transform& self = transform();
  const platform::Quaternion rotation = self.rotation();
  const int ignoreLayer = MvtCarIgnoreRaycastLayer();
  // Shared by both probes: the left one counts only if it finds something nearer than the right
  // one did.
  float nearest = 10.0f;
  // The right probe skips the ignored layer; the left one does not.
  auto probe = [&](float yaw, float x, bool skipIgnored) {
    const platform::Vector3 dir = platform::Quaternion::AngleAxis(yaw, platform::Vector3::up()) * self.forward();
    // The rays start at the car's rear corners and lean 5 degrees outwards, so they sweep along
    // its sides.
    const platform::Vector3 origin = self.position() + rotation * platform::Vector3(x, 0.0f, bounds.rear);
    const int count = platform::Physics::RaycastNonAlloc(platform::Ray(origin, dir), rayHits_, 10.0f,
                                                         raycastLayermask, platform::QueryTriggerInteraction::Collide);
    bool found = false;
    for (int i = 0; i < count; ++i) {
      const platform::RaycastHit& h = rayHits_[static_cast<std::size_t>(i)];
      if (OwnHit(h) || h.collider() == nullptr) continue;
      if (skipIgnored && h.collider()->gameObject().layer() == ignoreLayer) continue;
      if (h.distance < nearest) {
        nearest = h.distance;
        found = true;
      }
    }
    return found;
  };
  // An obstacle on the right steers left, and the nearer it is the stronger: 4 m asks for -1.6.
  // The request lies between -1 and -2, so after ClampInputs it is full lock.
  if (probe(5.0f, bounds.right, true)) {
    overtakingTimer = 1.0f;
    steerInputRaw = -(2.0f - platform::Mathf::Clamp01(nearest / 10.0f));
  }
  // Run second, so a nearer obstacle on the left replaces the steer to the left with one to the
  // right.
  if (probe(-5.0f, bounds.left, false)) {
    overtakingTimer = 1.0f;
    steerInputRaw = 2.0f - platform::Mathf::Clamp01(nearest / 10.0f);
  }
}

// ---- Authoring -------------------------------------------------------------

void MVT_CarController::CalculateBounds() {
  // Measured with the car unturned, since a box along the world axes grows with rotation: 4 m by 2
  // m at 45 degrees would measure about 4.2 m each way. The half sizes are taken as equal on both
  // sides of the origin. The rotation is restored at the end.
  platform::Transform& self = transform();
  const platform::Quaternion rotation = self.rotation();
  self.SetRotation(platform::Quaternion::identity());
  const platform::Vector3 half = MVT_GetBounds::GetBounds(gameObject()).extents();
  bounds.front = half.z;
  bounds.rear = -half.z;
  bounds.right = half.x;
  bounds.left = -half.x;
  bounds.up = half.y;
  bounds.down = -half.y;
  self.SetRotation(rotation);
}

void MVT_CarController::SetUpForAuthoring() {
  platform::Transform& self = transform();
  // Runs backwards because DestroyImmediate takes a child out at once and the later ones move down
  // by one index.
  for (int i = self.childCount() - 1; i >= 0; --i)
    if (platform::Transform* c = self.GetChild(i); c->name() == "COM") platform::DestroyImmediate(&c->gameObject());
  platform::GameObject* com = platform::GameObject::Create("COM", &self);
  com->transform().SetLocalPositionAndRotation(platform::Vector3(), platform::Quaternion::identity());
  COM = platform::Ref<platform::Transform>(&com->transform());
  // An existing body is kept and given the settings below; a new one is stored in rigid_, so
  // Rigid() finds it.
  platform::Rigidbody* body = Rigid();
  if (body == nullptr) {
    body = gameObject().AddComponent<platform::Rigidbody>();
    rigid_ = platform::Ref<platform::Rigidbody>(body);
  }
  body->SetMass(1350.0f);
  body->SetDrag(0.01f);
  body->SetAngularDrag(0.35f);
  body->SetInterpolation(platform::RigidbodyInterpolation::Interpolate);
  body->SetCollisionDetectionMode(platform::CollisionDetectionMode::Discrete);
  CalculateBounds();
  CreateEngineTorqueCurve();
}

void MVT_CarController::OnAuthoringEdit() {
  if (autoGenerateEngineRPMCurve) CreateEngineTorqueCurve();
  platform::Transform* com = COM.get();
  // Works only while COM sits on the car's origin, to within 0.01 mm, so one moved by hand is left
  // alone.
  if (com == nullptr || com->localPosition().sqrMagnitude() >= 1e-10f) return;
  const Wheel* frontMost = nullptr;
  const Wheel* rearMost = nullptr;
  auto local = [this](const Wheel& wheel) {
    // Positions are compared in the car's own space, where z runs from rear to front however the
    // car stands in the scene.
    return transform().InverseTransformPoint(wheel.wheelCollider->transform().position());
  };
  for (const Wheel& wheel : wheels) {
    if (!wheel.wheelCollider) continue;
    if (frontMost == nullptr || local(wheel).z > local(*frontMost).z) frontMost = &wheel;
    if (rearMost == nullptr || local(wheel).z < local(*rearMost).z) rearMost = &wheel;
  }
  // No wheel has a collider yet, so there is nothing to centre on. With a single one, front and
  // rear are the same wheel.
  if (frontMost == nullptr) return;
  // Halfway between the foremost and rearmost wheels, on the car's centre line: front at z 1.4 and
  // rear at -1.2 give 0.1. The height is the mean of the two.
  platform::Vector3 middle = (local(*frontMost) + local(*rearMost)) * 0.5f;
  middle.x = 0.0f;
  com->SetPosition(transform().TransformPoint(middle));
}

}  // namespace QuorvaneGames
