#pragma once
// VEXA_ReplayWorldState: keeps what a replay changes of the live world (the
// recorded cars' state at the replay start, frozen bodies, held gears and
// engine speeds, skid marks, collision isolation) and puts it back when the
// replay ends: in full on a stop, or partly when live play resumes from the
// playhead (kept cars and bodies keep their replayed state). After a restore
// it holds every car's gear and engine speed through one more physics step
// and then lets go. While recording it holds nothing, so every operation is a
// no-op until a replay captures the world.
//
// Capture and restore run once per replay and may allocate; the per-step work
// (HoldSkidmarksOff, TickPendingRelease) allocates nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/damage/VEXA_DamageData.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Collider;
class Transform;
}

namespace QuorvaneGames {

class VEXA_AI;
class VEXA_CarController;
class VEXA_Damage;
class VEXA_DetachablePart;
class VEXA_Engine;
class VEXA_FuelTank;
class VEXA_Input;
class VEXA_Lights;
class VEXA_Lod;
class VEXA_Nos;
class VEXA_ReplayCapture;
class VEXA_ReplayDirector;
class VEXA_WheelCollider;

class VEXA_ReplayWorldState {
 public:
  using GearState = VEXA_Gearbox::GearState;

  // The local pose of one object below a vehicle's root, and the parent it
  // had then.
  struct LocalPose {
    platform::Ref<platform::Transform> transform, parent;
    platform::Vector3 position, scale;
    platform::Quaternion rotation;
  };

  // One vehicle as it was when the replay started.
  struct VehicleRecord {
    platform::Ref<VEXA_CarController> car;
    platform::Ref<platform::Rigidbody> rigid;
    platform::Vector3 position, velocity, angularVelocity;
    platform::Quaternion rotation;
    bool kinematic = false;
    platform::RigidbodyInterpolation interpolation = platform::RigidbodyInterpolation::None;
    bool canControl = true, externalControl = false;
    bool contactGate = false;  // the root's replaySuppressLiveContacts
    platform::Ref<VEXA_Gearbox> gearbox;
    int gear = 0;
    float gearInput = 0.0f;
    GearState gearState = GearState::InForwardGear;
    bool gearOverride = false;  // an override already in force
    bool shifting = false;
    int targetGear = 0;
    platform::Ref<VEXA_Engine> engine;
    float rpm = 0.0f;
    bool engineRunning = false;
    bool rpmOverride = false;  // an override already in force
    platform::Ref<VEXA_AI> ai;
    bool aiEnabled = false, aiStop = false, aiScriptReverse = false;
    int aiWaypointIndex = 0;
    platform::Ref<VEXA_Damage> damage;
    std::int32_t damageFilter = -1;
    std::unique_ptr<VEXA_DamageData::VEXA_DamageSnapshot> damageSnapshot;
    std::vector<platform::Ref<VEXA_WheelCollider>> wheels;
    std::vector<std::uint8_t> drawSkid;
    std::vector<std::uint8_t> wheelEnabled;
    std::vector<int> wheelDebrisAtFreeze;
    platform::Ref<VEXA_Lights> carLights;
    bool lowBeam = false, highBeam = false, indicatorL = false, indicatorR = false, indicatorAll = false;
    platform::Ref<VEXA_FuelTank> fuelTank;
    float fuelCapacity = 0.0f, fuelFill = 0.0f;
    bool fuelEmptyFired = false;
    platform::Ref<VEXA_Nos> nos;
    float nosAmount = 0.0f, nosTimer = 0.0f, nosRegenerateTimer = 0.0f;
    bool nosInUse = false, nosEmptyFired = false;
    bool repaired = true;
    platform::Ref<VEXA_Lod> lod;
    bool lodForce = false;
    platform::Ref<VEXA_Input> inputs;
    // Every object below the root that carries no body (wheel models,
    // exhaust pipes, tilted bodies): put back with the root, so a stop
    // leaves none of the poses the replay gave them.
    std::vector<LocalPose> localPoses;
    bool locked = false;  // the freeze took the input stage's replay lock
    bool participant = false;
  };

  // One loose body frozen by the replay.
  struct BodyRecord {
    platform::Ref<platform::Rigidbody> rigid;
    platform::Vector3 position, velocity, angularVelocity;
    platform::Quaternion rotation;
    bool kinematic = false;
    bool detectCollisions = true;
    platform::RigidbodyInterpolation interpolation = platform::RigidbodyInterpolation::None;
  };

  // One detachable panel of a participant.
  struct PartRecord {
    platform::Ref<VEXA_DetachablePart> part;
    platform::Ref<VEXA_CarController> owner;
    platform::Ref<platform::Rigidbody> rigid;
    bool kinematic = false;
    bool broken = false;
    platform::Vector3 position, velocity, angularVelocity;
    platform::Quaternion rotation;
    platform::RigidbodyInterpolation interpolation = platform::RigidbodyInterpolation::None;
  };

  explicit VEXA_ReplayWorldState(VEXA_ReplayDirector* director);
  ~VEXA_ReplayWorldState();
  VEXA_ReplayWorldState(const VEXA_ReplayWorldState&) = delete;
  VEXA_ReplayWorldState& operator=(const VEXA_ReplayWorldState&) = delete;

  VEXA_ReplayDirector* Director() const { return director_; }
  bool IsCaptured() const { return captured_; }
  bool HasPendingRelease() const { return !pendingRelease_.empty(); }
  // Cars spawned only to play a clip: no damage snapshot, no damage restore.
  void SetTransientVehicles(const std::vector<VEXA_CarController*>* list);

  // Takes the picture of the live world.
  void Capture(VEXA_ReplayCapture* capture);
  // Freezes the captured world and isolates the participants.
  void Freeze(VEXA_ReplayCapture* capture);
  // Switches off collisions between participants and between participants
  // and recorded props (again after a damage rebuild).
  void RefreshIsolation(VEXA_ReplayCapture* capture);
  void RefreshCollisionIsolation(VEXA_ReplayCapture* capture) { RefreshIsolation(capture); }
  // Keeps the replayed cars from laying skid marks.
  void HoldSkidmarksOff();
  // Part bodies back to their kinematic flag at capture.
  void RestorePartKinematics();
  void RestoreDetachedPartsKinematic() { RestorePartKinematics(); }
  // The full restore: everything back to the capture.
  void Restore();
  // Kept cars and bodies keep their replayed state; the rest goes back.
  void Restore(const std::vector<VEXA_CarController*>& keepCars, const std::vector<platform::Rigidbody*>& keepBodies);
  // Ends gear and engine-speed holds whose release time has come.
  void TickPendingRelease();
  // Lets go of every hold it still has on the live world.
  void ReleaseOverrides();

  bool IsVehicleBody(const platform::Rigidbody* body) const;
  // The body belongs to a recorded panel of a participant.
  bool IsParticipantPart(const platform::Rigidbody* body) const;
  bool IsParticipant(const VEXA_CarController* car) const;
  // Clears the list and fills it with the bodies the freeze made kinematic.
  void CopyFrozenBodies(std::vector<platform::Rigidbody*>& list) const;

  // The one-shot repair with the deformation solver snapped to the authored
  // meshes; the quiet snapshot restore that follows puts the rest back.
  static void InstantRepair(VEXA_CarController* car);

  // Read-outs for tests and diagnostics.
  const std::vector<VehicleRecord>& Vehicles() const { return vehicles_; }
  const std::vector<BodyRecord>& Bodies() const { return bodies_; }
  const std::vector<PartRecord>& Parts() const { return parts_; }
  int IgnoredPairCount() const { return static_cast<int>(ignoredA_.size()); }

 private:
  void RestoreImpl(const std::vector<VEXA_CarController*>* keepCars, const std::vector<platform::Rigidbody*>* keepBodies);
  void RestoreLiveVehicleState(VehicleRecord& record);
  void AddVehicle(VEXA_CarController* car, VEXA_ReplayCapture* capture);
  bool Recorded(const VEXA_CarController* car) const;
  bool IsTransient(const VEXA_CarController* car) const;
  static void GatherColliders(platform::Component& root, std::vector<platform::Collider*>& out);
  void IsolateGroups(const std::vector<platform::Collider*>& a, const std::vector<platform::Collider*>& b);
  void Park(platform::Rigidbody* body, platform::RigidbodyInterpolation mode);

  VEXA_ReplayDirector* director_;
  std::vector<VehicleRecord> vehicles_;
  std::vector<BodyRecord> bodies_;
  std::vector<PartRecord> parts_;
  std::vector<platform::Ref<platform::Collider>> ignoredA_, ignoredB_;
  // The holds still to be released: what a vehicle record says of its
  // gearbox and engine (the records themselves are dropped by the restore).
  struct PendingRelease {
    platform::Ref<VEXA_Gearbox> gearbox;
    platform::Ref<VEXA_Engine> engine;
    bool gearOverride = false, rpmOverride = false;
  };
  std::vector<PendingRelease> pendingRelease_;
  int releaseStepsRemaining_ = 0;
  std::shared_ptr<VEXA_Inputs> neutralInputs_;
  std::vector<platform::Ref<VEXA_CarController>> transientVehicles_;
  bool captured_ = false;
};

}  // namespace QuorvaneGames
