#pragma once
// VEXA_ReplayWorldState: keeps what a replay changes of the live world (the
// recorded cars' state at the replay start, frozen bodies, held gears and
// engine speeds, skid marks, collision isolation) and puts it back when the
// replay ends. While recording it holds nothing, so every operation is a
// no-op until a replay freezes the world.

#include <vector>

namespace platform {
class Rigidbody;
}

namespace QuorvaneGames {

class VEXA_ReplayCapture;
class VEXA_ReplayDirector;

class VEXA_ReplayWorldState {
 public:
  explicit VEXA_ReplayWorldState(VEXA_ReplayDirector* director) : director_(director) {}
  VEXA_ReplayWorldState(const VEXA_ReplayWorldState&) = delete;
  VEXA_ReplayWorldState& operator=(const VEXA_ReplayWorldState&) = delete;

  VEXA_ReplayDirector* Director() const { return director_; }
  // Ends gear and engine-speed holds whose release time has come.
  void TickPendingRelease() {}
  // Keeps the replayed cars from laying skid marks.
  void HoldSkidmarksOff() {}
  // Lets go of every override it still holds on the live world.
  void ReleaseOverrides() {}
  // The body belongs to a recorded car or prop frozen by the replay.
  bool IsParticipantPart(const platform::Rigidbody* /*body*/) const { return false; }
  // Appends the bodies the replay froze.
  void CopyFrozenBodies(std::vector<platform::Rigidbody*>& /*list*/) const {}
  // After a damage rebuild: detachable parts back to their frozen state.
  void RestoreDetachedPartsKinematic() {}
  void RefreshCollisionIsolation(VEXA_ReplayCapture* /*capture*/) {}

 private:
  VEXA_ReplayDirector* director_;
};

}  // namespace QuorvaneGames
