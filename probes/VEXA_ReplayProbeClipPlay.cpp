// What the replay probe's clip playback gates take from the probe: the work
// once per physics step (the sampling of a playing clip against the clip's
// own frames, and the restore sample a gate requests after a replay stops),
// the log counter of the director's clip warnings, the clip copies the gates
// play, and the damage measures they compare. The probe's per-step hook runs
// after the director's early phase has written the step's replayed poses and
// before the vehicle roots.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexa/core/VEXA.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DamageData.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayClip.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"

namespace QuorvaneGames {

namespace {

using platform::Quaternion;
using platform::Vector3;

// Matched as a substring of each warning, so it has to agree both with the wording the director
// logs and with the scene name the spawn-skip gate writes into its doctored clip. If either
// changes, clipSceneWarnings stays at 0 and that gate fails.
constexpr std::string_view kClipPlaySceneWarning = "was recorded in scene 'VEXA_ReplayProbe_OtherScene'";
constexpr int kClipPlayReservedSamples = 4096;  // steps a gate samples without the list growing
constexpr float kClipPlaySpawnLift = 500.0f;  // m above the car: the pristine template is out of everyone's way

// A copy of everything but the record arrays and the step.
std::unique_ptr<VEXA_ReplayClip> ClipPlayHeaderCopy(const VEXA_ReplayClip& source) {
  auto copy = std::make_unique<VEXA_ReplayClip>();
  copy->name = source.name;
  copy->sceneName = source.sceneName;
  copy->createdUtcTicks = source.createdUtcTicks;
  // The source's step is copied here as well. CopyClipWithStep overwrites it, while DoctorClip
  // keeps it, so a doctored clip plays at the same rate as its source.
  copy->fixedDeltaTime = source.fixedDeltaTime;
  copy->frameCount = source.frameCount;
  // The four vehicle lists run in parallel, one entry per vehicle. DoctorClip replaces all four
  // together so that they keep the same length.
  copy->vehicleNames = source.vehicleNames;
  copy->vehicleWheelCounts = source.vehicleWheelCounts;
  copy->vehicleFirstFrame = source.vehicleFirstFrame;
  copy->vehicleLastFrame = source.vehicleLastFrame;
  copy->propPaths = source.propPaths;
  return copy;
}

}  // namespace

// ---------------------------------------------------------------------------
// Once per physics step

void VEXA_ReplayProbe::FixedUpdate() {
  // The clip sample must come first: it only reads the body, whereas TakeRestoreSample moves it,
  // and a comparison made afterwards would no longer see the replayed pose.
  if (clipSampling) SampleClipStep();
  if (restoreSampleRequested) TakeRestoreSample();
}

// Starts a fresh measurement by resetting every accumulator, so counts and maxima cover only the
// steps since this call. A gate ends it by clearing clipSampling and must read or copy the results
// before the next call wipes them.
void VEXA_ReplayProbe::BeginClipSampling(std::shared_ptr<const VEXA_ReplayClip> clip, int vehicle) {
  clipSampleClip = std::move(clip);
  clipSampleVehicle = vehicle;
  clipSamplePositions.clear();
  clipSamplePositions.reserve(kClipPlayReservedSamples);
  clipSampleInterpolated = clipSampleGearMismatches = 0;
  clipSampleMaxPosition = clipSampleMaxRotation = clipSampleMaxVelocity = clipSampleMaxInterpolationOffset = 0.0f;
  // A null clip, or the index -1 for a car not found in the clip, leaves sampling off with an
  // empty list. The gates' minimum sample counts then turn that into a failure.
  clipSampling = clipSampleClip != nullptr && vehicle >= 0;
}

// Works out the expected pose from the clip's own records and compares the live body with it. The
// playback supplies only the playhead, so a mistake in its interpolation shows up as a difference
// here.
void VEXA_ReplayProbe::SampleClipStep() {
  const VEXA_ReplayDirector* d = director.get();
  if (d == nullptr || !VEXA_ReplayDirector::IsActive() || d->IsPaused() || d->Playback() == nullptr) return;
  const VEXA_ReplayClip* clip = clipSampleClip.get();
  VEXA_CarController* vehicle = car.get();
  platform::Rigidbody* body = vehicle != nullptr ? vehicle->Rigid().get() : nullptr;
  if (clip == nullptr || body == nullptr) return;
  const std::int64_t V = clip->VehicleCount();
  if (clipSampleVehicle < 0 || clipSampleVehicle >= V) return;

  const double p = d->Playback()->FramePosition();
  const double floored = std::floor(p);
  // The negated test also rejects a NaN playhead, which a plain floored < 0.0 would let through to
  // the integer cast below.
  if (!(floored >= 0.0) || floored >= static_cast<double>(clip->frameCount)) return;
  const auto f = static_cast<std::int64_t>(floored);
  const auto recordAt = [clip, V, this](std::int64_t frame) -> const VEXA_ReplayVehicleFrame* {
    // Records lie frame by frame with one row per vehicle: with 3 vehicles, frame 10 of vehicle 1
    // is row 10 * 3 + 1 = 31. The size check covers an array shorter than the frame count
    // promises.
    const auto row = static_cast<std::size_t>(frame * V + clipSampleVehicle);
    return row < clip->vehicleFrames.size() ? &clip->vehicleFrames[row] : nullptr;
  };
  const VEXA_ReplayVehicleFrame* a = recordAt(f);
  if (a == nullptr || !a->Present()) return;

  Vector3 position = a->position, velocity = a->velocity;
  Quaternion rotation = a->rotation;
  const float t = static_cast<float>(p - floored);
  // The last frame has no successor and an absent one can't be blended with, so in both cases the
  // floor frame's own pose is expected. Otherwise a playhead of 12.25 gives t = 0.25, a quarter of
  // the way from frame 12 to 13.
  if (t > 0.0f && f + 1 < clip->frameCount) {
    const VEXA_ReplayVehicleFrame* b = recordAt(f + 1);
    if (b != nullptr && b->Present()) {
      const float u = std::clamp(t, 0.0f, 1.0f);
      position = a->position + (b->position - a->position) * u;
      velocity = a->velocity + (b->velocity - a->velocity) * u;
      rotation = Quaternion::Slerp(a->rotation, b->rotation, u);
      ++clipSampleInterpolated;
      // Records how far blending moved the target from the floor frame. The frame-scale gate needs
      // at least 0.01 m of it, because with a car that hardly moves, snapping and interpolating
      // could not be told apart.
      clipSampleMaxInterpolationOffset = std::max(clipSampleMaxInterpolationOffset, (position - a->position).magnitude());
    }
  }
  // Added once for each step that found a present record, interpolated or not. The frame-scale
  // gate later checks the differences between neighbouring entries.
  clipSamplePositions.push_back(p);

  clipSampleMaxPosition = std::max(clipSampleMaxPosition, (body->position() - position).magnitude());
  const Quaternion live = body->rotation();
  // Compared component by component, so q and -q count as different although they are the same
  // orientation. The live value must match the sign of the expected one too.
  for (float difference : {live.x - rotation.x, live.y - rotation.y, live.z - rotation.z, live.w - rotation.w})
    clipSampleMaxRotation = std::max(clipSampleMaxRotation, std::fabs(difference));
  clipSampleMaxVelocity = std::max(clipSampleMaxVelocity, (body->velocity() - velocity).magnitude());
  // The gear is the floor frame's: a gear is never between two frames.
  if (const VEXA_Gearbox* gearbox = vehicle->Gearbox().get(); gearbox != nullptr && gearbox->currentGear != a->gear)
    ++clipSampleGearMismatches;
}

void VEXA_ReplayProbe::TakeRestoreSample() {
  VEXA_CarController* vehicle = car.get();
  platform::Rigidbody* body = vehicle != nullptr ? vehicle->Rigid().get() : nullptr;
  // Without a body the request stays pending and the next step tries again; the play gate stops
  // waiting after 5 s of real time.
  if (body == nullptr) return;
  restoreSampleRequested = false;
  // The restored state has to be read before the SetPosition and SetRotation calls below, which
  // overwrite it with the reference pose.
  restoredPosition = body->position();
  restoredRotation = body->rotation();
  restoredVelocity = body->velocity();
  restoredAngularVelocity = body->angularVelocity();
  const VEXA_Gearbox* gearbox = vehicle->Gearbox().get();
  restoredGear = gearbox != nullptr ? gearbox->currentGear : 0;
  // Writes the pose from before the replay and reads it straight back, which shows what the body
  // itself returns for exactly that pose, separately from what the restore achieved.
  body->SetPosition(restoreReferencePosition);
  body->SetRotation(restoreReferenceRotation);
  apiRoundTripPosition = body->position();
  apiRoundTripRotation = body->rotation();
  // Set last, because the play gate polls this flag and reads the restored values once it is true.
  restoreSampled = true;
}

// ---------------------------------------------------------------------------
// The log counter

void VEXA_ReplayProbe::OnClipLog(std::string_view text, std::string_view /*stackText*/, platform::LogKind kind) {
  if (kind != platform::LogKind::Warning || text.empty()) return;
  // The three tests are independent, so one warning can raise more than one counter. The counters
  // are never reset here; a gate zeroes the ones it needs before it subscribes.
  if (text.find(CLIP_SKIPPED_NAME) != std::string_view::npos) ++clipSkipWarnings;
  if (text.find(kClipPlaySceneWarning) != std::string_view::npos) ++clipSceneWarnings;
  if (text.find("doesn't match the current rig") != std::string_view::npos) ++clipRigWarnings;
}

// ---------------------------------------------------------------------------
// Clip copies

std::unique_ptr<VEXA_ReplayClip> VEXA_ReplayProbe::CopyClipWithStep(const VEXA_ReplayClip& source, float step) {
  // Keeps every record and changes only the time a frame stands for: 100 frames marked 0.01 s
  // instead of 0.02 s last 1 s instead of 2 s, so playback has to cover twice as many frames per
  // step.
  std::unique_ptr<VEXA_ReplayClip> copy = ClipPlayHeaderCopy(source);
  copy->fixedDeltaTime = step;
  copy->vehicleFrames = source.vehicleFrames;
  copy->wheelFrames = source.wheelFrames;
  copy->propFrames = source.propFrames;
  copy->events = source.events;
  return copy;
}

std::unique_ptr<VEXA_ReplayClip> VEXA_ReplayProbe::DoctorClip(const VEXA_ReplayClip& source, int sourceVehicle,
                                                             const std::vector<std::string>& names,
                                                             const std::vector<Vector3>& offsets) {
  // Repeats one source vehicle's recording once per name, each shifted by the offset at the same
  // index. Lists of different length, or a source index missing from any per-vehicle list,
  // including the -1 of a failed name search, give null.
  const std::int64_t sourceCount = source.VehicleCount();
  if (names.size() != offsets.size() || sourceVehicle < 0 || sourceVehicle >= sourceCount ||
      static_cast<std::size_t>(sourceVehicle) >= source.vehicleWheelCounts.size() ||
      static_cast<std::size_t>(sourceVehicle) >= source.vehicleFirstFrame.size() ||
      static_cast<std::size_t>(sourceVehicle) >= source.vehicleLastFrame.size())
    return nullptr;
  const auto v = static_cast<std::size_t>(sourceVehicle);
  const std::size_t n = names.size();
  constexpr std::int64_t W = VEXA_ReplayClip::WheelsPerVehicle;
  std::unique_ptr<VEXA_ReplayClip> copy = ClipPlayHeaderCopy(source);
  copy->name = source.name + " (probe spawn-skip)";
  copy->vehicleNames = names;
  copy->vehicleWheelCounts.assign(n, source.vehicleWheelCounts[v]);
  copy->vehicleFirstFrame.assign(n, source.vehicleFirstFrame[v]);
  copy->vehicleLastFrame.assign(n, source.vehicleLastFrame[v]);
  copy->vehicleFrames.reserve(static_cast<std::size_t>(source.frameCount) * n);
  copy->wheelFrames.reserve(static_cast<std::size_t>(source.frameCount) * n * W);
  for (std::int64_t k = 0; k < source.frameCount; ++k) {
    // Reading uses the source's vehicle count, while writing produces n rows per frame, so the
    // result keeps the frame-by-frame layout for its own number of vehicles.
    const auto row = static_cast<std::size_t>(k * sourceCount + sourceVehicle);
    if (row >= source.vehicleFrames.size()) break;
    for (std::size_t h = 0; h < n; ++h) {
      VEXA_ReplayVehicleFrame frame = source.vehicleFrames[row];
      frame.position = frame.position + offsets[h];
      copy->vehicleFrames.push_back(frame);
      for (std::int64_t w = 0; w < W; ++w) {
        const auto wheel = static_cast<std::size_t>(row * W + w);
        // Each vehicle row owns W consecutive wheel records whatever the car's real wheel count.
        // Missing ones are filled with default records, since leaving them out would shift the
        // wheels of every later row.
        copy->wheelFrames.push_back(wheel < source.wheelFrames.size() ? source.wheelFrames[wheel]
                                                                      : VEXA_ReplayWheelFrame{});
      }
    }
  }
  for (const VEXA_ReplayEvent& e : source.events)
    if (e.slot == sourceVehicle) {
      VEXA_ReplayEvent moved = e;
      // Only the first copy receives the source car's impacts, moved to its new slot 0. The other
      // copies have none.
      moved.slot = 0;
      copy->events.push_back(moved);
    }
  copy->propFrames = source.propFrames;
  return copy;
}

std::unique_ptr<VEXA_ReplayClip> VEXA_ReplayProbe::WithSingleWeakImpact(const VEXA_ReplayClip& source, int v,
                                                                       std::int64_t frame, bool damaging) {
  std::unique_ptr<VEXA_ReplayClip> copy = CopyClipWithStep(source, source.fixedDeltaTime);
  VEXA_ReplayEvent impact;
  impact.frame = frame;
  impact.slot = v;
  impact.localPoint = {0.0f, 0.5f, 2.0f};
  impact.localNormal = {0.0f, 0.0f, -1.0f};
  impact.localImpulse = {0.0f, 0.0f, -100.0f};  // below the replay's strong-impact threshold
  impact.relativeVelocity = 1.0f;
  // This flag is the only difference between the timeline gate's damaging clip and its control, so
  // any difference in their timelines comes from it.
  impact.filterFlags = damaging ? VEXA_ReplayClip::ImpactFlagDamaging : 0;
  impact.snapshotId = -1;
  // Replaces all recorded events, so the timeline has exactly one candidate impact.
  copy->events = {impact};
  return copy;
}

// ---------------------------------------------------------------------------
// Damage measures

std::unique_ptr<VEXA_DamageData::VEXA_DamageSnapshot> VEXA_ReplayProbe::PreStartSnapshot() {
  const VEXA_CarController* prototype = PrototypeTemplate();
  VEXA_CarController* vehicle = car.get();
  // A pristine snapshot needs a template other than the car itself; otherwise, or when the spawn
  // fails, the caller gets null and the seek gate does not inject anything.
  if (prototype == nullptr || vehicle == nullptr || prototype == vehicle) return nullptr;
  VEXA_CarController* spawned =
      VEXA::SpawnVEXO(prototype, vehicle->transform().position() + Vector3{0.0f, kClipPlaySpawnLift, 0.0f},
                      Quaternion::identity(), false, false, false);
  if (spawned == nullptr) return nullptr;
  // Captured straight after the spawn, before anything can dent the car, and before it is
  // deactivated and destroyed. The snapshot is owned by the caller and outlives the car.
  std::unique_ptr<VEXA_DamageData::VEXA_DamageSnapshot> snapshot = VEXA_DamageData::CaptureSnapshot(spawned);
  platform::GameObject& go = spawned->gameObject();
  go.SetActive(false);
  platform::Destroy(&go);
  return snapshot;
}

double VEXA_ReplayProbe::DentSum(VEXA_CarController* vehicle) {
  const VEXA_Damage* damage = vehicle != nullptr ? vehicle->Damage().get() : nullptr;
  // -1 means not measurable and can't be mistaken for a sum, which is 0 or more.
  if (damage == nullptr || !damage->originalMeshData || !damage->damagedMeshData) return -1.0;
  double sum = 0.0;
  const std::size_t meshes = std::min(damage->originalMeshData.size(), damage->damagedMeshData.size());
  for (std::size_t i = 0; i < meshes; ++i) {
    const std::vector<Vector3>& authored = damage->originalMeshData[i].meshVerts;
    const std::vector<Vector3>& dented = damage->damagedMeshData[i].meshVerts;
    // Vertices are compared by index, so a mesh whose two vertex lists differ in length is left
    // out of the sum.
    if (authored.size() != dented.size()) continue;
    for (std::size_t j = 0; j < authored.size(); ++j) sum += static_cast<double>((dented[j] - authored[j]).magnitude());
  }
  return sum;
}

float VEXA_ReplayProbe::MaxZoneDifference(const std::vector<float>* a, const std::vector<float>* b) {
  // Lists that can't be compared give infinity, which fails every upper limit the gates set,
  // instead of a 0 that would look like a perfect match.
  if (a == nullptr || b == nullptr || a->size() != b->size()) return std::numeric_limits<float>::infinity();
  float largest = 0.0f;
  for (std::size_t i = 0; i < a->size(); ++i) largest = std::max(largest, std::fabs((*a)[i] - (*b)[i]));
  return largest;
}

}  // namespace QuorvaneGames
