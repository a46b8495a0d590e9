#pragma once
// VEXA_WheelSolver: binds one vehicle to the shared wheel solver world. When
// enabled it collects the vehicle's wheels from its axles (1 to 8) and
// registers; while bound it shares the body's mass among the wheels, tracks
// each wheel's geometry and settings revision, converts wheel data into the
// solver's records, gathers each step's inputs and applies the step's impulses
// and published results. The vehicle root adds one at start when missing.

#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/wheels/VEXA_WheelSolverWorld.h"

namespace platform {
class Rigidbody;
}

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_WheelCollider;
class VEXA_Axle;

class VEXA_WheelSolver : public VEXA_Component {
  PLATFORM_TYPE(VEXA_WheelSolver, VEXA_Component, "QuorvaneGames.VEXA_WheelSolver", 1)

 public:
  static constexpr int MaxWheels = 8;

  VEXA_WheelSolver() = default;
  // A copy (Instantiate) starts unbound with nothing collected: the wheels,
  // sprung masses and teleport memory belong to the original, and the copy
  // collects its own when it is enabled.
  VEXA_WheelSolver(const VEXA_WheelSolver& other) : VEXA_Component(other) {}

  platform::Ref<platform::Rigidbody> body;                  // the vehicle's body
  std::vector<platform::Ref<VEXA_WheelCollider>> wheels;     // 1..8, local wheel order
  std::vector<platform::Ref<VEXA_Axle>> wheelAxles;          // the axle each wheel came from
  std::vector<int> revisions;                                // settingsRevision at the last conversion
  std::vector<platform::Vector3> relativePositions;          // m, last read local position of each wheel
  std::vector<platform::Quaternion> relativeRotations;       // last read local rotation of each wheel
  std::vector<platform::Vector3> wheelScales;                // last read world scale of each wheel
  std::vector<bool> geometryChanged;                         // set in the current step
  std::vector<float> sprungMass;                             // kg per wheel
  std::vector<float> stationsX;                              // m, anchor − centre of mass, body x
  std::vector<float> stationsZ;                              // m, anchor − centre of mass, body z
  float massForSprings = 0.0f;                               // kg the sprung masses were solved for
  platform::Vector3 centerForSprings;                        // m, local centre of mass of that solve
  platform::Vector3 inertiaForSprings;                       // kg·m², principal moments of that solve
  platform::Quaternion inertiaRotationForSprings;            // principal axes of that solve
  float angularMass = 0.0f;                                  // kg, angular effective mass of the suspensions
  float derivedForStep = -1.0f;                              // s the derived records were made for, −1 stale
  float derivedForGravity = -1.0f;                           // m/s² likewise
  bool warnedFallback = false;                               // the version-0 warning was logged
  int layerMask = 0;                                         // layers the probes hit
  int probeLayer = -1;                                       // layer the probes are cast for (the first wheel's)
  bool hasPreviousSample = false;                            // the teleport test has a sample
  platform::Vector3 lastPosition;                            // m
  platform::Vector3 lastVelocity;                            // m/s
  bool TeleportDetectedLastStep = false;                     // the last gather found a teleport
  int TeleportResets = 0;                                    // teleports that reset the wheels

  // First world wheel; −1 while unbound.
  int FirstWheel() const { return firstWheel_; }
  platform::Rigidbody* Body() const;
  int WheelCount() const { return static_cast<int>(wheels.size()); }
  bool HasDestroyedWheel() const;
  static constexpr int SamplesPerWheel() { return VEXA_WheelSolverWorld::SamplesPerWheel; }

  // ResetAllWheels on the vehicle's wheel solver when both exist.
  static void ResetWheels(VEXA_CarController* vehicle);
  // Requests a state reset of every wheel for the next step.
  void ResetAllWheels();

  // Binding to the world's buffers (run by the world's rebuild).
  void Bind(int firstWheel, std::span<VEXA_WheelSolverConstants> constants,
            std::span<VEXA_ContactSettings> contactSettings, std::span<VEXA_SuspensionSettings> suspension,
            std::span<VEXA_TireParams> tires);
  void Unbind();
  void SolveSprungMass();
  // True when the wheel's local pose or world scale changed since the last read.
  bool ReadGeometry(int w);
  // The same test, changing nothing.
  bool GeometryDiffers(int w) const;
  void ConvertWheel(int w, std::span<VEXA_WheelSolverConstants> constants,
                    std::span<VEXA_ContactSettings> contactSettings, std::span<VEXA_SuspensionSettings> suspension,
                    std::span<VEXA_TireParams> tires);
  // The wheel's anti-roll stiffness share, N/m.
  float AntiRoll(int w, float travel) const;

  // What the gather takes from the main thread: the body values that bring
  // the physics world up to date when read, and the vehicle.
  struct MainThreadRead {
    platform::Vector3 centerOfMass;
    platform::Vector3 inertia;
    platform::Quaternion inertiaRotation;
    VEXA_CarController* vehicle = nullptr;
  };
  // Reads them (main thread, the physics world in sync).
  MainThreadRead ReadOnMainThread();
  // Fills the slot and this vehicle's entries of the per-wheel buffers, from
  // `read`. Off the main thread (`mainThread` false) it writes only this
  // vehicle's own state, entries and wheels, and when the step needs more (a
  // teleport reset, new sprung masses, a wheel converted again) it returns
  // false having changed nothing, for the main thread to gather it.
  bool Gather(VEXA_WheelSolverSlot& slot, VEXA_WheelSolverWorld::Buffers& buffers, float deltaTime, float gravity,
              const MainThreadRead& read, bool mainThread);
  // Applies the slot's impulses to the body (main thread).
  void ApplyImpulses(const VEXA_WheelSolverSlot& slot);
  // Publishes each wheel's result: writes only this vehicle's wheels and
  // reads poses, so vehicles publish in parallel.
  void Publish(const VEXA_WheelSolverSlot& slot, const VEXA_WheelSolverWorld::Buffers& buffers);

  // Collects the wheels and registers (the enable handling after the base's).
  void CollectAndRegister();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;

 private:
  friend class VEXA_WheelSolverWorld;
  int firstWheel_ = -1;
};

}  // namespace QuorvaneGames
