#pragma once
// PhysicsWorld: the runtime service that owns the simulation. The runtime
// steps it once per fixed step with exactly that step and dispatches its
// contact and trigger callbacks right after (see collision.h and the order
// below). Physics (physics.h) is the facade over the current runtime's world.
//
// Callbacks, after each step, on the main thread, from a snapshot taken after
// the step: first the collision reports, then the trigger reports, each in
// ascending order of the pair's collider creation order (lower-created
// collider first, then the other). Each report goes to the behaviours (in
// component order, disabled ones included) of the first collider's object,
// then of its body's object when that is another object, then the same for
// the second collider. Objects that are inactive get nothing. Enter comes on
// the first step two colliders touch, Stay on every later step they touch
// while a side is awake, Exit on the first step they no longer do. A pair
// whose bodies are all asleep sends nothing until one wakes.
//
// A pair that ends because a side was disabled (the collider, its object or
// its body's detectCollisions), because the pair was ignored, or because its
// layer pair was turned off gets its Exit after the next step, to the sides
// still active. A pair that ends because a side was destroyed gets no Exit,
// and every report naming a collider whose destruction was requested is
// skipped (also later reports of the same snapshot when a handler destroys
// one). Handlers may destroy objects, switch bodies to kinematic and ignore
// pairs: the changes apply at the next sync.

#include <cstdint>
#include <memory>

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/runtime/runtime.h"

namespace platform {

namespace detail {
class WorldImpl;
}

class PhysicsWorld final : public RuntimeService {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The current runtime's world, added to it on first use.
  static PhysicsWorld& Current();
  // The current runtime's world if it has one.
  static PhysicsWorld* CurrentOrNull();

  void BeginFrame() override;
  void SimulateStep(float step) override;
  void AfterSimulateStep() override;
  void AfterFixedSteps() override;

  // Counts of what the world simulates now (after the last sync).
  int bodyCount() const;
  int colliderCount() const;
  // Bodies and colliders whose poses the last sync compared with their
  // Transforms: all of them after a change of structure or parents, else
  // only those whose Transforms (or parents) were written since (for tests).
  std::size_t lastSyncVisited() const;
  // Steps simulated so far.
  std::uint64_t stepCount() const;
  // Wall time of the last step's simulation and its callbacks, ms (for
  // benchmarks and profiling overlays).
  double lastStepMilliseconds() const { return lastStepMilliseconds_; }
  // Of that, the rigid-body world's own step alone (collision detection, the
  // constraint solve and integration), ms.
  double lastSimulationMilliseconds() const;

  detail::WorldImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<detail::WorldImpl> impl_;
  std::int64_t stepStartTicks_ = 0;
  double lastStepMilliseconds_ = 0.0;
};

}  // namespace platform
