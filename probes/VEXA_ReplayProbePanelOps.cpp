// What the replay probe's panel, Task-12 and late single sections share:
// the two log counters, press and release on the panel's scrub handlers,
// the world-state record around a replay with its read and compare, the
// skid-mark count and the skid drive, and the gate that the wheel's list of
// detached debris clones drops destroyed entries.

#include <cmath>
#include <string>
#include <vector>

#include "vexa/core/VEXA.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/effects/VEXA_Skidmarks.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/event_system.h"
#include "vexa/platform/ui/pointer_events.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/panel/VEXA_UI_ReplayPointerInput.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

constexpr std::size_t kPanelOpsUICut = 160;   // characters of the panel counter's first line
constexpr std::size_t kPanelOpsT12Cut = 200;  // characters of the Task-12 counter's first line

// Counts one line into errors or warnings; the first counted line becomes
// "<kind>: " + its text cut to `cut` characters while `first` is empty.
void PanelOpsCount(const platform::LogLine& line, int& errors, int& warnings, std::string& first, std::size_t cut) {
  // Plain log lines return inside the switch, so they neither raise a counter nor reach the code
  // below that may fill `first`. Asserts and exceptions share the error counter with errors.
  switch (line.kind) {
    case platform::LogKind::Error:
    case platform::LogKind::Assert:
    case platform::LogKind::Exception: ++errors; break;
    case platform::LogKind::Warning: ++warnings; break;
    case platform::LogKind::Log: return;
  }
  // The slot goes to whichever counted line arrives first, so an early warning holds it even if
  // errors follow. The cut applies to the message alone, so the stored string is longer than `cut`
  // by the kind name and ": " when the message is long.
  if (first.empty()) first = std::string(platform::LogKindName(line.kind)) + ": " + line.text.substr(0, cut);
}

// The leading space lets SameWorld append fragments one after another without a separator of its
// own; x is the earlier value and y the later one.
std::string PanelOpsFlag(const char* name, bool x, bool y) {
  return std::string(" ") + name + " " + platform::FormatBool(x) + "->" + platform::FormatBool(y);
}

// Returns an empty string when the two points are no more than 0.1 mm apart. SameWorld relies on
// that: it appends the result without a test and then judges equality by whether its text is still
// empty.
std::string PanelOpsMoved(const char* name, platform::Vector3 x, platform::Vector3 y) {
  const float distance = platform::Vector3::Distance(x, y);
  if (!(distance > 0.0001f)) return {};
  return std::string(" ") + name + " moved " + platform::Format(distance, "G3") + "m";
}

// A missing body reads as not kinematic, so an object that is absent from both records adds no
// difference.
bool PanelOpsKinematic(const platform::Rigidbody* body) { return body != nullptr && body->isKinematic(); }

// A missing body yields the default vector. Absent in both records it counts as unmoved; if it
// disappears between them, its distance from that default vector is what gets reported.
platform::Vector3 PanelOpsPosition(const platform::Rigidbody* body) {
  return body != nullptr ? body->position() : platform::Vector3{};
}

// Takes over the null test for the vehicle, so ReadWorld can pass on a car that may be gone and
// hand the result straight to the two helpers above.
platform::Rigidbody* PanelOpsBody(VEXA_CarController* vehicle) {
  return vehicle != nullptr ? vehicle->Rigid().get() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Log counters

void VEXA_ReplayProbe::OnUILog(const platform::LogLine& line) {
  PanelOpsCount(line, uiLoggedErrors, uiLoggedWarnings, uiFirstLog, kPanelOpsUICut);
}

void VEXA_ReplayProbe::OnT12Log(const platform::LogLine& line) {
  // The test comes before PanelOpsCount, so a marked line changes neither the two counters nor the
  // stored first line.
  if (line.text.find(T12_INJECTED_MARKER) != std::string::npos) return;  // provoked by the probe itself
  PanelOpsCount(line, t12Errors, t12Warnings, t12FirstLog, kPanelOpsT12Cut);
}

// The flag makes repeated calls harmless, since one subscription is made and later calls return at
// once. The callback holds a plain `this`, so the subscription must not outlive the probe.
void VEXA_ReplayProbe::HookT12Log() {
  if (t12LogHooked) return;
  platform::Debug::Subscribe(T12LogKey(), [this](const platform::LogLine& line) { OnT12Log(line); });
  t12LogHooked = true;
}

// ---------------------------------------------------------------------------
// Pointer operations

void VEXA_ReplayProbe::Press(platform::GameObject* target) {
  // The handler is looked up on the target object and called directly, without the event system
  // choosing what lies under the pointer. A null target or one without the handler makes the call
  // do nothing and report nothing, so a caller has to judge success by the effect.
  VEXA_UI_ReplayScrubHandler* handler = target != nullptr ? target->GetComponent<VEXA_UI_ReplayScrubHandler>() : nullptr;
  if (handler == nullptr) return;
  platform::PointerEventData pointer = MakePointer(platform::EventSystem::current(), 0, {});
  handler->OnPointerDown(pointer);
}

void VEXA_ReplayProbe::Release(platform::GameObject* target) {
  VEXA_UI_ReplayScrubHandler* handler = target != nullptr ? target->GetComponent<VEXA_UI_ReplayScrubHandler>() : nullptr;
  if (handler == nullptr) return;
  // A fresh event rather than the one from Press, but with the same pointer id 0 and the same
  // default position, so both ends of the gesture describe one pointer.
  platform::PointerEventData pointer = MakePointer(platform::EventSystem::current(), 0, {});
  handler->OnPointerUp(pointer);
}

// Both positions get the same value, so the event describes a pointer that has not travelled since
// it was pressed. A drag needs `position` changed afterwards by the caller.
platform::PointerEventData VEXA_ReplayProbe::MakePointer(platform::EventSystem* es, int pointerId,
                                                         platform::Vector2 position) {
  platform::PointerEventData pointer;
  pointer.eventSystem = es;
  pointer.pointerId = pointerId;
  pointer.position = position;
  pointer.pressPosition = position;
  return pointer;
}

// ---------------------------------------------------------------------------
// World state

VEXA_ReplayProbe::T12WorldState VEXA_ReplayProbe::ReadWorld(VEXA_CarController* other, platform::Rigidbody* prop,
                                                            platform::Collider* a, platform::Collider* b) const {
  // Reading changes nothing in the world, and each absent object falls back to false, 0 or the
  // default vector. The record can therefore be taken before, during and after a replay, even when
  // a car, the prop or a collider is missing.
  T12WorldState w;
  VEXA_CarController* vehicle = car.get();
  w.active = VEXA_ReplayDirector::IsActive();
  w.timeScale = platform::Time::timeScale();
  w.audioPause = platform::AudioListener::pause();
  const platform::Rigidbody* carBody = PanelOpsBody(vehicle);
  const platform::Rigidbody* otherBody = PanelOpsBody(other);
  w.carKinematic = PanelOpsKinematic(carBody);
  w.otherKinematic = PanelOpsKinematic(otherBody);
  w.propKinematic = PanelOpsKinematic(prop);
  const VEXA_Input* carInput = vehicle != nullptr ? vehicle->Inputs().get() : nullptr;
  const VEXA_Input* otherInput = other != nullptr ? other->Inputs().get() : nullptr;
  // The lock belongs to the input component, so a car without one reads as unlocked.
  w.carLocked = carInput != nullptr && carInput->replayLocked;
  w.otherLocked = otherInput != nullptr && otherInput->replayLocked;
  w.carGate = vehicle != nullptr && vehicle->replaySuppressLiveContacts;
  w.otherGate = other != nullptr && other->replaySuppressLiveContacts;
  const VEXA_Damage* damage = vehicle != nullptr ? vehicle->Damage().get() : nullptr;
  // No damage component and a filter of 0 give the same value here, so the comparison cannot tell
  // these two cases apart.
  w.carFilter = damage != nullptr ? damage->damageFilter : 0;
  // The null tests must stay in front, because the physics query takes both colliders by
  // reference.
  w.pairIgnored = a != nullptr && b != nullptr && platform::Physics::GetIgnoreCollision(*a, *b);
  w.carPosition = PanelOpsPosition(carBody);
  w.otherPosition = PanelOpsPosition(otherBody);
  w.propPosition = PanelOpsPosition(prop);
  return w;
}

// Compares x, the earlier record, with y, the later one, and returns true exactly when no
// difference was written. A field added to the record needs its own line here, otherwise a change
// in it goes unnoticed. `diff` is cleared first, so the caller may reuse one string.
bool VEXA_ReplayProbe::SameWorld(const T12WorldState& x, const T12WorldState& y, std::string& diff) {
  diff.clear();
  if (x.active != y.active) diff += " active " + platform::FormatBool(x.active) + "->" + platform::FormatBool(y.active);
  // Compared without tolerance: a time scale that comes back as nearly the old value counts as a
  // difference. Only the positions below have some slack.
  if (x.timeScale != y.timeScale)
    diff += " timeScale " + platform::FormatFloat(x.timeScale) + "->" + platform::FormatFloat(y.timeScale);
  if (x.audioPause != y.audioPause) diff += PanelOpsFlag("audioPause", x.audioPause, y.audioPause);
  if (x.carKinematic != y.carKinematic) diff += PanelOpsFlag("car.kinematic", x.carKinematic, y.carKinematic);
  if (x.otherKinematic != y.otherKinematic)
    diff += PanelOpsFlag("other.kinematic", x.otherKinematic, y.otherKinematic);
  if (x.propKinematic != y.propKinematic) diff += PanelOpsFlag("prop.kinematic", x.propKinematic, y.propKinematic);
  if (x.carLocked != y.carLocked) diff += PanelOpsFlag("car.inputLock", x.carLocked, y.carLocked);
  if (x.otherLocked != y.otherLocked) diff += PanelOpsFlag("other.inputLock", x.otherLocked, y.otherLocked);
  if (x.carGate != y.carGate) diff += PanelOpsFlag("car.contactGate", x.carGate, y.carGate);
  if (x.otherGate != y.otherGate) diff += PanelOpsFlag("other.contactGate", x.otherGate, y.otherGate);
  if (x.carFilter != y.carFilter)
    diff += " car.damageFilter " + std::to_string(x.carFilter) + "->" + std::to_string(y.carFilter);
  if (x.pairIgnored != y.pairIgnored) diff += PanelOpsFlag("pairIgnored", x.pairIgnored, y.pairIgnored);
  // These three appends need no condition. A shift of 0.00005 m adds nothing, while one of 0.25 m
  // adds " car moved 0.25m" and makes the records differ.
  diff += PanelOpsMoved("car", x.carPosition, y.carPosition);
  diff += PanelOpsMoved("other", x.otherPosition, y.otherPosition);
  diff += PanelOpsMoved("prop", x.propPosition, y.propPosition);
  return diff.empty();
}

// ---------------------------------------------------------------------------
// Skid marks

std::int64_t VEXA_ReplayProbe::CountSkidmarks() { return CountSkidmarksOf<VEXA_Skidmarks>(); }

std::vector<bool> VEXA_ReplayProbe::CopyDrawSkid(const std::vector<platform::Ref<VEXA_WheelCollider>>& wheels) {
  std::vector<bool> flags;
  flags.reserve(wheels.size());
  // An empty wheel reference still adds a false, so flag i keeps belonging to wheel i.
  for (const platform::Ref<VEXA_WheelCollider>& wheel : wheels) flags.push_back(wheel && wheel->drawSkid);
  return flags;
}

// Two missing lists are not equal here; both must exist. The vector comparison covers length as
// well, so 10 and 100 differ.
bool VEXA_ReplayProbe::SameFlags(const std::vector<bool>* a, const std::vector<bool>* b) {
  return a != nullptr && b != nullptr && *a == *b;
}

// Writes one digit per wheel in list order: true, false, true, true becomes "1011".
std::string VEXA_ReplayProbe::Flags(const std::vector<bool>& a) {
  std::string text;
  text.reserve(a.size());
  for (const bool flag : a) text += flag ? '1' : '0';
  return text;
}

// Holds the controls for up to four game seconds, two with each input set, and leaves the buffer's
// frame numbers at both ends and the number of new skid marks in the skidDrive members.
platform::Coroutine VEXA_ReplayProbe::SkidDrive() {
  AcquireDriveControl();
  co_await WaitGameSeconds(1.0f, true);
  // The baseline is taken after the one-second wait, so marks laid before that moment do not count
  // towards the drive.
  const std::int64_t before = CountSkidmarks();
  const VEXA_ReplayDirector* d = director.get();
  skidDriveStart = d != nullptr && d->Buffer() != nullptr ? d->Buffer()->NextFrame() : -1;
  // Game time sets the length and real time caps it. At a time scale of 0.1 the four game seconds
  // would need 40 real ones, so the 20-second cap ends the drive after about two.
  const double startGame = platform::Time::timeAsDouble();
  const double startReal = platform::Time::realtimeSinceStartupAsDouble();
  for (;;) {
    const double game = platform::Time::timeAsDouble() - startGame;
    if (game >= 4.0 || platform::Time::realtimeSinceStartupAsDouble() - startReal >= 20.0) break;
    if (game < 2.0)
      HandOverInputs(1.0f, 0.0f, 0.0f, 0.0f);
    else
      HandOverInputs(0.5f, 0.0f, 1.0f, 1.0f);
    co_await waitFixed;
  }
  // The director is fetched again because it may have gone during the waits; -1 then marks the end
  // as unknown, as it does for the start.
  d = director.get();
  skidDriveEnd = d != nullptr && d->Buffer() != nullptr ? d->Buffer()->NextFrame() : -1;
  const std::int64_t after = CountSkidmarks();
  // A negative count on either side gives 0 instead of a false difference: -1 before and 5 after
  // would otherwise read as 6 new marks.
  skidDriveMarks = before >= 0 && after >= 0 ? after - before : 0;
  co_await WaitGameSeconds(1.0f, true);
  ReleaseControl();
}

// ---------------------------------------------------------------------------
// The wheel's debris list

platform::Coroutine VEXA_ReplayProbe::RunWheelDebrisPrunedGate() {
  constexpr const char* kGate = "replay-wheel-debris-pruned";
  constexpr const char* kWhatFails =
      "A destroyed debris clone stays in VEXA_WheelCollider.detachedDebris as a null entry across the next "
      "detachment: the list is never pruned, so repeated live detach / clean-up / repair cycles grow it for the "
      "wheel's whole lifetime.";
  VEXA_CarController* vehicle = car.get();
  VEXA_Damage* damage = vehicle != nullptr ? vehicle->Damage().get() : nullptr;
  platform::Ref<VEXA_WheelCollider> wheel;
  if (vehicle != nullptr && !vehicle->AllWheelColliders().empty()) wheel = vehicle->AllWheelColliders().front();
  // A missing precondition fails the gate instead of skipping it, so a run without a car or wheels
  // cannot pass unnoticed.
  if (damage == nullptr || !wheel || VEXA_ReplayDirector::IsActive()) {
    Check(kGate, false, "no car / damage / wheels, or a replay is still active", kWhatFails);
    co_return;
  }
  // Entries below this index were there before the gate; the clean-up removes entries from this
  // index upwards and leaves the earlier ones alone.
  const std::size_t before = wheel->detachedDebris.size();
  // The damage component may disappear during the frame waits, so the second detachment goes
  // through this reference and not the raw pointer.
  const platform::Ref<VEXA_Damage> damageRef = damage;
  // However the gate ends, its clones go and the car is whole again.
  struct DebrisGateCleanUp {
    platform::Ref<VEXA_WheelCollider> wheel;
    platform::Ref<VEXA_CarController> vehicle;
    std::size_t from;
    // Makes Now() run once: the gate calls it explicitly near its end, and the destructor calls it
    // again on every way out.
    bool done = false;
    ~DebrisGateCleanUp() { Now(); }
    void Now() {
      if (done) return;
      done = true;
      if (VEXA_WheelCollider* w = wheel.get()) {
        // Walking from the back means that erasing shifts no entry still to be visited. With from
        // = 2 and four entries, indices 3 and 2 go and the loop stops. Entries whose clone is
        // already destroyed are erased too, just not destroyed again.
        for (std::size_t i = w->detachedDebris.size(); i > from; --i) {
          if (platform::GameObject* clone = w->detachedDebris[i - 1].get()) platform::Destroy(clone);
          w->detachedDebris.erase(w->detachedDebris.begin() + static_cast<std::ptrdiff_t>(i - 1));
        }
        w->OnRepair();
      }
      if (vehicle) VEXA::Repair(vehicle);
    }
  } cleanUp{wheel, car, before};

  damage->DetachWheel(wheel.get());
  co_await platform::NextFrame{};
  const std::size_t afterFirst = wheel ? wheel->detachedDebris.size() : 0;
  if (wheel && afterFirst > before)
    if (platform::GameObject* clone = wheel->detachedDebris.back().get()) platform::Destroy(clone);
  // Two frames pass so that a destruction that is not carried out at once has taken effect before
  // the repair and the second detachment.
  co_await platform::NextFrame{};
  co_await platform::NextFrame{};
  if (wheel) wheel->OnRepair();
  co_await platform::NextFrame{};
  // The second detachment is the step under test: it has to drop the entry whose clone was
  // destroyed above.
  if (VEXA_Damage* again = damageRef.get(); again != nullptr && wheel) again->DetachWheel(wheel.get());
  co_await platform::NextFrame{};
  std::size_t total = 0, live = 0, dead = 0;
  if (wheel) {
    total = wheel->detachedDebris.size();
    for (const platform::Ref<platform::GameObject>& entry : wheel->detachedDebris) (entry ? live : dead) += 1;
  }
  // Starting from an empty list, a pruned run ends with total=1 live=1 null=0, and an unpruned one
  // with total=2 live=1 null=1. The first-detach condition shows that a clone was really made, and
  // live > 0 rejects an empty list, which would also have no null entries.
  const bool pass = wheel && afterFirst == before + 1 && dead == 0 && live > 0;
  Check(kGate, pass,
        "debris count before=" + std::to_string(before) + " afterFirstDetach=" + std::to_string(afterFirst) +
            " afterDestroy+repair+detach: total=" + std::to_string(total) + " live=" + std::to_string(live) +
            " null=" + std::to_string(dead) + " (want null=0)",
        kWhatFails);
  // Runs after the verdict, because it erases the entries that were just counted. The frame after
  // it lets the destruction settle before the next section starts.
  cleanUp.Now();
  co_await platform::NextFrame{};
}

}  // namespace QuorvaneGames
