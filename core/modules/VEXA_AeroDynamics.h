#pragma once
// VEXA_AeroDynamics: how the vehicle's body behaves as a whole. It puts the
// body's centre of mass at a marker child "COM", can override the automatic
// inertia tensor, fades the body's linear damping with the applied throttle,
// pushes the car onto its wheels with speed-squared downforce, holds it back
// with air resistance at the marker, and sets an overturned, slow car back on
// its wheels after a delay. It steps after the differentials and before the
// axles; the drift assistance pushes at the same marker.

#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Collider;
class Rigidbody;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_AeroDynamics : public VEXA_Component {
  PLATFORM_TYPE(VEXA_AeroDynamics, VEXA_Component, "QuorvaneGames.VEXA_AeroDynamics", -3)

 public:
  // Its physics step pushes only its own body and hands what touches the
  // physics world (an inertia set-up, the overturn reset, a new marker) to
  // the main thread: it runs in the vehicle's unit.
  static constexpr platform::UnitHooks<VEXA_AeroDynamics> kUnitHooks{platform::TypeInfo::kFixedUpdateHook};
  VEXA_AeroDynamics() = default;
  VEXA_AeroDynamics(const VEXA_AeroDynamics&) = default;

  enum class InertiaTensorMode { Multiplier = 0, AbsoluteOverride = 1 };

  static constexpr float MinInertiaComponent = 0.0001f;  // kg·m², floor of every applied tensor component

  platform::Ref<platform::Transform> com;  // the centre-of-mass marker, a child named "COM" (see COM())
  float downForce = 10.0f;                 // >= 0, downforce coefficient
  float airResistance = 10.0f;             // 0..100, air-drag coefficient
  bool ignoreBodyDragOnAccelerate = false;  // scale the body's linear damping by (1 - throttle)
  bool dynamicCOM = false;                 // re-read the marker every physics step

  bool overrideInertiaTensor = false;  // override the automatically computed inertia tensor
  InertiaTensorMode inertiaTensorMode = InertiaTensorMode::Multiplier;
  platform::Vector3 inertiaTensorScale{1.0f, 1.0f, 1.0f};            // per-axis multiplier (pitch, yaw, roll)
  platform::Vector3 inertiaTensorAbsolute{2000.0f, 2030.0f, 400.0f};  // kg·m², exact tensor (pitch, yaw, roll)
  platform::Vector3 lastAutoInertiaTensor{1.0f, 1.0f, 1.0f};     // kg·m², the automatic tensor last read
  platform::Vector3 lastAppliedInertiaTensor{1.0f, 1.0f, 1.0f};  // kg·m², the tensor last applied
  bool inertiaRecomputePending = false;  // an override waits for a solid collider

  bool autoReset = true;        // set an overturned vehicle upright
  float autoResetTime = 3.0f;   // s >= 0, time overturned before the reset
  float autoResetTimer = 0.0f;  // s, overturned time since the vehicle last stood upright

  float defaultDrag = -1.0f;    // 1/s, the body's own linear damping, captured while the throttle fade acts
  bool dragOverridden = false;  // the throttle fade currently owns the damping

  // The marker: the cached one, else the child "COM" of this object, else a
  // new child "COM" placed by RecalculateCOM.
  platform::Transform* COM();
  // The cached marker, else the child "COM" (cached then), else none.
  platform::Transform* FoundCOM();
  // Puts the marker 30 % up from the bottom of the vehicle's renderers
  // (without renderers at y = -0.25).
  void RecalculateCOM();
  // Marker local position = offset; the body's centre of mass follows.
  void SetCOMOffset(platform::Vector3 localOffset);
  void SetCOMOffset(float x, float y, float z) { SetCOMOffset(platform::Vector3(x, y, z)); }
  // Re-applies the inertia set-up; callers use it after changing the centre
  // of mass or the colliders. An override waits while the body has no solid
  // collider.
  void RecomputeInertia();
  // Each component raised to at least MinInertiaComponent.
  static platform::Vector3 ClampInertia(platform::Vector3 t);

  // On enable and disable: the overturn timer restarts and a faded damping
  // is given back to the body.
  void Reload();

 protected:
  void Start() override;
  void FixedUpdate() override;
  void ReloadOnEnableDisable() override { Reload(); }

 private:
  // An enabled, non-trigger collider under the body and attached to it that
  // is not a host wheel collider.
  bool HasSolidCollider(const platform::Rigidbody& body) const;
  // The body's centre of mass = the marker, in the body's own frame.
  void PlaceCenterOfMass(platform::Rigidbody& body);
  void ThrottleFade(platform::Rigidbody& body, float throttle);
  void OverturnCheck(VEXA_CarController& vehicle, platform::Rigidbody& body, float dt);
  // Lifts the overturned vehicle and stands it on its wheels, facing its heading.
  void ResetUpright();

  // One scratch list per thread for the solid-collider test, emptied after each use.
  static std::vector<platform::Collider*>& ColliderScratch();
};

}  // namespace QuorvaneGames
