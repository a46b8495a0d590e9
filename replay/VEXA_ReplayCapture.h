#pragma once
// VEXA_ReplayCapture: the recording side of the replay. It chooses which
// vehicles (slots) and loose bodies (props) are recorded, writes their state
// into the ring buffer twice in every recorded physics step (the early sample
// before any vehicle module ran, the late one after the drivetrain), turns
// collisions of recorded vehicles into impact events and keeps the damage
// snapshots taken just before damaging impacts. It listens to the vehicles'
// collision entries from its creation until it is disposed.
//
// Every array is sized once from the buffer's counts and each slot keeps its
// car's modules, so a recording step allocates nothing; only a new damage
// snapshot does.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "vexa/damage/VEXA_DamageData.h"
#include "vexa/platform/app/reflection.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Collider;
class Collision;
class Rigidbody;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_DetachablePart;
class VEXA_Engine;
class VEXA_Gearbox;
class VEXA_ReplayBuffer;
class VEXA_ReplayDirector;
class VEXA_WheelCollider;

// Faults a capture can be made to show, for tests of code that must catch
// them; all off by default.
struct VEXA_ReplayCaptureTestFaults {
  std::size_t sampleAllocationBytes = 0;  // heap bytes SampleLate allocates (and keeps until the next) ...
  int sampleAllocationEvery = 1;          // ... in every n-th call of each capture
  bool playerNeverDisplaces = false;      // a player without a slot never takes a filled one
};

class VEXA_ReplayCapture {
  PLATFORM_REFLECTION_ACCESS(VEXA_ReplayCapture)

 public:
  static constexpr int CANDIDATE_CAPACITY = 64;
  static constexpr int OVERLAP_CAPACITY = 128;
  static constexpr int KEEP_RANK_MARGIN = 4;
  static constexpr float TELEPORT_DISTANCE_SQR = 400.0f;  // a 20 m jump
  static constexpr std::int64_t SNAPSHOT_SHARE_FRAMES = 25;
  static constexpr float DAMAGE_IMPULSE_SCALE = 7500.0f;
  static constexpr int MAX_WHEELS = 8;  // wheels kept per slot

  struct SnapshotEntry {
    std::int32_t id = -1;
    std::int32_t slot = -1;  // the car's slot when taken
    platform::Ref<VEXA_CarController> car;
    std::int64_t frame = -1;  // the frame the snapshot belongs to
    std::shared_ptr<VEXA_DamageData::VEXA_DamageSnapshot> snapshot;
  };

  // Faults for tests of code that must catch them; shared by every capture.
  static inline VEXA_ReplayCaptureTestFaults testFaults{};

  // Sizes everything from the buffer and subscribes to collision entries.
  VEXA_ReplayCapture(VEXA_ReplayDirector* director, VEXA_ReplayBuffer* buffer);
  ~VEXA_ReplayCapture();
  VEXA_ReplayCapture(const VEXA_ReplayCapture&) = delete;
  VEXA_ReplayCapture& operator=(const VEXA_ReplayCapture&) = delete;

  const std::vector<platform::Ref<VEXA_CarController>>& Slots() const { return slots_; }
  const std::vector<platform::Ref<platform::Rigidbody>>& Props() const { return props_; }
  std::int64_t SnapshotBytes() const { return snapshotBytes_; }
  int SnapshotCount() const { return static_cast<int>(snapshots_.size()); }
  std::int64_t SlotFirstFrame(int slot) const;
  std::int64_t PropFirstFrame(int prop) const;
  // Wheel records kept for the slot's car (0 for an empty slot).
  int SlotWheelCount(int slot) const;
  // The first recorded frames of a filled slot or prop, for a capture over a
  // buffer that was filled before its slots were set (a played clip).
  void SetSlotFirstFrame(int slot, std::int64_t frame);
  void SetPropFirstFrame(int prop, std::int64_t frame);
  // The car's slot; -1 for none or an unrecorded car.
  int SlotOf(const VEXA_CarController* car) const;
  // The held snapshot of that id; none for a negative or evicted id.
  const VEXA_DamageData::VEXA_DamageSnapshot* GetSnapshot(std::int32_t id) const;
  std::int64_t SnapshotFrame(std::int32_t id) const;
  bool HasSnapshotFor(const VEXA_CarController* car) const;

  // The participant and prop searches, about once per second while recording.
  void RefreshParticipants();
  void RefreshProps();
  // The two samples of a recorded step.
  void SampleEarly(std::int64_t frame);
  void SampleLate(std::int64_t frame);

  // Clip playback: slot (prop) i is forced to entry i; missing entries clear it.
  void OverrideSlots(const std::vector<VEXA_CarController*>& cars);
  void OverrideProps(const std::vector<platform::Rigidbody*>& bodies);

  // Drops what was recorded after `frame` (live play resumes from it).
  void TruncateAfter(std::int64_t frame);
  // Ends the capture: unsubscribes and frees the snapshots. Safe to repeat.
  void Dispose();

 private:
  void OnCollisionEnter(VEXA_CarController* car, const platform::Collision& collision);
  std::int32_t SnapshotForImpact(VEXA_CarController* car, int slot, std::int64_t frame);
  void EvictSnapshots();
  void RemoveSnapshotAt(std::size_t index);

  void InsertCandidate(VEXA_CarController* car, float distanceSqr);
  int RankOf(const VEXA_CarController* car) const;
  void AssignSlot(int slot, VEXA_CarController* car);
  void ClearSlot(int slot);
  void AssignProp(int prop, platform::Rigidbody* body, VEXA_DetachablePart* part);
  void ClearProp(int prop);
  bool PropListed(const platform::Rigidbody* body) const;
  static bool Recordable(VEXA_CarController* car);
  bool SlotCarActive(int slot) const;

  VEXA_ReplayDirector* director_ = nullptr;
  VEXA_ReplayBuffer* buffer_ = nullptr;
  int vehicleCount_ = 0;
  int wheelCount_ = 0;  // wheel records per slot (at most MAX_WHEELS kept)
  int propCount_ = 0;

  std::vector<platform::Ref<VEXA_CarController>> slots_;
  std::vector<std::int64_t> slotFirstFrame_;
  std::vector<platform::Ref<platform::Rigidbody>> slotRigid_;
  std::vector<std::array<platform::Ref<VEXA_WheelCollider>, MAX_WHEELS>> slotWheels_;
  std::vector<int> slotWheelCount_;
  std::vector<platform::Ref<VEXA_Engine>> slotEngine_;
  std::vector<platform::Ref<VEXA_Gearbox>> slotGearbox_;
  std::vector<platform::Vector3> slotLastPosition_;
  std::vector<std::uint8_t> slotHasLastPosition_;

  std::vector<platform::Ref<platform::Rigidbody>> props_;
  std::vector<std::int64_t> propFirstFrame_;
  std::vector<std::int64_t> propOutOfRangeSince_;
  std::vector<platform::Ref<VEXA_DetachablePart>> propPart_;
  std::vector<std::uint8_t> propHadPart_;  // the prop was taken as a broken panel

  std::array<float, CANDIDATE_CAPACITY> candidateDistance_{};
  std::array<VEXA_CarController*, CANDIDATE_CAPACITY> candidateCar_{};
  int candidateCount_ = 0;
  std::array<platform::Collider*, OVERLAP_CAPACITY> overlapBuffer_{};

  std::vector<SnapshotEntry> snapshots_;
  std::int32_t nextSnapshotId_ = 0;
  std::int64_t snapshotBytes_ = 0;
  bool disposed_ = false;
  bool budgetExceededByFloorWarned_ = false;
  std::int64_t testSampleCalls_ = 0;
  std::unique_ptr<std::byte[]> testAllocation_;
};

}  // namespace QuorvaneGames

// Named access for the test harnesses: the latch that the snapshots kept by
// the eviction floor alone exceed the budget.
PLATFORM_REFLECTED_FIELDS(QuorvaneGames::VEXA_ReplayCapture,
                          PLATFORM_REFLECT_AS("budgetExceededByFloorWarned", budgetExceededByFloorWarned_))
