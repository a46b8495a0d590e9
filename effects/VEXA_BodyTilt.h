#pragma once
// VEXA_BodyTilt: makes chosen body parts lean visually, forward and back with
// the body's pitch rate and sideways with its yaw rate in a turn; the physics
// body never leans. An add-on of the vehicle (the add-on container's
// BodyTilt), priority 10 (after the wheels and the vehicle root).
//
// At start the chosen parts move under a child object "TiltRoot" that the
// component rotates every frame; their colliders first move out to a
// non-leaning container ("<part>_Colliders" below the component's object), so
// collisions and handling stay as authored. Parts whose leaning would change
// the physics are refused with a warning and stay where they are.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Collider;
class GameObject;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_BodyTilt : public VEXA_Component {
  PLATFORM_TYPE(VEXA_BodyTilt, VEXA_Component, "QuorvaneGames.VEXA_BodyTilt", 10)

 public:
  // Its frame step reads its own vehicle's body and leans its own tilt root:
  // it runs in the vehicle's unit (a missing tilt root is made on the main
  // thread, and the lean waits for it).
  static constexpr platform::UnitHooks<VEXA_BodyTilt> kUnitHooks{platform::TypeInfo::kUpdateHook};

  VEXA_BodyTilt() = default;
  VEXA_BodyTilt(const VEXA_BodyTilt&) = default;

  std::vector<platform::Ref<platform::Transform>> tiltTargets;  // the parts that lean
  float maxTiltAngle = 7.0f;            // degrees, 0..15: largest roll; the pitch is held to half of it
  float forwardTiltMultiplier = 5.0f;   // >= 0: pitch lean per unit of pitch rate; 0 = none
  float sidewaysTiltMultiplier = 5.0f;  // >= 0: roll lean per unit of yaw rate; 0 = none
  float tiltSmoothSpeed = 5.0f;         // 1/s, >= 0: exponential follow rate; 0 = no smoothing

  // Current lean, degrees: x = pitch, z = roll (y always 0).
  platform::Vector3 _currentTiltEuler() const { return *currentTiltEuler_; }

  // The tilt root, made on first use as a child "TiltRoot" of this object at
  // identity local pose.
  platform::Transform* _tiltRoot();
  // The tilt root when it has been made, else nullptr.
  platform::Transform* _tiltRootInstance() const { return tiltRootInstance_->get(); }

  // The usable, distinct, present entries of tiltTargets, in order; a refused
  // entry is left out with a warning.
  std::vector<platform::Transform*> ValidTargets();
  // Why `target` may not lean, or none. `vehicleRoot` may be null.
  static std::optional<std::string> TiltSkipReason(const platform::Transform* target, const VEXA_BodyTilt& bodyTilt,
                                                   const platform::Transform* vehicleRoot);

  // The collider move (see the header comment).
  void TransferCollidersFromTiltTargets(const std::vector<platform::Transform*>& targets);
  void TransferCollidersRecursively(platform::Transform& current, platform::Transform& colliderContainer);
  bool TransferSingleCollider(platform::Collider& sourceCollider, platform::Transform& colliderContainer);
  // Adds a collider of the same kind to `destinationObj` with every property
  // of `source`; false (warned) for a kind that cannot be copied.
  static bool DuplicateCollider(const platform::Collider& source, platform::GameObject& destinationObj);

  // Puts the vehicle's objects below this component on the vehicle, wheel and
  // detachable-part layers of the stored settings.
  void SetLayers();
  // -1 for an empty name or one no layer has.
  static int LayerOf(std::string_view layerName);
  // worldScale / parentScale, or worldScale when parentScale is zero.
  static float LocalScale(float worldScale, float parentScale);

  // Straightens the tilt root and zeroes the lean (on enable and disable).
  void Reload();

  // The lean targets for the body's motion, degrees (before smoothing):
  // x = pitch from the pitch rate, z = roll from the yaw rate and the signed
  // forward share of the velocity.
  platform::Vector3 TargetTilt(const platform::Vector3& localAngularVelocity, const platform::Vector3& velocity,
                               const platform::Vector3& forward) const;

 protected:
  void Start() override;
  void Update() override;
  void ReloadOnEnableDisable() override { Reload(); }

 private:
  platform::Transient<platform::Vector3> currentTiltEuler_;
  platform::Transient<platform::Ref<platform::Transform>> tiltRootInstance_;
};

}  // namespace QuorvaneGames
