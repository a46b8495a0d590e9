#pragma once
// LindmoorBreakableProp: street furniture (bench, lamp, sign, hydrant) that
// stands still until a vehicle body drives into it fast enough. At wake the
// body turns kinematic and every collider below the prop becomes a trigger
// sensor. A vehicle body (a rigid body carrying the vehicle root on its own
// object) touching a sensor at `breakSpeed` or more breaks the prop once: its
// lights go off, its effects play, and either its prebuilt fragments fly off
// (the prop hidden) or, without fragments, the prop itself is knocked away in
// one piece. Fragments and the knocked prop collide with the world only:
// they exclude the vehicle, wheel and prop layers and ignore the vehicle's
// colliders. Everything released disappears after `debrisLifetime`.

#include <vector>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Collider;
class Material;
class Mesh;
class Rigidbody;
}  // namespace platform

namespace QuorvaneGames {

class LindmoorBreakableProp : public VEXA_GenericComponent {
  PLATFORM_TYPE(LindmoorBreakableProp, VEXA_GenericComponent, "QuorvaneGames.LindmoorBreakableProp", 0)

 public:
  // A prebuilt fragment; one without mesh or material is not released.
  struct Piece {
    platform::Ref<platform::Mesh> mesh;  // a box collider fits its bounds
    platform::Ref<platform::Material> material;
    platform::Vector3 localPosition;  // in the prop's space; its offset from the centre of mass sets the spread
  };

  static constexpr const char* DebrisSuffix = " | debris";
  static constexpr float LaunchShare = 0.55f;    // of the vehicle's contact velocity
  static constexpr float MaxLaunchSpeed = 12.0f; // m/s
  static constexpr float LaunchLift = 1.2f;      // m/s upward
  static constexpr float MaxSpreadSpeed = 2.5f;  // m/s
  static constexpr float MinPieceMass = 0.2f;    // kg
  static constexpr float MinPieceExtent = 0.025f;  // m per axis of a fragment's box
  static constexpr float PieceMaxAngularSpeed = 8.0f;  // rad/s

  LindmoorBreakableProp() = default;
  LindmoorBreakableProp(const LindmoorBreakableProp&) = default;

  float breakSpeed = 1.0f;       // m/s of vehicle contact that releases the prop
  float debrisLifetime = 12.0f;  // s before the released prop or fragments disappear (at least 1)
  std::vector<Piece> pieces;     // empty: the prop goes in one piece

  bool IsBroken() const { return *broken_; }
  int ReleasedPieceCount() const { return *released_; }
  float ImpactSpeed() const { return *impactSpeed_; }

 protected:
  void Awake() override;
  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerStay(platform::Collider& other) override;

 private:
  void TryRelease(platform::Collider& other);
  void Break(platform::Collider& other, const platform::Vector3& velocity);
  void ReleaseFragments(const platform::Vector3& launch, int excluded,
                        const std::vector<platform::Collider*>& vehicleColliders);
  void KnockInOnePiece(platform::Collider& other, const platform::Vector3& velocity, const platform::Vector3& launch,
                       int excluded, const std::vector<platform::Collider*>& vehicleColliders);

  platform::Transient<platform::Ref<platform::Rigidbody>> body_;
  platform::Transient<std::vector<platform::Ref<platform::Collider>>> sensors_;
  platform::Transient<bool> broken_;
  platform::Transient<int> released_;
  platform::Transient<float> impactSpeed_;
};

}  // namespace QuorvaneGames
