#pragma once
// VEXA_DetachablePart: a body panel (hood, trunk, door, bumper or other) that
// hangs on the vehicle body by a configurable joint on the panel's own object,
// which also carries the panel's rigid body. Every hit lowers its strength:
// at the loose point the joint gets its authored freedom back (the panel
// swings, optionally driven by a speed-dependent torque); at the detach point,
// when detaching is allowed, every motion goes free, the panel leaves the
// vehicle's hierarchy, the part-detached event is raised and its object is
// switched off a few seconds later. A repair puts the panel back exactly as
// authored. On a vehicle with a body tilt the panel follows the tilt root.
//
// States: attached (strength above loosePoint), loose (not broken, strength
// at most loosePoint), detached (broken).

#include <cstdint>
#include <map>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/core/vehicle/VEXA_Joint.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/persistent_event.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Collider;
class ConfigurableJoint;
class ParentConstraint;
class Rigidbody;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_DetachablePart : public VEXA_Component {
  PLATFORM_TYPE(VEXA_DetachablePart, VEXA_Component, "QuorvaneGames.VEXA_DetachablePart", 0)

 public:
  enum class DetachablePartType : std::int32_t { Hood = 0, Trunk = 1, Door = 2, Bumper_F = 3, Bumper_R = 4, Other = 5 };

  // Damage per unit of hit by part type (Hood 1, Trunk 1.2, Door 0.8, both
  // bumpers 1.5, Other 1).
  static const std::map<DetachablePartType, float>& damageMultipliers();

  VEXA_DetachablePart() = default;
  VEXA_DetachablePart(const VEXA_DetachablePart&) = default;

  platform::Ref<platform::ConfigurableJoint> joint;  // found on the panel's object when unset
  platform::Ref<platform::Rigidbody> rigid;          // found on the panel's object when unset
  VEXA_Joint jointProperties;                        // the joint and placement as authored (taken on wake)
  bool initializedPart = false;                      // the snapshot exists; repair and restore need it
  platform::Ref<platform::Transform> COM;            // where the panel body's centre of mass goes on wake
  std::vector<platform::Ref<platform::Collider>> partColliders;  // every collider below the panel
  DetachablePartType partType = DetachablePartType::Hood;
  bool lockAtStart = true;               // lock every joint motion on wake
  float strength = 100.0f;               // >= 0, current strength
  float orgStrength = 100.0f;            // >= 0, what a repair restores (copied from strength on wake)
  bool isDetachable = true;              // false: the panel can only become loose
  std::int32_t loosePoint = 50;          // >= 0: at or below this strength the panel is loose
  std::int32_t detachPoint = 0;          // >= 0: at or below this strength a detachable panel comes off
  float deactiveAfterSeconds = 5.0f;     // s of scaled time from detaching to switching the object off
  platform::Vector3 addTorqueAfterLoose; // N·m per m/s of forward speed, local axes, on a loose panel
  bool useDamageWeighting = true;        // scale damage by damageMultipliers of partType
  platform::PersistentEvent<float> onDamaged;  // raised with the damage of each hit
  bool broken = false;                   // the panel has come off
  std::int32_t detachGeneration = 0;     // raised at every detachment; a pending switch-off checks it

  platform::ConfigurableJoint* Joint();
  void SetJoint(platform::ConfigurableJoint* value) { joint = value; }
  platform::Rigidbody* Rigid();
  bool Broken() const { return broken; }

  // Takes a hit: damage = impulse × 5 × the type's multiplier. Ignored while
  // disabled or broken.
  void OnCollision(float impulse);
  // Applies the state the current strength calls for.
  void CheckJoint();
  // Puts the panel back as authored (nothing before the snapshot exists).
  void OnRepair();
  // Sets a stored state: broken, or a strength clamped to 0..orgStrength
  // (repairing first where the stored state is healthier than the panel).
  void RestoreState(float savedStrength, bool savedBroken);

  // Stepwise routines: the delayed switch-off of a detached panel, and the
  // body's interpolation switched on for one physics step after a repair.
  platform::Coroutine DisablePart(float delay);
  platform::Coroutine FixInterpolation();

  // Moves the panel's origin onto the joint's anchor (the panel looks the
  // same) and, on a vehicle with a body tilt, makes it follow the tilt root.
  void CreatePivot();
  void GetJointProperties();
  // The world anchor in the local space of the joint's connected body, or the
  // world point itself without one.
  static platform::Vector3 ConnectedAnchorFor(const platform::ConfigurableJoint& joint,
                                              const platform::Vector3& worldAnchor);
  // The offsets that keep an object at (position, rotation) relative to `source`.
  static void TiltConstraintOffsets(const platform::Transform& source, const platform::Vector3& position,
                                    const platform::Quaternion& rotation, platform::Vector3& translationOffset,
                                    platform::Vector3& rotationOffset);

  // The local torque the flapping adds this physics step (zero unless loose
  // and addTorqueAfterLoose is set).
  platform::Vector3 LooseTorque();
  // The authoring tool's reset: a "COM" child, the joint with its connected
  // body, and the body's defaults.
  void Reset();

 protected:
  void Awake() override;
  void FixedUpdate() override;

 private:
  platform::ParentConstraint* Constraint() const;
};

}  // namespace QuorvaneGames
