#pragma once
// VEXA_ReplayPlayback: steps a replay through the ring buffer and applies its
// frames to the frozen world. The early step places the recorded cars (pose,
// velocity, inputs, gear, engine, lamps, wheel slips) and parks cars absent
// from a frame far below the scene; the late step writes turbo state, the
// recorded impacts and the prop poses of the same frame. It also chooses the
// playable window, rebuilds each car's damage from its damage snapshots at the
// start and at every seek, and lists the window's impacts for the timeline.
//
// Every array is sized at construction and each slot's modules are cached
// when the window is prepared, so the per-step calls allocate nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexa/damage/VEXA_DamageData.h"
#include "vexa/platform/app/reflection.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/replay/VEXA_ReplayFrames.h"

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_Engine;
class VEXA_Gearbox;
class VEXA_Input;
class VEXA_Inputs;
class VEXA_Lights;
class VEXA_ReplayBuffer;
class VEXA_ReplayCapture;
class VEXA_ReplayDirector;
class VEXA_WheelCollider;

// Faults a playback can be made to show, for tests of code that must catch
// them; all off by default.
struct VEXA_ReplayPlaybackTestFaults {
  bool rewindKeepsVelocities = false;  // rewinding steps frames back but pins the recorded velocities unnegated
  bool windowFloorsOnCutsOnly = false;  // the window ignores the player's slot restart
};

class VEXA_ReplayPlayback {
 public:
  // Faults for tests of code that must catch them; shared by every playback.
  static inline VEXA_ReplayPlaybackTestFaults testFaults{};
  static constexpr float PARK_DEPTH = 10000.0f;       // m below the last pose
  static constexpr float TIMELINE_IMPULSE = 500.0f;   // N·s
  static constexpr int MAX_TRIM_PASSES = 4096;
  static constexpr std::int32_t CLIP_DAMAGE_FLAG = 4;  // a clip event that damaged its car

  VEXA_ReplayPlayback(VEXA_ReplayDirector* director, VEXA_ReplayBuffer* buffer, VEXA_ReplayCapture* capture);
  ~VEXA_ReplayPlayback();
  VEXA_ReplayPlayback(const VEXA_ReplayPlayback&) = delete;
  VEXA_ReplayPlayback& operator=(const VEXA_ReplayPlayback&) = delete;

  VEXA_ReplayDirector* Director() const { return director_; }
  VEXA_ReplayBuffer* Buffer() const { return buffer_; }
  VEXA_ReplayCapture* Capture() const { return capture_; }

  // ---- Per physics step ----
  // The early phase of a replayed step: advances and applies the playhead's frame.
  void EarlyStep();
  // The early phase while paused: holds the frame on screen.
  void HoldStep();
  // The late phase: turbo state, recorded impacts and prop poses.
  void LateStep();

  // ---- Window, seeking, end ----
  // Chooses the playable window inside [windowStart, windowEnd] and returns
  // its length in seconds; a later start is explained in the director's
  // start message.
  float PrepareWindow(std::int64_t windowStart, std::int64_t windowEnd);
  // Begins on the prepared window (the whole buffer when none is prepared).
  void Begin();
  void Begin(std::int64_t windowStart, std::int64_t windowEnd);
  // Moves the playhead (clamped to the window) and rebuilds the damage.
  void SeekTo(std::int64_t target);
  void End();

  // ---- State ----
  std::int64_t frame = -1;
  bool Rewinding = false;   // set by the director
  bool ClipMode = false;    // this playback plays a loaded clip
  float FrameScale = 1.0f;  // clip frames per physics step

  bool IsActive() const { return active_; }
  bool IsPrepared() const { return prepared_; }
  std::int64_t Frame() const { return frame; }
  double FramePosition() const { return FrameScale != 1.0f ? framePos_ : static_cast<double>(frame); }
  float CurrentBlend() const { return FrameScale != 1.0f ? static_cast<float>(framePos_ - static_cast<double>(frame)) : 0.0f; }
  std::int64_t WindowStart() const { return windowStart_; }
  std::int64_t WindowEnd() const { return windowEnd_; }
  float WindowSeconds() const;
  int FocusSlot = -1;

  // The replayed vehicle of a slot; none out of range or without a live car.
  VEXA_CarController* SlotVehicle(int slot) const;
  bool IsSlotPresent(int slot, std::int64_t f) const;
  int AppliedImpacts(int slot) const;
  std::int64_t AppliedThrough(int slot) const;
  bool IsParked(int slot) const;
  std::int32_t BaseSnapshotId(int slot) const;

  // ---- Timeline ----
  int ImpactCount() const { return impactCount_; }
  float ImpactTime(int i) const;
  int ImpactEventIndex(int i) const;

  // A held snapshot may serve as a slot's base.
  static bool SnapshotUsableAsBase(bool exists, std::int64_t created, std::int64_t slotFirst, std::int64_t windowStart,
                                   std::int64_t oldestFrame);
  std::int64_t SnapshotCreationFrame(std::int32_t id) const;

  // The harnesses reach the per-slot clip-start damage bases by name.
  PLATFORM_REFLECTION_ACCESS(VEXA_ReplayPlayback)

 private:
  struct Pose {
    platform::Vector3 position, velocity, angularVelocity;
    platform::Quaternion rotation;
  };

  void FractionalStep();
  // -1 while rewinding (the pinned velocities run backwards), else 1.
  float VelocitySign() const;
  void ApplyFrame(std::int64_t f, float velocitySign, float blend);
  void ReachedEnd();
  void ReachedStart();
  bool SlotAlive(int slot);
  // A slot with a live car or body, present in frame f: unparked and true.
  // Absent there: parked, false; no car or body at all: false.
  bool PlaceSlot(int slot, std::int64_t f);
  void Park(int slot);
  void Unpark(int slot);
  void SlipOverrideOff(int slot);
  void ApplyImpactsAt(std::int64_t f);
  void ApplyImpactsUpTo(std::int64_t f);
  void ApplyEvent(const VEXA_ReplayEvent& e);
  void PoseProps(std::int64_t f);
  void Teleport(std::int64_t t);
  void CacheSlot(int slot);
  void ResolveBaseSnapshots();
  void BuildTimeline();
  bool ReapplyDamage(int slot, std::int64_t from, std::int64_t to);
  bool SyncDamage(int slot, std::int64_t target);
  bool RebuildFrom(int slot, const VEXA_DamageData::VEXA_DamageSnapshot* snapshot, std::int64_t from, std::int64_t to);
  bool RewindClipDamage(int slot, std::int64_t from, std::int64_t target);
  void EnsureClipBase();
  bool SnapshotFits(int slot, const VEXA_DamageData::VEXA_DamageSnapshot& snapshot) const;
  void AbandonClipBase(int slot);
  int PlayerSlot() const;
  void SetStartMessage(const std::string& message, bool onlyWhenEmpty);

  VEXA_ReplayDirector* director_;
  VEXA_ReplayBuffer* buffer_;
  VEXA_ReplayCapture* capture_;
  int slotCount_ = 0;
  std::vector<platform::Ref<VEXA_CarController>> cars_;
  std::vector<platform::Ref<platform::Rigidbody>> rigids_;
  std::vector<platform::Ref<VEXA_Input>> inputs_;
  std::vector<platform::Ref<VEXA_Gearbox>> gearboxes_;
  std::vector<platform::Ref<VEXA_Engine>> engines_;
  std::vector<platform::Ref<VEXA_Lights>> lights_;
  std::vector<std::shared_ptr<VEXA_Inputs>> slotInputs_;
  std::vector<std::vector<platform::Ref<VEXA_WheelCollider>>> wheels_;
  std::vector<std::int64_t> slotStart_, slotFirst_;
  std::vector<std::uint8_t> parked_, parkedWasKinematic_;
  std::vector<platform::Vector3> lastPosition_;
  std::vector<std::int64_t> appliedThrough_;
  std::vector<std::int32_t> appliedImpacts_;
  std::vector<std::int32_t> baseSnapshotId_;
  std::vector<std::int64_t> baseSnapshotFrame_;
  std::vector<std::int32_t> impactIndex_;
  int impactCount_ = 0;
  bool holdFirst_ = false;
  std::int32_t eventCursor_ = 0;
  bool active_ = false;
  bool prepared_ = false;
  double framePos_ = 0.0;
  std::vector<std::unique_ptr<VEXA_DamageData::VEXA_DamageSnapshot>> clipBaseSnapshots_;
  bool clipBaseCaptured_ = false;
  std::int64_t windowStart_ = -1, windowEnd_ = -1;
};

}  // namespace QuorvaneGames

// "clipBaseSnapshots": the clip-start damage base of each slot (empty once abandoned).
PLATFORM_REFLECTED_FIELDS(QuorvaneGames::VEXA_ReplayPlayback,
                          PLATFORM_REFLECT_AS("clipBaseSnapshots", clipBaseSnapshots_))
