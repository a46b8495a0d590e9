#pragma once
// VEXA_WheelSolverWorld: the one process-wide wheel solver. Bound vehicles
// register here; their wheels are laid end to end in persistent buffers by
// world wheel index (the vehicle's first wheel plus the local wheel index),
// and once per physics step every wheel of every vehicle is probed, solved,
// integrated and published in one pass over those buffers. The buffers are
// sized when a vehicle joins or after one leaves and freed when the last one
// leaves; a step allocates nothing. The per-vehicle stages (prepare,
// validate, solve) and the wheels' grouped sphere casts run on the host's
// workers, each vehicle's or wheel's work writing only its own entries, so a
// step gives the same bits on any worker count, and so do gathering the
// vehicles' inputs and publishing the wheels' results; a vehicle's rare
// gather steps (teleport reset, conversion), the own-body re-casts, the
// fallback rays and the body impulses run on the main thread. The world
// stays unchanged while workers run.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vexa/platform/jobs/native_array.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/cast_commands.h"
#include "vexa/platform/physics/raycast_hit.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/wheels/models/VEXA_BodyState.h"
#include "vexa/wheels/models/VEXA_Suspension.h"
#include "vexa/wheels/models/VEXA_Tire.h"
#include "vexa/wheels/models/VEXA_WheelAlignment.h"
#include "vexa/wheels/models/VEXA_WheelContact.h"
#include "vexa/wheels/models/VEXA_WheelIntegrator.h"
#include "vexa/wheels/models/VEXA_WheelRecords.h"

namespace platform {
class Rigidbody;
}

namespace QuorvaneGames {

class VEXA_WheelSolver;

// One bound vehicle's record for the current step.
struct VEXA_WheelSolverSlot {
  int firstWheel = 0;                 // first world wheel of the vehicle
  int wheelCount = 0;                 // 1..8
  int firstSample = 0;                // first contact sample (7 per wheel)
  int samplesPerWheel = 0;            // 7
  int substeps = 0;                   // integrator substeps of this step, 2..16
  int layerMask = 0;                  // layers the probes hit
  int probeLayer = -1;                // layer the probes are cast for: what excludes it is not hit
  float deltaTime = 0.0f;             // s, physics step length
  platform::Vector3 position;         // m, body position
  platform::Quaternion rotation;      // body rotation
  VEXA_BodyState body;                // body state of this step
  platform::Vector3 linearImpulse;    // N·s through the centre of mass, written by the solve
  platform::Vector3 angularImpulse;   // N·m·s about the centre of mass, written by the solve
};

class VEXA_WheelSolverWorld {
 public:
  static constexpr int WheelsPerJob = 8;      // wheels' probe groups per worker batch, at most
  static constexpr int VehiclesPerJob = 8;    // vehicles per worker batch of prepare, validate and solve
  static constexpr int OwnHitCapacity = 256;  // hits gathered by one re-cast
  static constexpr int SamplesPerWheel = 7;   // sphere probes per wheel
  static constexpr int BufferCount = 32;      // persistent buffers owned by the world

  // The persistent buffers, by world wheel (W), sample (S = 7 W) or vehicle (V).
  struct Buffers {
    platform::NativeArray<VEXA_WheelSolverSlot> slots;                 // V
    platform::NativeArray<VEXA_WheelSolverConstants> constants;        // W
    platform::NativeArray<VEXA_ContactSettings> contactSettings;       // W
    platform::NativeArray<VEXA_WheelSettingsCache> settingsCache;      // W
    platform::NativeArray<VEXA_SuspensionSettings> suspension;         // W
    platform::NativeArray<VEXA_SuspensionDerived> derived;             // W
    platform::NativeArray<VEXA_TireParams> tires;                      // W
    platform::NativeArray<VEXA_WheelState> states;                     // W, carried across rebuilds
    platform::NativeArray<VEXA_ContactFrame> frames;                   // W
    platform::NativeArray<VEXA_ContactResult> contacts;                // W
    platform::NativeArray<float> axial;                                // W, N along the axis
    platform::NativeArray<float> drive;                                // W, N·m
    platform::NativeArray<float> brake;                                // W, N·m
    platform::NativeArray<float> steer;                                // W, rad
    platform::NativeArray<VEXA_WheelAlignmentInput> alignment;         // W
    platform::NativeArray<float> muLongitudinal;                       // W, friction scale
    platform::NativeArray<float> muLateral;                            // W, friction scale
    platform::NativeArray<std::uint8_t> live;                          // W, 1 when the wheel takes part
    platform::NativeArray<VEXA_WheelStepInput> inputs;                 // W
    platform::NativeArray<VEXA_WheelStepOutput> outputs;               // W
    platform::NativeArray<VEXA_ContactSample> samples;                 // S
    platform::NativeArray<platform::SpherecastCommand> commands;       // S
    platform::NativeArray<platform::RaycastHit> results;               // S
    platform::NativeArray<VEXA_SampleHit> hits;                        // S
    platform::NativeArray<VEXA_ValidatedSample> validatedSamples;      // S
    platform::NativeArray<std::uint8_t> hasValidSamples;               // W
    platform::NativeArray<int> executionMarks;                         // 3
    platform::NativeArray<platform::SpherecastCommand> ownHitCommand;  // 1
    platform::NativeArray<platform::RaycastCommand> fallbackCommand;   // 1
    platform::NativeArray<platform::RaycastHit> ownHitResults;         // 256
    platform::NativeArray<platform::RaycastHit> fallbackResults;       // W
    platform::NativeArray<VEXA_FallbackHit> fallbackHits;              // W
  };

  // Writes frames, samples and cast commands from the slots and constants.
  struct PrepareJob {
    std::span<const VEXA_WheelSolverSlot> slots;
    std::span<const VEXA_WheelSolverConstants> constants;
    std::span<const VEXA_ContactSettings> settings;
    std::span<const float> steer;
    std::span<VEXA_ContactFrame> frames;
    std::span<VEXA_ContactSample> samples;
    std::span<platform::SpherecastCommand> commands;
    std::span<int> marks;
    // Runs over vehicles [0, vehicleCount) on the workers and waits.
    void Schedule(int vehicleCount);
    void Run(int beginVehicle, int endVehicle);
  };

  // Turns cast results into sample hits and validates them.
  struct ValidateContactsJob {
    std::span<const VEXA_WheelSolverSlot> slots;
    std::span<const VEXA_ContactSettings> settings;
    std::span<const VEXA_WheelSettingsCache> settingsCache;
    std::span<const VEXA_ContactFrame> frames;
    std::span<const VEXA_ContactSample> samples;
    std::span<const platform::RaycastHit> results;
    std::span<const std::uint8_t> live;
    std::span<VEXA_SampleHit> hits;
    std::span<VEXA_ValidatedSample> validatedSamples;
    std::span<std::uint8_t> hasValidSamples;
    std::span<int> marks;
    // Runs over vehicles [0, vehicleCount) on the workers and waits.
    void Schedule(int vehicleCount);
    void Run(int beginVehicle, int endVehicle);
  };

  // Contacts, suspension, anti-roll, alignment and the substepped integration.
  struct SolveJob {
    std::span<const VEXA_WheelAlignmentInput> alignment;
    std::span<const float> steer;
    std::span<const VEXA_WheelSolverConstants> constants;
    std::span<const VEXA_ContactSettings> settings;
    std::span<const VEXA_WheelSettingsCache> settingsCache;
    std::span<const VEXA_SuspensionSettings> suspension;
    std::span<const VEXA_SuspensionDerived> derived;
    std::span<const VEXA_TireParams> tires;
    std::span<const VEXA_ContactFrame> frames;
    std::span<const VEXA_ValidatedSample> validatedSamples;
    std::span<const VEXA_FallbackHit> fallbackHits;
    std::span<const float> drive;
    std::span<const float> brake;
    std::span<const float> muLongitudinal;
    std::span<const float> muLateral;
    std::span<const std::uint8_t> live;
    std::span<const VEXA_SampleHit> hits;
    std::span<VEXA_WheelSolverSlot> slots;
    std::span<VEXA_WheelState> states;
    std::span<VEXA_ContactResult> contacts;
    std::span<float> axial;
    std::span<VEXA_WheelStepInput> inputs;
    std::span<VEXA_WheelStepOutput> outputs;
    std::span<int> marks;
    platform::Vector3 gravity;  // m/s², the physics gravity vector
    // Runs over vehicles [0, vehicleCount) on the workers and waits.
    void Schedule(int vehicleCount);
    void Run(int beginVehicle, int endVehicle);
  };

  // Registry.
  static void Register(VEXA_WheelSolver* solver);
  static void Unregister(VEXA_WheelSolver* solver);
  static void EnsureBuilt();
  static void Rebuild();
  static void DisposeAll();
  static void Clear();
  static void OnQuitting();
  static void ResetStatics();

  // Step.
  static void StepFixed();
  static void Step(float deltaTime);
  static void FilterOwnHits();
  static void FindRayFallbacks();
  // The nearest hit along the sample's sweep (a ray when `ray`), cast with the
  // slot's layers, whose collider is not attached to `body`; an empty hit when
  // there is none.
  static platform::RaycastHit FirstExternalHit(const VEXA_ContactSample& sample, const VEXA_WheelSolverSlot& slot,
                                               const platform::Rigidbody* body, bool ray);
  // Every job here runs compiled: a mark keeps the 1 its job wrote.
  static void MarkManaged(int& mark) { static_cast<void>(mark); }

  // Accessors by a bound vehicle and its local wheel index.
  static VEXA_ContactResult GetContact(const VEXA_WheelSolver* solver, int wheel);
  static VEXA_WheelStepOutput GetOutput(const VEXA_WheelSolver* solver, int wheel);
  static VEXA_WheelState GetState(const VEXA_WheelSolver* solver, int wheel);
  static void SetState(const VEXA_WheelSolver* solver, int wheel, const VEXA_WheelState& state);
  static float GetAxialForce(const VEXA_WheelSolver* solver, int wheel);
  // Accessors by world wheel index.
  static VEXA_TireParams GetTire(int worldWheel);
  static VEXA_WheelSolverConstants GetConstants(int worldWheel);
  static VEXA_SuspensionSettings GetSuspension(int worldWheel);
  static VEXA_WheelStepInput GetInput(int worldWheel);
  static float GetDrive(int worldWheel);
  static float GetBrake(int worldWheel);

  // Stores the sprung-mass override; true when it differs from the stored one.
  static bool RefreshSprungMassOverride(int worldWheel, float value);
  // Recomputes the wheel's settings cache from its contact settings.
  static void RefreshContactSettings(int worldWheel);

  // Registered vehicles.
  static int Count();
  // Element count × element size summed over the 32 buffers.
  static std::size_t AllocatedNativeBytes();
  // The registered vehicles in registry order.
  static std::span<const platform::Ref<VEXA_WheelSolver>> Vehicles();
  // The buffers, for the vehicles' gather and apply and for tools.
  static Buffers& Data();

  // Diagnostics of the last step.
  static std::int64_t LastPrepareTicks;       // high-resolution clock ticks
  static std::int64_t LastSweepTicks;         // ticks
  static std::int64_t LastSolveTicks;         // ticks
  static bool LastStepRanCompiled;            // every job ran compiled
  static bool LastStepRanManaged;             // every job ran managed (never)
  static int StepCount;                       // steps run
  static double LastStepMilliseconds;         // ms of the whole step
  static std::array<double, 4> LastStageMilliseconds;  // ms of prepare, sweep, solve, apply

 private:
  static std::vector<platform::Ref<VEXA_WheelSolver>> vehicles;
  static std::vector<platform::Ref<VEXA_WheelSolver>> rebuildVehicles;
  static bool dirty;
  static double lastFixedTime;  // physics time of the last step run, NaN after a clear
};

}  // namespace QuorvaneGames
