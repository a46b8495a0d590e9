// The replay probe's drive fidelity: one car's per-step samples (Track), the
// comparison of a live drive with its replay and with the recorded frames
// (eight checks and one diagnostic metric), the counting of events, the
// recorder's memory metrics and the small comparison and formatting helpers
// the sections share. Sampling writes into tracks sized once per drive.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayFrames.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

// Stands in for a mean or ratio that has no data. As it exceeds the limits it is compared with, a
// check without samples fails instead of passing on zero.
constexpr float kDriveLargest = std::numeric_limits<float>::max();
constexpr int kDriveImpactWindow = 10;  // frames around an impact that count as "near"
// Share of the requested steps that must be valid in both tracks. Of 500 steps, at least 450 are
// needed, otherwise each of the eight checks fails.
constexpr float kDriveCoverageShare = 0.9f;

template <class T>
std::string DriveF(T value, int decimals) {
  // Handles one to three decimals; any other number gives four.
  return platform::Format(value, decimals == 1 ? "F1" : decimals == 2 ? "F2" : decimals == 3 ? "F3" : "F4");
}

// Says only that the source is playing on an active object. Callers apply their own volume
// threshold.
bool DriveAudible(const platform::AudioSource* source) {
  return source != nullptr && source->isActiveAndEnabled() && source->isPlaying();
}

// Index into a flat array that stores one row per step: step 3 with width 4 and slot 2 gives 14.
// Called with the step count and slot 0 it gives the size of the whole array, which is how the
// Track constructor uses it.
std::size_t DriveSlot(int step, int width, int slot) {
  return static_cast<std::size_t>(step) * static_cast<std::size_t>(width) + static_cast<std::size_t>(slot);
}

// The recorded vehicle frame of `slot` at `frame` when the buffer still holds it.
const VEXA_ReplayVehicleFrame* DriveRecorded(VEXA_ReplayBuffer* buffer, std::int64_t frame, int slot) {
  // The slot and frame are checked before the buffer is read, so callers can pass -1 as the slot
  // or a frame that has already left the buffer and get null.
  if (buffer == nullptr || slot < 0 || slot >= buffer->MaxVehicles() || !buffer->Contains(frame)) return nullptr;
  return &buffer->Vehicle(frame, slot);
}

}  // namespace

// A negative count becomes zero. The other arrays are sized from the steps member and not from the
// argument, so steps must stay declared before them in the class, because members are initialised
// in declaration order.
VEXA_ReplayProbe::Track::Track(int stepCount)
    : steps(std::max(stepCount, 0)),
      valid(static_cast<std::size_t>(steps)),
      position(static_cast<std::size_t>(steps)),
      speedKmh(static_cast<std::size_t>(steps)),
      wheelRpm(DriveSlot(steps, TRACK_MAX_WHEELS, 0)),
      compression(DriveSlot(steps, TRACK_MAX_WHEELS, 0)),
      grounded(DriveSlot(steps, TRACK_MAX_WHEELS, 0)),
      vInputs(DriveSlot(steps, TRACK_V_CHANNELS, 0)),
      enginePitch(DriveSlot(steps, TRACK_MAX_ENGINE_LAYERS, 0)),
      engineVolume(DriveSlot(steps, TRACK_MAX_ENGINE_LAYERS, 0)),
      skidAudible(static_cast<std::size_t>(steps)),
      gear(static_cast<std::size_t>(steps)),
      blowOut(static_cast<std::size_t>(steps)) {}

// ---------------------------------------------------------------------------
// Sampling

void VEXA_ReplayProbe::CollectAudioSources() {
  // Cleared first, so a missing car leaves both lists empty instead of keeping sources from an
  // earlier collection.
  engineSources.clear();
  skidSources.clear();
  const VEXA_CarController* vehicle = car.get();
  if (vehicle == nullptr) return;
  std::vector<platform::AudioSource*> sources;
  vehicle->GetComponentsInChildren(sources, true);
  for (platform::AudioSource* source : sources) {
    const std::string& name = source->gameObject().name();
    if (name.starts_with("Engine_")) {
      // The position in this list becomes the column in enginePitch and engineVolume. The live and
      // the replayed drive must therefore be sampled with the same list, or layers would be
      // compared with the wrong partner. Layers beyond the track's width are left out.
      if (engineSources.size() < static_cast<std::size_t>(TRACK_MAX_ENGINE_LAYERS)) engineSources.emplace_back(source);
    } else if (name.starts_with("Skid")) {
      skidSources.emplace_back(source);
    }
  }
}

bool VEXA_ReplayProbe::SkidSoundAudible() const {
  for (const platform::Ref<platform::AudioSource>& entry : skidSources) {
    const platform::AudioSource* source = entry.get();
    if (DriveAudible(source) && source->volume >= SKID_AUDIBLE_VOLUME) return true;
  }
  return false;
}

// Writes one step of the car's state into row i. Indexes outside the track are ignored, so a drive
// that runs longer than planned doesn't write past the arrays.
void VEXA_ReplayProbe::SampleTrack(Track& t, int i) {
  if (i < 0 || i >= t.steps) return;
  const auto step = static_cast<std::size_t>(i);
  // Marks the step as sampled. Rows that are never marked are left out of the comparisons and
  // counts below.
  t.valid[step] = true;
  VEXA_CarController* vehicle = car.get();
  if (vehicle == nullptr) return;
  if (const platform::Rigidbody* body = vehicle->Rigid().get()) {
    t.position[step] = body->position();
    // Metres per second to km/h: 10 m/s is stored as 36.
    t.speedKmh[step] = body->velocity().magnitude() * 3.6f;
  }
  const int wheels = std::min(TRACK_MAX_WHEELS, static_cast<int>(probeWheels.size()));
  for (int w = 0; w < wheels; ++w) {
    const std::size_t at = DriveSlot(i, TRACK_MAX_WHEELS, w);
    const VEXA_WheelCollider* wheel = probeWheels[static_cast<std::size_t>(w)].get();
    if (wheel == nullptr) {
      t.wheelRpm[at] = 0.0f;
      t.grounded[at] = false;
      continue;
    }
    t.wheelRpm[at] = wheel->Rpm();
    t.grounded[at] = wheel->isGrounded;
    // The hub's height in the wheel's own space, so the car's position and heading drop out and
    // only suspension travel remains. Stored in metres; the comparison turns it into centimetres.
    t.compression[at] = wheel->transform().InverseTransformPoint(wheel->HubPosition()).y;
  }
  // The order has to match V_CHANNEL_NAMES, and fuel has to stay last, because the fuel
  // attribution in EvaluateDriveGates takes the last channel.
  const float inputs[TRACK_V_CHANNELS] = {vehicle->throttleInput_V, vehicle->brakeInput_V,   vehicle->steerInput_V,
                                          vehicle->handbrakeInput_V, vehicle->clutchInput_V, vehicle->gearInput_V,
                                          vehicle->fuelInput_V};
  for (int c = 0; c < TRACK_V_CHANNELS; ++c) t.vInputs[DriveSlot(i, TRACK_V_CHANNELS, c)] = inputs[c];
  const int layers = std::min(TRACK_MAX_ENGINE_LAYERS, static_cast<int>(engineSources.size()));
  for (int k = 0; k < layers; ++k) {
    const std::size_t at = DriveSlot(i, TRACK_MAX_ENGINE_LAYERS, k);
    const platform::AudioSource* source = engineSources[static_cast<std::size_t>(k)].get();
    t.enginePitch[at] = source != nullptr ? source->pitch : 0.0f;
    // A source that isn't playing gets volume zero whatever its setting. The pitch check uses this
    // volume to drop steps in which the layer was silent.
    t.engineVolume[at] = DriveAudible(source) ? source->volume : 0.0f;
  }
  t.skidAudible[step] = SkidSoundAudible();
  const VEXA_Gearbox* gearbox = vehicle->Gearbox().get();
  t.gear[step] = gearbox != nullptr ? gearbox->currentGear : 0;
  const VEXA_Engine* engine = vehicle->Engine().get();
  t.blowOut[step] = engine != nullptr && engine->turboBlowOut;
}

// ---------------------------------------------------------------------------
// The fidelity checks

void VEXA_ReplayProbe::EvaluateDriveGates(const Track& live, const Track& replay, std::int64_t probeStart, int slot,
                                          int steps, int replayImpacts, const std::vector<int>* replayContacts) {
  // Loops run only as far as both tracks reach, but coverage is measured against the requested
  // steps. With 500 steps asked for and a replay track of 440, the coverage is at most 88% and the
  // checks fail.
  const int n = std::min({steps, live.steps, replay.steps});
  const auto bothValid = [&](int i) {
    // Doesn't check the index, so callers must keep it between 0 and n.
    return live.valid[static_cast<std::size_t>(i)] && replay.valid[static_cast<std::size_t>(i)];
  };
  int both = 0;
  for (int i = 0; i < n; ++i)
    if (bothValid(i)) ++both;
  const bool covered = static_cast<float>(both) >= kDriveCoverageShare * static_cast<float>(steps);
  const std::string coverage = "coverage=" + std::to_string(both) + "/" + std::to_string(steps);
  VEXA_ReplayDirector* d = director.get();
  VEXA_ReplayBuffer* buffer = d != nullptr ? d->Buffer() : nullptr;

  // Pose drift against the recorded frame each replayed step landed on.
  std::vector<float> drift(static_cast<std::size_t>(std::max(n, 0)), -1.0f);
  double driftSum = 0.0;
  float driftMax = 0.0f;
  int driftCount = 0;
  // Stops one step early because step j is compared with frame probeStart + j + 1: with probeStart
  // 1000, step 0 belongs to frame 1001. Only the replay's validity matters here, as the reference
  // is the recorded frame and not the live track.
  for (int j = 0; j + 1 < n && j <= steps - 2; ++j) {
    if (!replay.valid[static_cast<std::size_t>(j)]) continue;
    const VEXA_ReplayVehicleFrame* recorded = DriveRecorded(buffer, probeStart + j + 1, slot);
    if (recorded == nullptr || !recorded->Present()) continue;
    const float cm =
        platform::Vector3::Distance(replay.position[static_cast<std::size_t>(j)], recorded->position) * 100.0f;
    drift[static_cast<std::size_t>(j)] = cm;
    driftSum += static_cast<double>(cm);
    driftMax = std::max(driftMax, cm);
    ++driftCount;
  }
  // With nothing compared the mean is zero and would meet the limit, so the check also requires at
  // least one compared step.
  const float driftMean = driftCount > 0 ? static_cast<float>(driftSum / driftCount) : 0.0f;
  Check("replay-pose-drift",
        covered && driftCount >= 1 && driftMean < POSE_DRIFT_MEAN_CM && driftMax < POSE_DRIFT_MAX_CM,
        "mean=" + DriveF(driftMean, 3) + "cm (limit < " + platform::FormatFloat(POSE_DRIFT_MEAN_CM) +
            ") max=" + DriveF(driftMax, 3) + "cm (limit < " + platform::FormatFloat(POSE_DRIFT_MAX_CM) +
            ") steps=" + std::to_string(driftCount) + " " + coverage,
        "Playback does not pin the body's position, rotation and velocity to the recorded frame in each early "
        "phase, pins the frame off by one, negates the velocity outside rewind, or a collision or another writer "
        "moves the car during the replayed step.");

  // Wheels: speed above the comparison floor, suspension and ground contact at any speed.
  const int wheels = std::min(TRACK_MAX_WHEELS, static_cast<int>(probeWheels.size()));
  // The speed error is one ratio of two sums, not a mean of ratios, so a single slow wheel can't
  // dominate it. A summed error of 150 over a live sum of 10000 gives 1.5%.
  double rpmError = 0.0, rpmLive = 0.0, compressionSum = 0.0;
  int above = 0, samples = 0, agreements = 0;
  for (int i = 0; i < n; ++i) {
    if (!bothValid(i)) continue;
    // The live speed decides, so both runs are judged over the same steps whatever the replay did.
    const bool fast = live.speedKmh[static_cast<std::size_t>(i)] > WHEEL_RPM_MIN_KMH;
    if (fast) ++above;
    for (int w = 0; w < wheels; ++w) {
      const std::size_t at = DriveSlot(i, TRACK_MAX_WHEELS, w);
      if (fast) {
        rpmError += static_cast<double>(std::fabs(replay.wheelRpm[at] - live.wheelRpm[at]));
        rpmLive += static_cast<double>(std::fabs(live.wheelRpm[at]));
      }
      compressionSum += static_cast<double>(std::fabs(replay.compression[at] - live.compression[at])) * 100.0;
      ++samples;
      if (replay.grounded[at] == live.grounded[at]) ++agreements;
    }
  }
  // If the live wheels never turned above the speed floor there is nothing to divide by, and the
  // ratio is set to a value that fails.
  const float rpmRelative = rpmLive > 0.0 ? static_cast<float>(rpmError / rpmLive) : kDriveLargest;
  Check("replay-wheel-rpm", covered && rpmRelative <= WHEEL_RPM_MAX_RELATIVE && above >= 1,
        "relativeError=" + DriveF(static_cast<double>(rpmRelative) * 100.0, 2) + "% (limit <= " +
            platform::FormatFloat(WHEEL_RPM_MAX_RELATIVE * 100.0f) + "%, sum|replay-live|/sum|live| over " +
            std::to_string(above) + " steps above " + platform::FormatFloat(WHEEL_RPM_MIN_KMH) + " km/h, " +
            std::to_string(wheels) + " wheels) " + coverage,
        "The wheels do not follow the pinned body: the drivetrain receives the wrong gear or gear input (the gear "
        "override is not fed the recorded applied gear input), the replayed driver inputs lag a step, or the pinned "
        "velocity is not the recorded one.");
  const float compressionMean = samples > 0 ? static_cast<float>(compressionSum / samples) : kDriveLargest;
  Check("replay-suspension", covered && samples >= 1 && compressionMean <= SUSPENSION_MAX_CM,
        "meanError=" + DriveF(compressionMean, 3) + "cm (limit <= " + platform::FormatFloat(SUSPENSION_MAX_CM) +
            ") samples=" + std::to_string(samples) + " " + coverage,
        "Suspension compression diverges: the body is pinned at the wrong pose/frame, or the pinned rotation is not "
        "the recorded one.");
  const float agreement = samples > 0 ? static_cast<float>(agreements) / static_cast<float>(samples) : 0.0f;
  // The 95% in the message is a literal, while the test uses GROUNDED_MIN_AGREEMENT; keep the two
  // together. The same goes for the percentages in the engine pitch and skid messages.
  Check("replay-grounded", covered && samples > 0 && agreement >= GROUNDED_MIN_AGREEMENT,
        "agreement=" + DriveF(agreement * 100.0f, 2) + "% (limit >= 95%) samples=" + std::to_string(samples) + " " +
            coverage,
        "Wheel ground contact differs between the live run and the replay: pose pinned a step off, or the car is "
        "parked/kinematic while it should be present.");

  // Applied inputs, with the fuel channel's errors attributed to recorded fuel cuts.
  std::string inputs;
  bool inputsPass = covered;
  for (int c = 0; c < TRACK_V_CHANNELS; ++c) {
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < n; ++i) {
      if (!bothValid(i)) continue;
      const std::size_t at = DriveSlot(i, TRACK_V_CHANNELS, c);
      sum += static_cast<double>(std::fabs(replay.vInputs[at] - live.vInputs[at]));
      ++count;
    }
    const float mean = count > 0 ? static_cast<float>(sum / count) : kDriveLargest;
    // Written as a negated comparison so that a NaN mean fails too. Each channel has to keep the
    // limit on its own; a good one can't make up for a bad one.
    if (!(mean <= V_INPUT_MAX_ERROR)) inputsPass = false;
    inputs += std::string(V_CHANNEL_NAMES[static_cast<std::size_t>(c)]) + "=" + DriveF(mean, 4) + " ";
  }
  // The attribution below only explains the fuel channel's error in the report. It doesn't change
  // inputsPass.
  constexpr int kFuel = TRACK_V_CHANNELS - 1;
  int cutSteps = 0, over = 0, overOnCut = 0;
  float onCut = 0.0f, offCut = 0.0f;
  for (int i = 0; i < n; ++i) {
    if (!bothValid(i)) continue;
    // The frame with the step's own index is used here, without the plus one of the drift check,
    // because the flag concerns the input of that step and not the pose it leads to.
    const VEXA_ReplayVehicleFrame* recorded = DriveRecorded(buffer, probeStart + i, slot);
    if (recorded == nullptr) continue;
    const std::size_t at = DriveSlot(i, TRACK_V_CHANNELS, kFuel);
    const float err = std::fabs(replay.vInputs[at] - live.vInputs[at]);
    const bool cut = HasFlag(recorded->flags, VEXA_ReplayVehicleFlags::CutFuel);
    if (cut) {
      ++cutSteps;
      onCut += err;
    } else {
      offCut += err;
    }
    // An error above 0.5 points to one run having fuel while the other was cut, in contrast to
    // small numeric differences. Such steps are counted separately, along with how many fell on a
    // recorded cut.
    if (err > 0.5f) {
      ++over;
      if (cut) ++overOnCut;
    }
  }
  inputs += "[fuelV attribution: recordedCutSteps=" + std::to_string(cutSteps) + " errorSumOnCut=" + DriveF(onCut, 2) +
            " errorSumOffCut=" + DriveF(offCut, 2) + " stepsOver0.5=" + std::to_string(over) + " (onCut " +
            std::to_string(overOnCut) + ")] (limit <= " + platform::FormatFloat(V_INPUT_MAX_ERROR) + " each) " +
            coverage;
  Check("replay-v-inputs", inputsPass, inputs,
        "The replayed driver inputs are not what the live step consumed (fed a step late, passed through the dead "
        "zone again, or overwritten by cruise control or hill start), the gear-engagement argument is not the "
        "recorded applied gear input, or the control and external-control flags are not replayed.");

  // Engine layers audible in both runs long enough to compare their pitch.
  std::string pitch;
  int audibleLayers = 0;
  bool pitchWithin = true;
  const int layers = std::min(TRACK_MAX_ENGINE_LAYERS, static_cast<int>(engineSources.size()));
  for (int k = 0; k < layers; ++k) {
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < n; ++i) {
      if (!bothValid(i)) continue;
      const std::size_t at = DriveSlot(i, TRACK_MAX_ENGINE_LAYERS, k);
      // A step counts only if the layer is loud enough in both runs, as the pitch of a layer
      // nobody hears says nothing about the sound.
      if (!(live.engineVolume[at] > ENGINE_AUDIBLE_VOLUME && replay.engineVolume[at] > ENGINE_AUDIBLE_VOLUME)) continue;
      ++count;
      // Error relative to the live pitch: 1.53 against 1.50 is 2%. The floor of 0.001 prevents a
      // division by zero.
      sum += static_cast<double>(std::fabs(replay.enginePitch[at] - live.enginePitch[at]) /
                                 std::max(live.enginePitch[at], 0.001f));
    }
    const platform::AudioSource* source = engineSources[static_cast<std::size_t>(k)].get();
    const std::string name = source != nullptr ? source->gameObject().name() : "null";
    // A layer with too few audible steps is listed as quiet and neither passes nor fails. The
    // check still needs at least one audible layer, so a silent engine can't pass.
    if (count < ENGINE_MIN_AUDIBLE_STEPS) {
      pitch += name + "=quiet(" + std::to_string(count) + ") ";
      continue;
    }
    ++audibleLayers;
    const float mean = static_cast<float>(sum / count);
    if (!(mean <= ENGINE_PITCH_MAX_RELATIVE)) pitchWithin = false;
    pitch += name + "=" + DriveF(mean * 100.0f, 2) + "%/" + std::to_string(count) + " ";
  }
  pitch += "(limit <= 3% on layers audible > " + platform::FormatFloat(ENGINE_AUDIBLE_VOLUME) +
           " in both runs for >= " + std::to_string(ENGINE_MIN_AUDIBLE_STEPS) +
           " steps) audibleLayers=" + std::to_string(audibleLayers) + " sources=" +
           std::to_string(engineSources.size()) + " " + coverage;
  Check("replay-engine-pitch", covered && audibleLayers >= 1 && pitchWithin, pitch,
        "The engine RPM is not overridden with the recorded RPM in each step (or the override is released), so the "
        "vehicle's sound pitches its layers from a re-simulated RPM; or the load axis differs because the replayed "
        "throttle is wrong.");

  // Skid sound: heard where the live run heard it, and little more.
  int recordedSkid = 0, hit = 0, extra = 0;
  // Both shares are taken over the steps where the live run was heard. With 100 such steps, 85 of
  // them also heard in the replay and 20 more heard only in the replay, the hit share is 85% and
  // the extra share 20%. The extra share can go above 100%.
  for (int i = 0; i < n; ++i) {
    if (!bothValid(i)) continue;
    const bool heardLive = live.skidAudible[static_cast<std::size_t>(i)];
    const bool heardReplay = replay.skidAudible[static_cast<std::size_t>(i)];
    if (heardLive) {
      ++recordedSkid;
      if (heardReplay) ++hit;
    } else if (heardReplay) {
      ++extra;
    }
  }
  const float hitShare = recordedSkid > 0 ? static_cast<float>(hit) / static_cast<float>(recordedSkid) : 0.0f;
  // Without a live skid the extra share is set to the largest float, and the check also asks for
  // at least one such step, so a drive that provoked no skid fails.
  const float extraShare =
      recordedSkid > 0 ? static_cast<float>(extra) / static_cast<float>(recordedSkid) : kDriveLargest;
  Check("replay-skid-audio", covered && recordedSkid >= 1 && extraShare <= SKID_MAX_EXTRA && hitShare >= SKID_MIN_HIT,
        "recordedSkidSteps=" + std::to_string(recordedSkid) + " hit=" + std::to_string(hit) + " (" +
            DriveF(hitShare * 100.0f, 1) + "%, limit >= 80%) extra=" + std::to_string(extra) + " (" +
            DriveF(static_cast<double>(extraShare) * 100.0, 1) + "% of recorded, limit <= 25%) audible=volume >= " +
            platform::FormatFloat(SKID_AUDIBLE_VOLUME) + " skidSources=" + std::to_string(skidSources.size()) + " " +
            coverage,
        "The replayed wheels slip differently from the live run (gear input not the recorded one, driver inputs a "
        "step late, traction or stability control reacting to different applied inputs, or a skid sound path that "
        "does not follow the pinned state); it also fails when the drive provoked no skid at all.");

  // Discrete events.
  const int gearsLive = CountGearChanges(live), gearsReplay = CountGearChanges(replay);
  const int blowLive = CountRisingEdges(live), blowReplay = CountRisingEdges(replay);
  // The live count goes first each time, because WithinTolerance measures the allowed gap from its
  // first argument.
  Check("replay-events",
        covered && WithinTolerance(gearsLive, gearsReplay) && WithinTolerance(blowLive, blowReplay) &&
            WithinTolerance(liveImpacts, replayImpacts),
        "gearChanges live=" + std::to_string(gearsLive) + " replay=" + std::to_string(gearsReplay) +
            "; blowOffs live=" + std::to_string(blowLive) + " replay=" + std::to_string(blowReplay) +
            "; impacts live=" + std::to_string(liveImpacts) + " replay=" + std::to_string(replayImpacts) +
            " (tolerance \u00b110%) " + coverage,
        "Replayed events differ from the recording: the gear is not overridden from the frame, the turbo blow-off "
        "is not written in the late phase (or is written before the engine, priority -7, overwrites it), or "
        "recorded impacts are not re-applied exactly once at their frame.");

  // Diagnostic: where the drift peaks relative to the recorded impacts.
  std::vector<std::int64_t> impactFrames;
  if (buffer != nullptr)
    for (std::int32_t e = 0; e < buffer->EventCount(); ++e) {
      const VEXA_ReplayEvent& event = buffer->EventAt(e);
      // Only this car's impacts within the drive, from probeStart up to but not including
      // probeStart + steps.
      if (event.slot == slot && event.frame >= probeStart && event.frame < probeStart + steps)
        impactFrames.push_back(event.frame);
    }
  // Starts below zero so that even a drift of exactly zero registers as a maximum and sets
  // maxStep. If no step was compared, maxStep stays -1 and the contact text is left out.
  float maxDrift = -1.0f, nearMax = 0.0f, awayMax = 0.0f;
  int maxStep = -1;
  std::int64_t maxNear = -1;
  double awayError = 0.0, awayLive = 0.0;
  int awaySteps = 0;
  for (int k = 0; k + 1 < n && k <= steps - 2; ++k) {
    const std::int64_t frame = probeStart + k;
    std::int64_t nearest = -1;
    for (const std::int64_t impact : impactFrames) {
      // Distance in frames in either direction. For frame 1000 and impacts at 985 and 1008 the
      // gaps are 15 and 8, so the nearest is 8 and the step counts as near. Without impacts
      // nearest stays -1 and each step counts as away.
      const std::int64_t gap = impact > frame ? impact - frame : frame - impact;
      if (nearest < 0 || gap < nearest) nearest = gap;
    }
    const bool nearImpact = nearest >= 0 && nearest <= kDriveImpactWindow;
    if (const float cm = drift[static_cast<std::size_t>(k)]; cm >= 0.0f) {
      if (cm > maxDrift) {
        maxDrift = cm;
        maxStep = k;
        maxNear = nearest;
      }
      if (nearImpact)
        nearMax = std::max(nearMax, cm);
      else
        awayMax = std::max(awayMax, cm);
    }
    // From here on only steps away from impacts and above the speed floor count, so the wheel
    // error can be read without the disturbance of a crash.
    if (nearImpact || !bothValid(k) || !(live.speedKmh[static_cast<std::size_t>(k)] > WHEEL_RPM_MIN_KMH)) continue;
    ++awaySteps;
    for (int w = 0; w < wheels; ++w) {
      const std::size_t at = DriveSlot(k, TRACK_MAX_WHEELS, w);
      awayError += static_cast<double>(std::fabs(replay.wheelRpm[at] - live.wheelRpm[at]));
      awayLive += static_cast<double>(std::fabs(live.wheelRpm[at]));
    }
  }
  std::string contacts;
  // The entries are running totals, one per step, and a negative entry marks a step without a
  // reading. The contacts of one step are therefore the difference to the entry before it: 12
  // followed by 15 means three.
  if (replayContacts != nullptr && maxStep >= 0) {
    const std::vector<int>& counts = *replayContacts;
    const auto size = static_cast<int>(counts.size());
    std::string during = "n/a at the drift-max step";
    if (maxStep > 0 && maxStep < size && counts[static_cast<std::size_t>(maxStep)] >= 0 &&
        counts[static_cast<std::size_t>(maxStep - 1)] >= 0)
      during = std::to_string(counts[static_cast<std::size_t>(maxStep)] - counts[static_cast<std::size_t>(maxStep - 1)]) +
               " during the drift-max step";
    // The growth over the drive runs from the first to the last usable total, for example 4 to 30
    // gives 26. Subtracting the first total removes contacts from before the drive.
    int first = -1, last = -1;
    for (const int count : counts)
      if (count >= 0) {
        if (first < 0) first = count;
        last = count;
      }
    contacts = "; live contacts swallowed by the replay gate: " + during + ", " +
               std::to_string(first >= 0 ? last - first : 0) + " over the replayed drive";
  }
  const std::string awayRpm =
      awayLive > 0.0 ? DriveF(static_cast<float>(awayError / awayLive) * 100.0f, 2) + "%" : std::string("n/a");
  // Recorded as a metric, not a check: it helps to tell drift caused by impacts from drift in
  // normal driving, but can't fail the probe.
  AddMetric("drive.impactProximity",
            "recordedImpacts=" + std::to_string(impactFrames.size()) + " (window \u00b1" +
                std::to_string(kDriveImpactWindow) + " frames); driftMax=" + DriveF(std::max(maxDrift, 0.0f), 3) +
                "cm at probeStart+" + std::to_string(maxStep) + " (" +
                (maxNear < 0 ? std::string("no impact in the drive")
                             : std::to_string(maxNear) + " frames from the nearest impact") +
                "); driftMax near impacts=" + DriveF(nearMax, 3) + "cm, away from impacts=" + DriveF(awayMax, 3) +
                "cm; wheelRpm relative error away from impacts=" + awayRpm + " over " + std::to_string(awaySteps) +
                " steps above " + platform::FormatFloat(WHEEL_RPM_MIN_KMH) + " km/h" + contacts);
}

// ---------------------------------------------------------------------------
// Counting

int VEXA_ReplayProbe::CountGearChanges(const Track& t) {
  // Compares neighbouring steps only when both are valid, so a change across a gap in the samples
  // isn't counted. Gears 1, 1, 2, 3 give two changes.
  int changes = 0;
  for (int i = 0; i + 1 < t.steps; ++i) {
    const auto a = static_cast<std::size_t>(i), b = a + 1;
    if (t.valid[a] && t.valid[b] && t.gear[a] != t.gear[b]) ++changes;
  }
  return changes;
}

int VEXA_ReplayProbe::CountRisingEdges(const Track& t) {
  // Counts the steps where the flag turns on, not how long it stays on: off, on, on, off, on gives
  // two. A flag already on in the first step isn't counted, which is the same for both runs.
  int edges = 0;
  for (int i = 0; i + 1 < t.steps; ++i) {
    const auto a = static_cast<std::size_t>(i), b = a + 1;
    if (t.valid[a] && t.valid[b] && t.blowOut[b] && !t.blowOut[a]) ++edges;
  }
  return edges;
}

int VEXA_ReplayProbe::CountValid(const Track& t) {
  return static_cast<int>(std::count(t.valid.begin(), t.valid.end(), true));
}

bool VEXA_ReplayProbe::WithinTolerance(int live, int replay) {
  // A share of zero would allow no gap anyway, so a quiet live run demands a quiet replay. With a
  // 10% tolerance 20 live events accept 18 to 22, while 3 allow a gap of only 0.3 and so need an
  // exact match.
  if (live == 0) return replay == 0;
  const float gap = std::fabs(static_cast<float>(replay) - static_cast<float>(live));
  return gap <= static_cast<float>(live) * EVENTS_TOLERANCE;
}

// ---------------------------------------------------------------------------
// Memory metrics

void VEXA_ReplayProbe::RecordMemoryMetrics() {
  const float dt = platform::Time::fixedDeltaTime();
  constexpr std::size_t vehicleBytes = sizeof(VEXA_ReplayVehicleFrame);
  constexpr std::size_t wheelBytes = sizeof(VEXA_ReplayWheelFrame);
  AddMetric("sizeof.vehicleFrame", std::to_string(vehicleBytes) + " B");
  AddMetric("sizeof.wheelFrame", std::to_string(wheelBytes) + " B");
  AddMetric("sizeof.propFrame", std::to_string(sizeof(VEXA_ReplayPropFrame)) + " B");
  const auto perSecond = [dt](std::size_t wheels) {
    // Frames per second times the bytes of one frame, in KB: a 0.02 s step gives 50 frames, and at
    // 400 bytes each that is about 19.5 KB/s.
    return (1.0f / dt) * static_cast<float>(vehicleBytes + wheels * wheelBytes) / 1024.0f;
  };
  AddMetric("perCarSecond.fourWheelsUsed", DriveF(perSecond(4), 2) + " KB/s");
  AddMetric("perCarSecond.eightWheelSlotsReserved", DriveF(perSecond(8), 2) + " KB/s");

  // Nothing else that allocates may come between the two readings, or its bytes would be counted
  // as the buffer's.
  const std::int64_t before = platform::AllocationCounter::LiveBytes();
  // Sixty seconds of frames, rounded up: 3000 with a 0.02 s step. The buffer is built only for
  // measuring and is freed when the method returns.
  const auto oneCar = std::make_unique<VEXA_ReplayBuffer>(static_cast<std::int32_t>(std::ceil(60.0f / dt)), 1, 8, 0,
                                                          VEXA_ReplayDirector::EVENTS_PER_SLOT, dt);
  // Must be read while oneCar is still alive. It can exceed the struct payload reported beside it,
  // since it covers all the heap growth.
  const std::int64_t growth = platform::AllocationCounter::LiveBytes() - before;
  AddMetric("oneCar60s.monoHeapGrowth", std::to_string(growth) + " B (capacity " +
                                            std::to_string(oneCar->CapacityFrames()) +
                                            " frames, 8 wheel slots, 0 props; struct payload " +
                                            std::to_string(oneCar->ApproximateBytes) + " B)");
  AddMetric("oneCar60s.perCarSecond", DriveF(static_cast<float>(growth) / 60.0f / 1024.0f, 2) + " KB/s");

  const VEXA_ReplayDirector* d = director.get();
  // The director's own figures are left out when it has no buffer; the measurements above don't
  // depend on it.
  if (const VEXA_ReplayBuffer* buffer = d != nullptr ? d->Buffer() : nullptr) {
    AddMetric("director.capacityFrames", std::to_string(buffer->CapacityFrames()));
    AddMetric("director.bufferBytes",
              std::to_string(buffer->ApproximateBytes) + " B (" +
                  DriveF(static_cast<float>(static_cast<double>(buffer->ApproximateBytes) / 1048576.0), 2) + " MB)");
  }
}

// ---------------------------------------------------------------------------
// Damage zones and vectors as text

std::vector<float> VEXA_ReplayProbe::CopyZones(VEXA_CarController* vehicle) {
  const VEXA_Damage* damage = vehicle != nullptr ? vehicle->Damage().get() : nullptr;
  // Returns a copy, so the caller's list keeps the health of this moment while the car is damaged
  // or restored later. A car without damage gives an empty list.
  return damage != nullptr ? damage->zoneHealth : std::vector<float>{};
}

bool VEXA_ReplayProbe::ZonesEqual(const std::vector<float>* a, const std::vector<float>* b) {
  // A null list equals nothing, not even another null. Otherwise length and each value must match
  // exactly.
  return a != nullptr && b != nullptr && *a == *b;
}

std::string VEXA_ReplayProbe::Zones(const std::vector<float>* zones) {
  if (zones == nullptr) return "null";
  std::string text = "[";
  for (std::size_t i = 0; i < zones->size(); ++i) {
    if (i > 0) text += ",";
    text += DriveF((*zones)[i], 3);
  }
  return text + "]";
}

std::string VEXA_ReplayProbe::V3(platform::Vector3 v) {
  // Appended piece by piece: g++ 12 at -O3 warns falsely about a literal
  // prefixed to a temporary string.
  std::string text = "(";
  text += platform::FormatFloat(v.x);
  text += ",";
  text += platform::FormatFloat(v.y);
  text += ",";
  text += platform::FormatFloat(v.z);
  text += ")";
  return text;
}

}  // namespace QuorvaneGames
