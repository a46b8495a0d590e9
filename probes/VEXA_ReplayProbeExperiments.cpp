// The replay probe's experiments and its fleet run: entry points outside
// RunAll that measure how the replay behaves under one condition, the
// pacing experiment's sampling and its steps-per-frame histogram, and the
// fleet routine, which runs RunAll once per named vehicle on a fresh probe.
//
// What they change outside the probe is kept in marked fields (the saved
// capture frame time and assist switches, the fleet's starting car, its
// spawned car and probe host), so RestoreAll, and with it the disable hook,
// gives it back however the run ends.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "vexa/core/VEXA.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

// Starts replay runs under a single changed condition and drives a queue of cars through the probe
// one at a time. The plain entry points pass a plan name to StartPlan, while the pacing ones go
// through StartPacingRun, which adds a prepare step that alters frame pacing and assists.
// SamplePacing stores one step into parallel arrays, and StepsPerFrame turns two of them into
// report text. RunFleet splits a name list and hands it to RunFleetRoutine, a coroutine that swaps
// cars in and out. Alterations are noted in probe fields, which RestoreExperiments reads to undo
// them.
constexpr float kExperimentsFleetLift = 0.3f;         // m above the starting car's pose a fleet car is spawned
constexpr float kExperimentsFleetSettle = 3.0f;       // s of real time a fleet car settles before its run
constexpr float kExperimentsFleetBetween = 2.0f;      // s of real time between two fleet members
// Also the stride of the raw and filtered slip arrays, whatever the car's real wheel count, so
// changing it moves where the samples land.
constexpr int kExperimentsMaxWheels = 8;              // wheel slots per pacing sample
constexpr std::size_t kExperimentsRunBuckets = 5;     // runs of 1, 2, 3, 4 and 5+ steps

std::string ExperimentsLine(std::string_view text) { return ProbeLine(VEXA_ReplayProbe::ClassName, text); }

std::string ExperimentsTrim(const std::string& text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(text.begin(), text.end(), blank);
  // The backward search stops where the forward one ended, so the two iterators cannot cross: "
  // van " gives "van", and a text of nothing but blanks gives an empty string.
  auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), blank).base();
  return std::string(begin, end);
}

// Clears the probe's run flag however the fleet routine ends.
struct ExperimentsRunFlag {
  // Points at a member of the probe. The destructor writes through it both when the routine runs
  // to its end and when its suspended frame is destroyed, so the probe has to be alive at that
  // moment.
  bool* flag;
  ~ExperimentsRunFlag() { *flag = false; }
};

// Deactivates, then destroys, the car `field` names; clears the field.
void ExperimentsDestroyCar(platform::Ref<VEXA_CarController>& field) {
  if (VEXA_CarController* vehicle = field.get()) {
    vehicle->gameObject().SetActive(false);
    platform::Destroy(&vehicle->gameObject());
  }
  field = nullptr;
}

// Activates the fleet's starting car again as the player; clears the field.
void ExperimentsBringBack(platform::Ref<VEXA_CarController>& field) {
  if (VEXA_CarController* vehicle = field.get()) {
    vehicle->gameObject().SetActive(true);
    VEXA::RegisterPlayerVehicle(field);
  }
  field = nullptr;
}

// The pacing experiment's switches, applied after its set-up and saved in
// the probe's marked fields.
void ExperimentsApplyPacing(VEXA_ReplayProbe& probe, bool fixedPacing, bool assistsOff) {
  VEXA_CarController* vehicle = probe.car.get();
  VEXA_Stability* stability = vehicle != nullptr ? vehicle->Stability().get() : nullptr;
  // Stored even when neither switch is on, since SamplePacing counts assist engagements through
  // this field. It is null when the car has no stability module, and the counting is then skipped.
  probe.pacingStability = stability;
  if (fixedPacing) {
    SaveOnce(probe.pacingCaptureSaved, probe.pacingSavedCaptureDeltaTime, platform::Time::captureDeltaTime());
    platform::Time::SetCaptureDeltaTime(platform::Time::fixedDeltaTime());
  }
  if (assistsOff && stability != nullptr) {
    // Saves the switches on the first call only. A second call would read the false values written
    // below, and RestoreExperiments would then leave the assists off for good.
    if (!probe.pacingAssistsChanged) {
      probe.pacingSavedEsp = stability->ESP;
      probe.pacingSavedTcs = stability->TCS;
      probe.pacingSavedAbs = stability->ABS;
      probe.pacingAssistsChanged = stability;
    }
    stability->ESP = false;
    stability->TCS = false;
    stability->ABS = false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry points

void VEXA_ReplayProbe::RunRewindExperiment() { StartPlan("RunRewindExperiment"); }
void VEXA_ReplayProbe::RunSkidShotComparison() { StartPlan("RunSkidShotComparison"); }
void VEXA_ReplayProbe::RunEvictionFloorExperiment() { StartPlan("RunEvictionFloorExperiment"); }

void VEXA_ReplayProbe::RunSkidPacingExperiment(bool fixedPacing) { StartPacingRun(fixedPacing, false); }

void VEXA_ReplayProbe::RunSkidPacingExperimentAssistsOff(bool fixedPacing) { StartPacingRun(fixedPacing, true); }

// The pacing switches are applied after the set-up; the routine takes them as its arguments.
void VEXA_ReplayProbe::StartPacingRun(bool fixedPacing, bool assistsOff) {
  const RunPlan& plan =
      FindRunPlan(assistsOff ? "RunSkidPacingExperimentAssistsOff" : "RunSkidPacingExperiment");
  // A copy, so the prepare step added next belongs to this run and the plan itself stays
  // unchanged.
  RunShape shape = plan.shape;
  shape.prepare = [fixedPacing, assistsOff](VEXA_ReplayProbe& probe) {
    ExperimentsApplyPacing(probe, fixedPacing, assistsOff);
  };
  std::vector<Section> sections = {{"RunSkidPacingExperimentRoutine", [fixedPacing, assistsOff](VEXA_ReplayProbe& p) {
                                      return p.RunSkidPacingExperimentRoutine(fixedPacing, assistsOff);
                                    }}};
  StartRun(plan.entryPoint, std::move(sections), plan.firstWaitSeconds, std::move(shape));
}

// Splits at the commas and keeps empty pieces: "coupe, van" has its comma at 5, giving "coupe" and
// " van", and a trailing comma adds an empty name. Blanks stay in place because RunFleetRoutine
// trims a name before looking it up.
void VEXA_ReplayProbe::RunFleet(const std::string& commaSeparatedNames) {
  std::vector<std::string> names;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = commaSeparatedNames.find(',', from);
    names.push_back(commaSeparatedNames.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  StartOwnRoutine("RunFleet", RunFleetRoutine(std::move(names)));
}

// ---------------------------------------------------------------------------
// Pacing samples

void VEXA_ReplayProbe::SamplePacing(std::vector<float>& raw, std::vector<float>& filtered, std::vector<bool>& audible,
                                    std::vector<int>& frameOf, std::vector<bool>& valid, int i, int wheelCount) {
  // Rejected before the cast below, where -1 would become a huge unsigned index.
  if (i < 0) return;
  const auto step = static_cast<std::size_t>(i);
  if (step >= valid.size() || step >= frameOf.size() || step >= audible.size()) return;
  valid[step] = true;
  frameOf[step] = static_cast<int>(platform::Time::renderedFrameCount());
  const int wheels = std::min(wheelCount, kExperimentsMaxWheels);
  for (int w = 0; w < wheels; ++w) {
    // Slip is stored with eight slots per step: wheel 3 of step 2 lands at 2 * 8 + 3 = 19. Slots
    // above the car's wheel count are left as the caller set them.
    const std::size_t at = step * kExperimentsMaxWheels + static_cast<std::size_t>(w);
    if (at >= raw.size() || at >= filtered.size()) break;
    const VEXA_WheelCollider* wheel =
        static_cast<std::size_t>(w) < probeWheels.size() ? probeWheels[static_cast<std::size_t>(w)].get() : nullptr;
    platform::WheelHit hit;
    // The raw slip adds magnitudes, so 0.3 and -0.2 give 0.5 and not 0.1. An absent wheel or one
    // off the ground counts as 0, and hit is read only after GetGroundHit has returned true.
    raw[at] = wheel != nullptr && wheel->GetGroundHit(hit) ? std::abs(hit.forwardSlip) + std::abs(hit.sidewaysSlip)
                                                           : 0.0f;
    filtered[at] = wheel != nullptr ? wheel->TotalSlip() : 0.0f;
  }
  audible[step] = SkidSoundAudible();
  const VEXA_Stability* stability = pacingStability.get();
  if (stability == nullptr || pacingRun < 0 || pacingRun > 2) return;
  // Three counters per run, in the order ESP, TCS, ABS: run 1 uses slots 3, 4 and 5.
  // RestoreExperiments sets pacingRun to -1, which the test above turns into no counting.
  const auto slot = static_cast<std::size_t>(pacingRun) * 3;
  if (stability->ESPEngaged) ++pacingEngaged[slot];
  if (stability->TCSEngaged) ++pacingEngaged[slot + 1];
  if (stability->ABSEngaged) ++pacingEngaged[slot + 2];
}

// Groups consecutive valid steps that share a rendered frame number. Frames 7, 7, 8, 9, 9, 9 give
// one run of 2 steps, one of 1 and one of 3. A rendered frame without a step does not show up in
// the text, as nothing was sampled for it.
std::string VEXA_ReplayProbe::StepsPerFrame(const std::vector<int>& frameOf, const std::vector<bool>& valid,
                                            int steps) {
  std::array<int, kExperimentsRunBuckets + 1> buckets{};
  const int count = std::min({steps, static_cast<int>(frameOf.size()), static_cast<int>(valid.size())});
  int i = 0;
  while (i < count) {
    // An invalid step belongs to no run and also splits one: three steps of frame 7 with the
    // middle one invalid count as two runs of 1.
    if (!valid[static_cast<std::size_t>(i)]) {
      ++i;
      continue;
    }
    int end = i + 1;
    while (end < count && valid[static_cast<std::size_t>(end)] &&
           frameOf[static_cast<std::size_t>(end)] == frameOf[static_cast<std::size_t>(i)])
      ++end;
    // The run length is the index, so element 0 stays unused, and a run of 7 steps is capped to
    // bucket 5.
    ++buckets[std::min(static_cast<std::size_t>(end - i), kExperimentsRunBuckets)];
    i = end;
  }
  return "rendered frames with 1 step=" + std::to_string(buckets[1]) + ", 2=" + std::to_string(buckets[2]) +
         ", 3=" + std::to_string(buckets[3]) + ", 4=" + std::to_string(buckets[4]) +
         ", 5+=" + std::to_string(buckets[5]);
}

// ---------------------------------------------------------------------------
// The fleet

platform::Coroutine VEXA_ReplayProbe::RunFleetRoutine(std::vector<std::string> names,
                                                      std::function<void(VEXA_ReplayProbe&)> startMember) {
  const ExperimentsRunFlag runFlag{&runActive_};
  VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  VEXA_CarController* starting = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
  platform::Vector3 position;
  platform::Quaternion rotation = platform::Quaternion::identity();
  if (starting != nullptr) {
    // The pose is read once and serves the whole fleet, so its cars start from the same spot.
    // Without a starting car the default position and the identity rotation are used.
    position = starting->transform().position();
    rotation = starting->transform().rotation();
    fleetStartCar = starting;
    starting->gameObject().SetActive(false);
  }
  const std::size_t count = names.size();
  for (std::size_t index = 0; index < count; ++index) {
    const std::string name = ExperimentsTrim(names[index]);
    const VEXA_CarController* vehicleTemplate = name == "prototype" ? PrototypeTemplate() : FindDemoVehicle(name);
    if (vehicleTemplate == nullptr) {
      // An unknown name costs only this warning. The loop moves on without a wait, and the
      // progress count still refers to the full list of names.
      platform::Debug::LogWarning(ExperimentsLine("FLEET no template '" + name + "'"), this);
      continue;
    }
    fleetCar = VEXA::SpawnVEXO(vehicleTemplate, position + platform::Vector3::up() * kExperimentsFleetLift, rotation,
                               true, true, true);
    co_await WaitUnscaled(kExperimentsFleetSettle);

    platform::GameObject* host = platform::GameObject::Create("VEXA_ReplayProbe_Fleet_" + name);
    fleetHost = host;
    VEXA_ReplayProbe* member = host->AddComponent<VEXA_ReplayProbe>();
    std::string label = name;
    std::replace(label.begin(), label.end(), ' ', '_');
    member->reportLabel = label;
    VEXA_SceneManager* now = VEXA_SceneManager::Existing();
    const VEXA_CarController* player = now != nullptr ? now->activePlayerVehicle.get() : nullptr;
    platform::Debug::Log(ExperimentsLine("FLEET " + std::to_string(index + 1) + "/" + std::to_string(count) + " '" +
                                         name + "' player=" +
                                         (player != nullptr ? player->gameObject().name() : std::string("null"))),
                         this);
    // A startMember passed by the caller replaces the full run. The wait below then relies on that
    // run making Finished() true, or it lasts until the timeout.
    if (startMember)
      startMember(*member);
    else
      member->RunAll();

    // A Ref and not the raw pointer, because the member can be destroyed while this routine is
    // suspended; the loop then ends without a timeout entry.
    const platform::Ref<VEXA_ReplayProbe> watched = member;
    const double realStart = platform::Time::realtimeSinceStartupAsDouble();
    while (watched && !watched->Finished() &&
           platform::Time::realtimeSinceStartupAsDouble() - realStart < static_cast<double>(FLEET_MEMBER_TIMEOUT))
      co_await platform::NextFrame{};
    // Holds only after a timeout with the member still alive. The failed check goes into the
    // member's own report, which is written from here because its run has not got to the end.
    if (VEXA_ReplayProbe* late = watched.get(); late != nullptr && !late->Finished()) {
      late->Check("fleet-timeout", false,
                  "the run did not finish within 15 minutes of real time (a section that throws or hangs leaves "
                  "the run routine waiting for ever)",
                  "A section threw or hung.");
      late->WriteReport();
    }

    if (platform::GameObject* made = fleetHost.get()) platform::Destroy(made);
    fleetHost = nullptr;
    // The member probe goes a frame ahead of its car, so the car is still there while the probe is
    // being taken down.
    co_await platform::NextFrame{};
    ExperimentsDestroyCar(fleetCar);
    co_await WaitUnscaled(kExperimentsFleetBetween);
  }
  ExperimentsBringBack(fleetStartCar);
  platform::Debug::Log(ExperimentsLine("FLEET DONE"), this);
}

// ---------------------------------------------------------------------------
// Restore

void VEXA_ReplayProbe::RestoreExperiments() {
  // Undoes whatever is still noted in the probe's fields and empties them, so a call after a
  // normal end finds nothing left to do. Objects are tested first because they may have been
  // destroyed since they were noted.
  if (VEXA_ReplayDirector* d = evictionBudgetDirector.get()) d->damageSnapshotBudgetMB = evictionSavedBudget;
  evictionBudgetDirector = nullptr;
  for (platform::Ref<VEXA_CarController>& copy : evictionFloorCopies) ExperimentsDestroyCar(copy);
  evictionFloorCopies.clear();
  if (GiveBackOnce(pacingCaptureSaved)) platform::Time::SetCaptureDeltaTime(pacingSavedCaptureDeltaTime);
  if (VEXA_Stability* stability = pacingAssistsChanged.get()) {
    stability->ESP = pacingSavedEsp;
    stability->TCS = pacingSavedTcs;
    stability->ABS = pacingSavedAbs;
  }
  pacingAssistsChanged = nullptr;
  if (VEXA_Stability* stability = rewindEspChanged.get()) stability->ESP = rewindSavedEsp;
  rewindEspChanged = nullptr;
  pacingStability = nullptr;
  pacingRun = -1;
  // Same order as in RunFleetRoutine: probe, fleet car, then the starting car, which is thereby
  // registered as the player after the fleet car is gone.
  if (platform::GameObject* host = fleetHost.get()) platform::Destroy(host);
  fleetHost = nullptr;
  ExperimentsDestroyCar(fleetCar);
  ExperimentsBringBack(fleetStartCar);
}

}  // namespace QuorvaneGames
