/*
 * Saves the live state of the vehicles, loose bodies and detachable parts in the scene, holds them
 * still for a replay, and puts them back afterwards. The calls run in the order Capture, Freeze,
 * Restore, and the records filled by Capture are what the two later calls work from. Participants,
 * the cars holding a slot in the capture, stay movable but are locked and isolated, while other
 * dynamic bodies are made kinematic. Restore ends by emptying the records, but leaves gear and RPM
 * overrides in force, and TickPendingRelease lets go of them a step later.
 */
#include "vexa/replay/VEXA_ReplayWorldState.h"

#include <algorithm>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/modules/VEXA_FuelTank.h"
#include "vexa/core/modules/VEXA_Nos.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/effects/VEXA_Lod.h"
#include "vexa/effects/VEXA_Particles.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "vexa/wheels/VEXA_WheelSolver.h"

namespace QuorvaneGames {

namespace {

// The body's pose, velocities, kinematic flag and interpolation into a
// record (the vehicle, free-body and part records share these fields).
template <class Record>
void CaptureBody(Record& r, const platform::Rigidbody& body) {
  r.position = body.position();
  r.rotation = body.rotation();
  r.velocity = body.velocity();
  r.angularVelocity = body.angularVelocity();
  r.kinematic = body.isKinematic();
  r.interpolation = body.interpolation();
}

// Puts the recorded pose back, and the velocities when the body is dynamic.
template <class Record>
void PutBodyBack(platform::Rigidbody& body, const Record& r) {
  body.SetPosition(r.position);
  body.SetRotation(r.rotation);
  // Velocities are skipped on a kinematic body, so a caller must put the recorded kinematic flag
  // back before calling this, as RestoreImpl does.
  if (!body.isKinematic()) {
    body.SetVelocity(r.velocity);
    body.SetAngularVelocity(r.angularVelocity);
  }
}

// The local pose of every object below `t`, parents before children; an
// object carrying a body is left out: its body record puts it back.
void CaptureLocalPoses(platform::Transform& t, std::vector<VEXA_ReplayWorldState::LocalPose>& out) {
  for (int i = 0; i < t.childCount(); ++i) {
    platform::Transform* child = t.GetChild(i);
    if (child == nullptr) continue;
    // Only the object with the body is left out; the recursion below still records its children,
    // relative to that object.
    if (child->gameObject().GetComponent<platform::Rigidbody>() == nullptr)
      out.push_back({platform::Ref<platform::Transform>(child), platform::Ref<platform::Transform>(&t),
                     child->localPosition(), child->localScale(), child->localRotation()});
    CaptureLocalPoses(*child, out);
  }
}

// Puts back the local poses of the objects still below the parent they had.
void RestoreLocalPoses(const std::vector<VEXA_ReplayWorldState::LocalPose>& poses) {
  for (const VEXA_ReplayWorldState::LocalPose& pose : poses) {
    platform::Transform* t = pose.transform.get();
    // An object that was destroyed, unparented or moved to another parent is passed over, because
    // a local pose means nothing under a different parent.
    if (t == nullptr || t->parent() == nullptr || t->parent() != pose.parent.get()) continue;
    t->SetLocalPositionAndRotation(pose.position, pose.rotation);
    t->SetLocalScale(pose.scale);
  }
}

// A null list holds nothing, which is how the plain Restore() ends up keeping no car and no body.
template <class T>
bool Contains(const std::vector<T*>* list, const T* item) {
  return list != nullptr && item != nullptr && std::find(list->begin(), list->end(), item) != list->end();
}

}  // namespace

VEXA_ReplayWorldState::VEXA_ReplayWorldState(VEXA_ReplayDirector* director)
    : director_(director), neutralInputs_(std::make_shared<VEXA_Inputs>()) {
  // These are starting capacities, not limits; the lists still grow when a scene holds more.
  vehicles_.reserve(16);
  bodies_.reserve(64);
  parts_.reserve(32);
  ignoredA_.reserve(256);
  ignoredB_.reserve(256);
  pendingRelease_.reserve(16);
  transientVehicles_.reserve(4);
}

VEXA_ReplayWorldState::~VEXA_ReplayWorldState() = default;

// Set the list before Capture, since AddVehicle consults it when deciding whether a car gets a
// damage snapshot. A null list leaves no transient cars.
void VEXA_ReplayWorldState::SetTransientVehicles(const std::vector<VEXA_CarController*>* list) {
  transientVehicles_.clear();
  if (list == nullptr) return;
  for (VEXA_CarController* car : *list) transientVehicles_.emplace_back(car);
}

bool VEXA_ReplayWorldState::IsTransient(const VEXA_CarController* car) const {
  for (const auto& t : transientVehicles_)
    if (t.get() == car) return true;
  return false;
}

// Keeps a car from being recorded twice when several of the sources read by Capture name it.
bool VEXA_ReplayWorldState::Recorded(const VEXA_CarController* car) const {
  for (const VehicleRecord& r : vehicles_)
    if (r.car.get() == car) return true;
  return false;
}

// ---- Capture ----

void VEXA_ReplayWorldState::AddVehicle(VEXA_CarController* car, VEXA_ReplayCapture* capture) {
  // A car without a body gets no record, so Freeze and Restore both leave it alone.
  if (car == nullptr || Recorded(car)) return;
  platform::Rigidbody* body = car->Rigid().get();
  if (body == nullptr) return;
  VehicleRecord& r = vehicles_.emplace_back();
  r.car = platform::Ref<VEXA_CarController>(car);
  r.rigid = platform::Ref<platform::Rigidbody>(body);
  CaptureBody(r, *body);
  r.canControl = car->canControl;
  r.externalControl = car->externalControl;
  // The gate is saved rather than assumed false, so a car that already suppressed contacts before
  // the replay still does so afterwards.
  r.contactGate = car->replaySuppressLiveContacts;
  r.gearbox = car->Gearbox();
  if (VEXA_Gearbox* g = r.gearbox.get()) {
    r.gear = g->currentGear;
    r.gearInput = g->gearInput;
    r.gearState = g->currentGearState.gearState;
    r.gearOverride = g->overrideGear;
    r.shifting = g->shiftingNow;
    // Kept for a car caught in the middle of a shift: Restore puts it straight into this gear
    // instead of resuming the shift.
    r.targetGear = g->TargetGear();
  }
  r.engine = car->Engine();
  if (VEXA_Engine* e = r.engine.get()) {
    r.rpm = e->engineRPM;
    r.engineRunning = e->engineRunning;
    r.rpmOverride = e->overrideEngineRPM;
  }
  r.ai = platform::Ref<VEXA_AI>(car->GetComponentInChildren<VEXA_AI>(true));
  if (VEXA_AI* ai = r.ai.get()) {
    r.aiEnabled = ai->enabled();
    r.aiStop = ai->stopNow;
    r.aiScriptReverse = ai->ScriptReverse();
    r.aiWaypointIndex = ai->currentWaypointIndex;
  }
  r.damage = car->Damage();
  if (VEXA_Damage* d = r.damage.get()) {
    r.damageFilter = d->damageFilter;
    r.repaired = d->repaired;
  }
  // With no capture, no car is a participant, and Freeze then holds all recorded cars kinematic.
  r.participant = capture != nullptr && capture->SlotOf(car) >= 0;
  // Only participants have damage rebuilt by the replay, so only they need a snapshot. A transient
  // car goes without one, and Restore then skips its repair and damage restore.
  if (r.participant && r.damage.get() != nullptr && !IsTransient(car))
    r.damageSnapshot = VEXA_DamageData::CaptureSnapshot(car);
  r.wheels = car->AllWheelColliders();
  const std::size_t n = r.wheels.size();
  // These arrays run parallel to r.wheels. A null wheel keeps the defaults: no skid, enabled, no
  // debris.
  r.drawSkid.assign(n, 0);
  r.wheelEnabled.assign(n, 1);
  r.wheelDebrisAtFreeze.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    VEXA_WheelCollider* w = r.wheels[i].get();
    if (w == nullptr) continue;
    r.drawSkid[i] = w->drawSkid ? 1 : 0;
    r.wheelEnabled[i] = w->IsLive() ? 1 : 0;
    // The returned number is used at restore as the count of debris entries to keep; entries
    // beyond it were added during the replay.
    r.wheelDebrisAtFreeze[i] = w->PruneDetachedDebris();
  }
  r.carLights = car->Lights();
  if (const VEXA_Lights* l = r.carLights.get()) {
    r.lowBeam = l->lowBeamHeadlights;
    r.highBeam = l->highBeamHeadlights;
    r.indicatorL = l->indicatorsLeft;
    r.indicatorR = l->indicatorsRight;
    r.indicatorAll = l->indicatorsAll;
  }
  r.fuelTank = platform::Ref<VEXA_FuelTank>(car->GetComponentInChildren<VEXA_FuelTank>(true));
  if (const VEXA_FuelTank* f = r.fuelTank.get()) {
    r.fuelCapacity = f->fuelTankCapacity;
    r.fuelFill = f->fuelTankFillAmount;
    r.fuelEmptyFired = f->_fuelEmptyFired;
  }
  r.nos = platform::Ref<VEXA_Nos>(car->GetComponentInChildren<VEXA_Nos>(true));
  if (const VEXA_Nos* s = r.nos.get()) {
    r.nosAmount = s->amount;
    r.nosTimer = s->timer;
    r.nosRegenerateTimer = s->regenerateTimer;
    r.nosInUse = s->nosInUse;
    r.nosEmptyFired = s->_nosEmptyFired;
  }
  r.lod = car->LOD();
  if (const VEXA_Lod* lod = r.lod.get()) r.lodForce = lod->forceToFirstLevel;
  r.inputs = car->Inputs();
  // Taken for all recorded cars, not just participants, and put back after the damage restore so
  // that it has the last word on the poses below the car.
  CaptureLocalPoses(car->transform(), r.localPoses);
}

// Vehicles are recorded first, then parts, then loose bodies. The order matters: parts are found
// through the participant records, and the body sweep uses both lists to pass over what is already
// covered.
void VEXA_ReplayWorldState::Capture(VEXA_ReplayCapture* capture) {
  vehicles_.clear();
  bodies_.clear();
  parts_.clear();
  // The director's cached manager, the current instance and the capture's slots may name the same
  // cars; AddVehicle drops the repeats.
  if (const VEXA_SceneManager* manager = director_ != nullptr ? director_->CachedSceneManager() : nullptr)
    for (const auto& ref : manager->allVehicles) AddVehicle(ref.get(), capture);
  if (VEXA_SceneManager* manager = VEXA_SceneManager::Instance())
    for (const auto& ref : manager->allVehicles) AddVehicle(ref.get(), capture);
  if (capture != nullptr)
    for (const auto& ref : capture->Slots()) AddVehicle(ref.get(), capture);

  std::vector<VEXA_DetachablePart*> below;
  for (const VehicleRecord& r : vehicles_) {
    VEXA_CarController* car = r.car.get();
    if (!r.participant || car == nullptr) continue;
    below.clear();
    // The damage component's list is read as well as the hierarchy, since a part that has broken
    // off may no longer be below the car.
    if (const VEXA_Damage* d = r.damage.get())
      for (const auto& p : d->parts) below.push_back(p.get());
    std::vector<VEXA_DetachablePart*> children;
    car->GetComponentsInChildren(children, true);
    below.insert(below.end(), children.begin(), children.end());
    for (VEXA_DetachablePart* part : below) {
      if (part == nullptr) continue;
      // An attached part usually turns up in both sources, and a second record would restore it
      // twice.
      bool known = false;
      for (const PartRecord& p : parts_) known = known || p.part.get() == part;
      if (known) continue;
      PartRecord& p = parts_.emplace_back();
      p.part = platform::Ref<VEXA_DetachablePart>(part);
      p.owner = r.car;
      platform::Rigidbody* body = part->Rigid();
      p.rigid = platform::Ref<platform::Rigidbody>(body);
      p.broken = part->Broken();
      if (body != nullptr) {
        CaptureBody(p, *body);
      } else {
        p.position = part->transform().position();
        p.rotation = part->transform().rotation();
      }
    }
  }

  for (platform::Rigidbody* body : platform::FindObjectsOfType<platform::Rigidbody>(false)) {
    // Kinematic bodies need no freezing, so they are not recorded; vehicle bodies and participant
    // parts already have records of their own.
    if (body == nullptr || body->isKinematic() || IsVehicleBody(body) || IsParticipantPart(body)) continue;
    // The walk goes up to the root, past cars that are not participants, and stops at the first
    // participant. A body below one belongs to the replayed car and must not be frozen.
    bool underParticipant = false;
    for (platform::Transform* t = body->transform().parent(); t != nullptr && !underParticipant; t = t->parent())
      if (const VEXA_CarController* car = t->gameObject().GetComponent<VEXA_CarController>())
        underParticipant = IsParticipant(car);
    if (underParticipant) continue;
    BodyRecord& b = bodies_.emplace_back();
    b.rigid = platform::Ref<platform::Rigidbody>(body);
    CaptureBody(b, *body);  // dynamic: kinematic bodies were passed over
    b.detectCollisions = body->detectCollisions();
  }
  captured_ = true;
}

// ---- Freeze and isolation ----

void VEXA_ReplayWorldState::Freeze(VEXA_ReplayCapture* capture) {
  for (VehicleRecord& r : vehicles_) {
    VEXA_CarController* car = r.car.get();
    if (car == nullptr) continue;
    // Set on participants and bystanders alike; RestoreImpl writes the saved gate back.
    car->replaySuppressLiveContacts = true;
    if (VEXA_Damage* d = r.damage.get()) d->damageFilter = 0;
    // Participants are not made kinematic here, because playback moves them and pins their
    // velocities. Instead, whatever else would drive them or draw for them is switched off.
    if (r.participant) {
      if (VEXA_AI* ai = r.ai.get(); ai != nullptr && ai->enabled()) ai->SetEnabled(false);
      for (const auto& w : r.wheels)
        if (VEXA_WheelCollider* wheel = w.get()) wheel->drawSkid = false;
      if (VEXA_Lod* lod = r.lod.get()) lod->forceToFirstLevel = true;
      if (VEXA_Input* input = r.inputs.get()) {
        input->BeginReplayLock();
        // Pairs the lock with exactly one EndReplayLock, so Restore never unlocks an input that
        // Freeze did not lock.
        r.locked = true;
      }
    } else if (platform::Rigidbody* body = r.rigid.get(); body != nullptr && !body->isKinematic()) {
      body->SetIsKinematic(true);
    }
  }
  for (BodyRecord& b : bodies_)
    if (platform::Rigidbody* body = b.rigid.get()) body->SetIsKinematic(true);
  // The pair lists start empty for this replay. They are the only record of which collisions were
  // turned off, so a second Freeze must not come before Restore: the earlier pairs would be
  // forgotten and stay ignored.
  ignoredA_.clear();
  ignoredB_.clear();
  RefreshIsolation(capture);
}

// Appends to the list without clearing it, so one group can be gathered from a car and then from
// its parts.
void VEXA_ReplayWorldState::GatherColliders(platform::Component& root, std::vector<platform::Collider*>& out) {
  std::vector<platform::Collider*> found;
  root.GetComponentsInChildren(found, true);
  for (platform::Collider* c : found) {
    if (c == nullptr || !c->enabled() || c->isTrigger() || !c->gameObject().activeInHierarchy()) continue;
    if (dynamic_cast<platform::WheelCollider*>(c) != nullptr) continue;
    // A part still attached is reached both through its car and on its own, and must be listed
    // once.
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  }
}

void VEXA_ReplayWorldState::IsolateGroups(const std::vector<platform::Collider*>& a,
                                          const std::vector<platform::Collider*>& b) {
  for (platform::Collider* x : a)
    for (platform::Collider* y : b) {
      // A pair that is already ignored is neither changed nor recorded. Restore therefore
      // re-enables only what was turned off here, and repeated calls add no duplicates.
      if (x == y || platform::Physics::GetIgnoreCollision(*x, *y)) continue;
      platform::Physics::IgnoreCollision(*x, *y, true);
      ignoredA_.emplace_back(x);
      ignoredB_.emplace_back(y);
    }
}

// Can be called again during a replay: colliders that have appeared since then are isolated, and
// pairs already handled are skipped. Does nothing before Capture or after Restore.
void VEXA_ReplayWorldState::RefreshIsolation(VEXA_ReplayCapture* capture) {
  if (!captured_) return;
  std::vector<std::vector<platform::Collider*>> groups;
  for (const VehicleRecord& r : vehicles_) {
    VEXA_CarController* car = r.car.get();
    if (!r.participant || car == nullptr) continue;
    std::vector<platform::Collider*>& group = groups.emplace_back();
    GatherColliders(*car, group);
    // Parts are matched by their recorded owner, so a panel lying away from the car still counts
    // as the car's own and keeps colliding with it.
    for (const PartRecord& p : parts_)
      if (p.owner.get() == car)
        if (VEXA_DetachablePart* part = p.part.get()) GatherColliders(*part, group);
  }
  std::vector<platform::Collider*> props;
  if (capture != nullptr)
    for (const auto& ref : capture->Props()) {
      platform::Rigidbody* body = ref.get();
      // A participant's part is already in its owner's group. Listed as a prop too, it would also
      // be isolated from its own car.
      if (body == nullptr || IsParticipantPart(body)) continue;
      GatherColliders(*body, props);
    }
  // Covers each pair of groups once: three cars give 0-1, 0-2 and 1-2. Props are isolated from the
  // cars but not from one another.
  for (std::size_t i = 0; i < groups.size(); ++i) {
    for (std::size_t j = i + 1; j < groups.size(); ++j) IsolateGroups(groups[i], groups[j]);
    IsolateGroups(groups[i], props);
  }
}

// Repeats what Freeze did, for wheels whose flag has been turned on since. Restore reads the
// recorded flags, so calling this often loses nothing.
void VEXA_ReplayWorldState::HoldSkidmarksOff() {
  for (VehicleRecord& r : vehicles_) {
    if (!r.participant) continue;
    for (const auto& w : r.wheels)
      if (VEXA_WheelCollider* wheel = w.get()) wheel->drawSkid = false;
  }
}

// Writes the flag only where it differs from the record; parts that had no body at capture are
// skipped.
void VEXA_ReplayWorldState::RestorePartKinematics() {
  for (const PartRecord& p : parts_)
    if (platform::Rigidbody* body = p.rigid.get(); body != nullptr && body->isKinematic() != p.kinematic)
      body->SetIsKinematic(p.kinematic);
}

// ---- Queries ----

bool VEXA_ReplayWorldState::IsVehicleBody(const platform::Rigidbody* body) const {
  if (body == nullptr) return false;
  for (const VehicleRecord& r : vehicles_)
    if (r.rigid.get() == body) return true;
  return false;
}

bool VEXA_ReplayWorldState::IsParticipantPart(const platform::Rigidbody* body) const {
  if (body == nullptr) return false;
  for (const PartRecord& p : parts_)
    if (p.rigid.get() == body) return true;
  return false;
}

bool VEXA_ReplayWorldState::IsParticipant(const VEXA_CarController* car) const {
  if (car == nullptr) return false;
  for (const VehicleRecord& r : vehicles_)
    if (r.car.get() == car) return r.participant;
  return false;
}

// The test mirrors Freeze: bystander cars that were dynamic at capture, plus the loose bodies. A
// car that was already kinematic was not frozen by the replay and is left out.
void VEXA_ReplayWorldState::CopyFrozenBodies(std::vector<platform::Rigidbody*>& list) const {
  list.clear();
  for (const VehicleRecord& r : vehicles_)
    if (!r.participant && !r.kinematic)
      if (platform::Rigidbody* body = r.rigid.get()) list.push_back(body);
  for (const BodyRecord& b : bodies_)
    if (platform::Rigidbody* body = b.rigid.get()) list.push_back(body);
}

void VEXA_ReplayWorldState::InstantRepair(VEXA_CarController* car) {
  if (car == nullptr) return;
  VEXA_Damage* damage = car->Damage().get();
  if (damage == nullptr) return;
  // Part of re-applying a recorded state: the wheels it puts back and pumps
  // up make no sound.
  VEXA_Particles::SuppressionScope quiet;
  // The request flag is raised only around this direct call, so the repair runs now and is not
  // left pending for a later update.
  damage->repairNow = true;
  damage->CheckRepairRaw();
  damage->repairNow = false;
  if (VEXA_DeformationSolver* solver = car->DeformationSolver().get()) solver->SnapToAuthored();
}

// ---- Restore ----

void VEXA_ReplayWorldState::Park(platform::Rigidbody* body, platform::RigidbodyInterpolation mode) {
  // Without a director the interpolation mode is applied to the body at once.
  if (director_ != nullptr)
    director_->ParkInterpolation(body, mode);
  else if (body != nullptr)
    body->SetInterpolation(mode);
}

void VEXA_ReplayWorldState::Restore() { RestoreImpl(nullptr, nullptr); }

void VEXA_ReplayWorldState::Restore(const std::vector<VEXA_CarController*>& keepCars,
                                    const std::vector<platform::Rigidbody*>& keepBodies) {
  RestoreImpl(&keepCars, &keepBodies);
}

void VEXA_ReplayWorldState::RestoreLiveVehicleState(VehicleRecord& r) {
  // Taking the shortest of the three arrays keeps the index valid in all of them.
  const std::size_t n = std::min({r.wheels.size(), r.wheelEnabled.size(), r.wheelDebrisAtFreeze.size()});
  for (std::size_t i = 0; i < n; ++i) {
    VEXA_WheelCollider* w = r.wheels[i].get();
    if (w == nullptr) continue;
    const std::size_t keep = static_cast<std::size_t>(std::max(0, r.wheelDebrisAtFreeze[i]));
    // Runs from the back so that erasing does not shift entries still to be visited. With 5 pieces
    // and 3 to keep, indices 4 and 3 go; with fewer pieces than the count, nothing is removed.
    for (std::size_t k = w->detachedDebris.size(); k-- > keep;) {
      if (platform::GameObject* debris = w->detachedDebris[k].get()) platform::Destroy(debris);
      w->detachedDebris.erase(w->detachedDebris.begin() + static_cast<std::ptrdiff_t>(k));
    }
    const bool liveNow = w->IsLive();
    // Acts only on a changed wheel: one that was live and is now off is repaired, one that was off
    // and is now live is switched off.
    if (r.wheelEnabled[i] != 0 && !liveNow)
      w->OnRepair();
    else if (r.wheelEnabled[i] == 0 && liveNow)
      w->SetIsLive(false);
  }
  if (VEXA_Lights* l = r.carLights.get()) {
    l->lowBeamHeadlights = r.lowBeam;
    l->highBeamHeadlights = r.highBeam;
    l->indicatorsLeft = r.indicatorL;
    l->indicatorsRight = r.indicatorR;
    l->indicatorsAll = r.indicatorAll;
  }
  if (VEXA_FuelTank* f = r.fuelTank.get()) {
    f->fuelTankCapacity = r.fuelCapacity;
    f->fuelTankFillAmount = r.fuelFill;
    f->_fuelEmptyFired = r.fuelEmptyFired;
  }
  if (VEXA_Nos* s = r.nos.get()) {
    s->amount = r.nosAmount;
    s->timer = r.nosTimer;
    s->regenerateTimer = r.nosRegenerateTimer;
    s->nosInUse = r.nosInUse;
    s->_nosEmptyFired = r.nosEmptyFired;
  }
  // Only a recorded true is written; otherwise the flag stays as the damage restore left it.
  if (r.repaired)
    if (VEXA_Damage* d = r.damage.get()) d->repaired = true;
}

// Kept cars and bodies hold their present pose and motion, and kept cars their present damage,
// gear and RPM, but the locks, filters and flags set for the replay are lifted from them too. A
// null list keeps nothing.
void VEXA_ReplayWorldState::RestoreImpl(const std::vector<VEXA_CarController*>* keepCars,
                                        const std::vector<platform::Rigidbody*>* keepBodies) {
  // The flag is cleared at the end, so a second Restore without a new Capture does nothing.
  if (!captured_) return;
  pendingRelease_.clear();
  for (VehicleRecord& r : vehicles_) {
    VEXA_CarController* car = r.car.get();
    if (car == nullptr) continue;
    const bool kept = Contains(keepCars, car);
    if (VEXA_Gearbox* g = r.gearbox.get()) {
      g->shiftingNow = false;
      if (kept) {
        // Overrides a kept car with the gear it is in now, so that it drives on from the moment
        // shown.
        g->OverrideGear(g->currentGear, g->gearInput, g->currentGearState.gearState);
      } else if (r.shifting) {
        if (r.targetGear < 0) {
          g->OverrideGear(0, 1.0f, GearState::InReverseGear);
        } else {
          // Clamps to the gears that exist: with 5 ratios the top index is 4, so a target of 6
          // becomes 4. With no ratios the range is just 0.
          const int top = std::max(0, static_cast<int>(g->gearRatios.size()) - 1);
          g->OverrideGear(std::clamp(r.targetGear, 0, top), 1.0f, GearState::InForwardGear);
        }
      } else {
        g->OverrideGear(r.gear, r.gearInput, r.gearState);
      }
    }
    if (VEXA_Engine* e = r.engine.get()) {
      e->replayCutFuel = false;
      if (kept) {
        e->OverrideRPM(e->engineRPM);
      } else {
        e->OverrideRPM(r.rpm);
        e->engineRunning = r.engineRunning;
      }
    }
    // The overrides set above stay in force for now. The entry remembers which ones were already
    // on before the replay, since those must survive the release.
    if (r.gearbox.get() != nullptr || r.engine.get() != nullptr)
      pendingRelease_.push_back({r.gearbox, r.engine, r.gearOverride, r.rpmOverride});
    if (r.locked) {
      if (VEXA_Input* input = r.inputs.get()) {
        // Neutral inputs replace the last replayed ones before the lock opens, so no recorded
        // throttle or steering carries over.
        input->SetReplayInputs(neutralInputs_);
        input->EndReplayLock();
      }
      r.locked = false;
    }
    car->replaySuppressLiveContacts = r.contactGate;
  }
  // The first TickPendingRelease only counts this down to 0; the second one releases the
  // overrides.
  releaseStepsRemaining_ = 1;

  for (std::size_t i = 0; i < ignoredA_.size(); ++i) {
    platform::Collider* a = ignoredA_[i].get();
    platform::Collider* b = ignoredB_[i].get();
    if (a != nullptr && b != nullptr) platform::Physics::IgnoreCollision(*a, *b, false);
  }
  ignoredA_.clear();
  ignoredB_.clear();

  for (VehicleRecord& r : vehicles_) {
    VEXA_CarController* car = r.car.get();
    if (car == nullptr || !r.damageSnapshot || Contains(keepCars, car)) continue;
    // The car is first brought back to its undamaged state, so damage from the replay does not
    // remain underneath the restored snapshot.
    InstantRepair(car);
    VEXA_DamageData::RestoreSnapshot(car, r.damageSnapshot.get(), true);
  }
  // Comes after the damage restore, because the repair can put wheels back that were off at
  // capture.
  for (VehicleRecord& r : vehicles_)
    if (r.car.get() != nullptr && !Contains(keepCars, r.car.get())) RestoreLiveVehicleState(r);
  RestorePartKinematics();

  // First pass: kinematic flags, interpolation and transforms. Velocities wait for the later pass,
  // after the flags are right and the transforms have been synchronised.
  for (VehicleRecord& r : vehicles_) {
    VEXA_CarController* car = r.car.get();
    platform::Rigidbody* body = r.rigid.get();
    if (car == nullptr || body == nullptr) continue;
    if (body->isKinematic() != r.kinematic) body->SetIsKinematic(r.kinematic);
    Park(body, r.interpolation);
    if (!Contains(keepCars, car)) car->transform().SetPositionAndRotation(r.position, r.rotation);
  }
  for (BodyRecord& b : bodies_) {
    platform::Rigidbody* body = b.rigid.get();
    if (body == nullptr) continue;
    if (body->isKinematic() != b.kinematic) body->SetIsKinematic(b.kinematic);
    Park(body, b.interpolation);
    if (!Contains(keepBodies, body)) body->transform().SetPositionAndRotation(b.position, b.rotation);
  }
  // A panel back in the state it had (attached or broken off) gets its body
  // back as it was; the damage restore places one whose state changed.
  auto partBack = [&](const PartRecord& p) {
    // False for a part that is gone, had no body, belongs to a kept car, or changed state. A door
    // attached at capture but broken now is therefore not dragged to its old pose.
    const VEXA_DetachablePart* part = p.part.get();
    return part != nullptr && p.rigid.get() != nullptr && p.broken == part->Broken() &&
           !Contains(keepCars, static_cast<const VEXA_CarController*>(p.owner.get()));
  };
  for (PartRecord& p : parts_) {
    if (!partBack(p)) continue;
    platform::Rigidbody* body = p.rigid.get();
    Park(body, p.interpolation);
    body->transform().SetPositionAndRotation(p.position, p.rotation);
  }
  // The objects below each car get their local poses exactly.
  for (const VehicleRecord& r : vehicles_)
    if (r.car.get() != nullptr && !Contains(keepCars, r.car.get())) RestoreLocalPoses(r.localPoses);
  // Pushes the transforms written above into the physics scene before poses and velocities are set
  // on the bodies themselves.
  platform::Physics::SyncTransforms();

  for (VehicleRecord& r : vehicles_) {
    VEXA_CarController* car = r.car.get();
    platform::Rigidbody* body = r.rigid.get();
    if (car == nullptr || body == nullptr) continue;
    const bool kept = Contains(keepCars, car);
    if (!kept) PutBodyBack(*body, r);
    car->canControl = r.canControl;
    car->externalControl = r.externalControl;
    // Done for kept cars as well, now that the body is in its final place.
    VEXA_WheelSolver::ResetWheels(car);
    if (VEXA_Damage* d = r.damage.get()) d->damageFilter = r.damageFilter;
    for (std::size_t i = 0; i < r.wheels.size(); ++i)
      if (VEXA_WheelCollider* w = r.wheels[i].get()) {
        w->drawSkid = i < r.drawSkid.size() && r.drawSkid[i] != 0;
        w->replaySlipOverride = false;
      }
    if (VEXA_Lod* lod = r.lod.get()) lod->forceToFirstLevel = r.lodForce;
    if (VEXA_AI* ai = r.ai.get()) {
      if (ai->enabled() != r.aiEnabled) ai->SetEnabled(r.aiEnabled);
      // The script fields are written back only to a driver that was enabled at capture. A kept
      // car goes on towards its present waypoint, since the recorded one may lie behind it.
      if (r.aiEnabled) {
        ai->stopNow = r.aiStop;
        ai->reverseNow = r.aiScriptReverse;
        if (!kept) ai->currentWaypointIndex = r.aiWaypointIndex;
      }
    }
  }
  for (BodyRecord& b : bodies_) {
    platform::Rigidbody* body = b.rigid.get();
    if (body == nullptr) continue;
    body->SetDetectCollisions(b.detectCollisions);
    // Collision detection is restored even on a kept body; only its pose and velocities are left
    // as they are.
    if (Contains(keepBodies, body)) continue;
    PutBodyBack(*body, b);
  }
  for (PartRecord& p : parts_) {
    if (!partBack(p)) continue;
    PutBodyBack(*p.rigid.get(), p);
  }

  // The records can go now: the pending releases hold their own references to the gearboxes and
  // engines.
  bodies_.clear();
  parts_.clear();
  vehicles_.clear();
  captured_ = false;
}

// ---- Deferred release ----

void VEXA_ReplayWorldState::TickPendingRelease() {
  // Meant to be called once per step; it costs nothing while no release is waiting.
  if (pendingRelease_.empty()) return;
  if (releaseStepsRemaining_ <= 0)
    ReleaseOverrides();
  else
    --releaseStepsRemaining_;
}

void VEXA_ReplayWorldState::ReleaseOverrides() {
  for (const PendingRelease& p : pendingRelease_) {
    // An override that was active before the replay is left on; the replay flags on the engine are
    // cleared either way.
    if (VEXA_Gearbox* g = p.gearbox.get(); g != nullptr && !p.gearOverride) g->DisableOverride();
    if (VEXA_Engine* e = p.engine.get()) {
      e->replayOverrideKeepsInputs = false;
      e->replayCutFuel = false;
      if (!p.rpmOverride) e->DisableOverride();
    }
  }
  pendingRelease_.clear();
}

}  // namespace QuorvaneGames
