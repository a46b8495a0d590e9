// The replay probe's judgement of the replay camera: the trackside plan
// (every positioned segment inside the playback window, its target visible
// from the camera and the camera from its target, the camera outside
// geometry), the playhead's coverage, the camera mode each replay shot
// stands for, the teardown log counter, and two tools outside the runs: the
// auto-visibility measurement and the camera showcase.

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_ShotScoring.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCameraDirector.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayFrames.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"

namespace QuorvaneGames {

namespace {

// The same height serves the plan's sightlines and the auto-visibility measurement, so both ask
// about the same point on the car.
constexpr float kCameraOpsLookHeight = 0.8f;     // m above the focus car's origin the camera must see
constexpr float kCameraOpsInsideRadius = 0.25f;  // m, the sphere a camera position must keep clear
// Shortens the text only: segments beyond the eighth are still tested and counted.
constexpr int kCameraOpsListedSegments = 8;      // segments written into the detail

std::string CameraOpsLine(std::string_view text) { return ProbeLine(VEXA_ReplayProbe::ClassName, text); }

std::string CameraOpsPosition(platform::Vector3 v) {
  // Appended piece by piece: g++ 12 at -O3 warns falsely about a literal
  // prefixed to a temporary string.
  std::string text = "(";
  text += platform::Format(v.x, "F1");
  text += ", ";
  text += platform::Format(v.y, "F1");
  text += ", ";
  text += platform::Format(v.z, "F1");
  text += ")";
  return text;
}

// Clears the probe's run flag however a side routine ends.
struct CameraOpsRunFlag {
  // Works by scope: as a local of the coroutine it is destroyed at a co_return and also when the
  // coroutine is destroyed while suspended. The flag must outlive it.
  bool* flag;
  ~CameraOpsRunFlag() { *flag = false; }
};

// The director under test as the plan judgement reads it.
class CameraOpsDirectorView final : public VEXA_ReplayProbe::TvPlanView {
 public:
  // The pointer is borrowed, so the view must not outlive the director. A null director, or one
  // without a camera director, reads as a plan with no segments.
  explicit CameraOpsDirectorView(VEXA_ReplayDirector* replayDirector) : director_(replayDirector) {}

  bool HasCameraDirector() const override { return Camera() != nullptr; }
  int PlannedSegments() const override { return Camera() != nullptr ? Camera()->DebugTvPlannedSegments() : 0; }
  int SegmentsWithPosition() const override { return Camera() != nullptr ? Camera()->DebugTvSegmentCount() : 0; }
  // False without a camera director, in which case s is left untouched. Otherwise the camera
  // director fills the fields through references, and its return value is passed on.
  bool Segment(int index, VEXA_ReplayProbe::TvSegment& s) const override {
    return Camera() != nullptr && Camera()->DebugTvSegment(index, s.valid, s.position, s.startFrame, s.endFrame,
                                                           s.anchorFrame, s.score, s.clearSightlines, s.samples);
  }
  // Without a camera director the counters keep their defaults; EvaluateTvPlan asks
  // HasCameraDirector to tell that apart from real zeros.
  VEXA_ReplayProbe::TvPlanCounters Counters() const override {
    VEXA_ReplayProbe::TvPlanCounters c;
    if (const VEXA_ReplayCameraDirector* cam = Camera()) {
      c.candidatesEvaluated = cam->DebugTvCandidatesEvaluated;
      c.planMilliseconds = cam->DebugTvPlanMilliseconds;
      c.noGroundColumns = cam->DebugTvNoGroundColumns;
      c.rejectedPath = cam->DebugTvRejectedPath;
      c.rejectedInside = cam->DebugTvRejectedInside;
      c.rejectedAnchor = cam->DebugTvRejectedAnchor;
      c.sightlinesTested = cam->DebugTvSightlinesTested;
      c.sightlinesBlocked = cam->DebugTvSightlinesBlocked;
    }
    return c;
  }
  int FocusSlot() const override { return director_ != nullptr ? director_->FocusSlot() : -1; }
  const platform::Transform* FocusSubject() const override {
    const VEXA_CarController* focus = director_ != nullptr ? director_->FocusVehicle() : nullptr;
    return focus != nullptr ? &focus->transform() : nullptr;
  }
  std::int64_t WindowStart() const override { return Playback() != nullptr ? Playback()->WindowStart() : 0; }
  std::int64_t WindowEnd() const override { return Playback() != nullptr ? Playback()->WindowEnd() : 0; }
  // Without a playback the playhead is -1, which lies before any frame numbered from zero.
  std::int64_t Playhead() const override { return Playback() != nullptr ? Playback()->frame : -1; }
  bool InBuffer(std::int64_t frame) const override {
    return director_ != nullptr && director_->Buffer() != nullptr && director_->Buffer()->Contains(frame);
  }
  // Gives a default position when the frame is not buffered or no slot has the focus. That looks
  // like a real place, so callers should ask InBuffer first, as EvaluateTvPlan does.
  platform::Vector3 RecordedPosition(std::int64_t frame) const override {
    const int slot = FocusSlot();
    if (!InBuffer(frame) || slot < 0) return {};
    return director_->Buffer()->Vehicle(frame, slot).position;
  }

 private:
  const VEXA_ReplayCameraDirector* Camera() const {
    return director_ != nullptr ? director_->CameraDirector() : nullptr;
  }
  const VEXA_ReplayPlayback* Playback() const { return director_ != nullptr ? director_->Playback() : nullptr; }
  VEXA_ReplayDirector* director_;
};

}  // namespace

std::unique_ptr<VEXA_ReplayProbe::TvPlanView> VEXA_ReplayProbe::DirectorTvPlan(VEXA_ReplayDirector* replayDirector) {
  // The caller owns the view but not the director behind it; RunCameraTvHandoverGate, for one,
  // uses it up before its next wait.
  return std::make_unique<CameraOpsDirectorView>(replayDirector);
}

// Goes over the planned segments, counts the faults of the positioned ones and writes the figures
// to detail whatever the verdict. A segment without a position is no fault in itself, but a plan
// with none at all does not pass.
bool VEXA_ReplayProbe::EvaluateTvPlan(const TvPlanView& plan, std::string& detail) {
  const int planned = plan.PlannedSegments();
  // The camera director's own count, not a tally of the loop below, so it can be above zero while
  // nothing was measured.
  const int withPosition = plan.SegmentsWithPosition();
  const std::int64_t windowStart = plan.WindowStart(), windowEnd = plan.WindowEnd();
  const platform::Transform* subject = plan.FocusSubject();
  int blocked = 0, outOfWindow = 0, inside = 0, clear = 0, samples = 0, measured = 0;
  // Infinity lets the first measured segment set the minimum. It must not reach the text, which is
  // why the output tests measured first.
  float minDistance = std::numeric_limits<float>::infinity(), maxDistance = 0.0f;
  float minScore = std::numeric_limits<float>::infinity();
  // Eight entries are enough, as only whether anything overlaps matters, not how much.
  std::array<platform::Collider*, 8> overlaps{};
  std::string list;
  for (int index = 0; index < planned; ++index) {
    TvSegment s;
    if (!plan.Segment(index, s)) continue;
    const bool listed = index < kCameraOpsListedSegments;
    if (listed) {
      list += " [" + std::to_string(index) + "] " + std::to_string(s.startFrame) + ".." + std::to_string(s.endFrame) +
              (s.valid ? " anchor " + std::to_string(s.anchorFrame) + " pos " + CameraOpsPosition(s.position)
                       : std::string(" NO POSITION"));
    }
    // Segments without a position are listed but not judged, since there is no camera place to
    // test.
    if (!s.valid) continue;
    // In a window of 100..500, a segment 80..120 fails because it starts too early. The anchor
    // must lie within its own segment and in the buffer, as its recorded position is read next. A
    // segment that fails here is left out of the sightline, geometry and distance figures.
    if (s.startFrame < windowStart || s.endFrame > windowEnd || s.anchorFrame < s.startFrame ||
        s.anchorFrame > s.endFrame || !plan.InBuffer(s.anchorFrame)) {
      ++outOfWindow;
      continue;
    }
    // The car's recorded place at the anchor frame, raised by the look height, not where the car
    // stands now.
    const platform::Vector3 target = plan.RecordedPosition(s.anchorFrame) + platform::Vector3::up() * kCameraOpsLookHeight;
    bool crosses = false;
    // Tested from both ends, because a ray from one side can miss geometry that a ray from the
    // other side hits. The segment counts once even when both are blocked, and crosses is only
    // there because the call needs it.
    const bool toTarget = VEXA_ShotScoring::IsSightlineBlocked(s.position, target, platform::Physics::kAllLayers,
                                                                subject, probeHits, crosses);
    const bool toCamera = VEXA_ShotScoring::IsSightlineBlocked(target, s.position, platform::Physics::kAllLayers,
                                                                subject, probeHits, crosses);
    if (toTarget || toCamera) ++blocked;
    // Triggers are ignored, so a camera inside a mere trigger volume does not count as being
    // inside geometry.
    if (platform::Physics::OverlapSphereNonAlloc(s.position, kCameraOpsInsideRadius, overlaps,
                                                 platform::Physics::kAllLayers,
                                                 platform::QueryTriggerInteraction::Ignore) > 0)
      ++inside;
    // The clear and sampled sightlines go into the detail only; a low share does not fail the
    // plan.
    clear += s.clearSightlines;
    samples += s.samples;
    const float distance = platform::Vector3::Distance(s.position, target);
    minDistance = std::min(minDistance, distance);
    maxDistance = std::max(maxDistance, distance);
    minScore = std::min(minScore, s.score);
    // Counts the segments that got as far as a distance, and so tells the output whether the
    // minimum values mean anything.
    ++measured;
    if (listed) {
      list += " dist " + platform::Format(distance, "F1") + " score " + platform::Format(s.score, "F2") + " clear " +
              std::to_string(s.clearSightlines) + "/" + std::to_string(s.samples);
    }
  }
  const bool hasCamera = plan.HasCameraDirector();
  const TvPlanCounters c = plan.Counters();
  detail = "focusSlot=" + std::to_string(plan.FocusSlot()) + " segmentsPlanned=" + std::to_string(planned) +
           " withPosition=" + std::to_string(withPosition) +
           " candidatesEvaluated=" + std::to_string(hasCamera ? c.candidatesEvaluated : 0) +
           " planMs=" + (hasCamera ? platform::Format(c.planMilliseconds, "F2") : std::string("n/a"));
  if (hasCamera) {
    detail += " (columnsWithoutGround=" + std::to_string(c.noGroundColumns) + " rejected: path " +
              std::to_string(c.rejectedPath) + " / insideGeometry " + std::to_string(c.rejectedInside) +
              " / carHiddenAtMidFrame " + std::to_string(c.rejectedAnchor) +
              "; scored candidates' sample sightlines blocked " + std::to_string(c.sightlinesBlocked) + "/" +
              std::to_string(c.sightlinesTested) + ")";
  }
  // A plan whose positioned segments all lay outside the window measured no distance either.
  detail += " midFrameSightlineBlocked=" + std::to_string(blocked) + " outOfWindow=" + std::to_string(outOfWindow) +
            " insideGeometry=" + std::to_string(inside) + " distance " +
            (withPosition < 1 || measured == 0
                 ? std::string("n/a")
                 : platform::Format(minDistance, "F1") + ".." + platform::Format(maxDistance, "F1")) +
            " m, minScore " + (measured == 0 ? std::string("n/a") : platform::Format(minScore, "F2")) +
            " clearSightlines " + std::to_string(clear) + "/" + std::to_string(samples) + " | window " +
            std::to_string(windowStart) + ".." + std::to_string(windowEnd) + " |" + list;
  // Needs at least one position and no fault. Three positioned segments with one blocked sightline
  // fail as a whole.
  return withPosition >= 1 && blocked == 0 && outOfWindow == 0 && inside == 0;
}

bool VEXA_ReplayProbe::TvCoversPlayhead(const TvPlanView& plan) {
  const std::int64_t playhead = plan.Playhead();
  const int planned = plan.PlannedSegments();
  for (int index = 0; index < planned; ++index) {
    TvSegment s;
    if (!plan.Segment(index, s)) continue;
    if (s.startFrame <= playhead && playhead <= s.endFrame) return s.valid;
  }
  return false;
}

// Takes a plain int, so a number that is no known shot also lands in the default. Chase as TPS and
// TV as REPLAY match what the TV hand-over gate expects.
VEXA_Camera::CameraMode VEXA_ReplayProbe::ExpectedCameraMode(int shot) {
  using Shot = VEXA_ReplayDirector::ReplayShot;
  using Mode = VEXA_Camera::CameraMode;
  switch (shot) {
    case static_cast<int>(Shot::Chase): return Mode::TPS;
    case static_cast<int>(Shot::Hood): return Mode::FPS;
    case static_cast<int>(Shot::Top): return Mode::TOP;
    case static_cast<int>(Shot::Cinematic): return Mode::CINEMATIC;
    default: return Mode::REPLAY;  // Orbit, Free, Impact, Auto, TV and any other value
  }
}

// Plain messages and warnings are passed over. The text is stored while the count is still zero,
// so the first error is kept and later ones only raise the number.
void VEXA_ReplayProbe::OnTeardownLog(const platform::LogLine& line) {
  if (line.kind != platform::LogKind::Error && line.kind != platform::LogKind::Assert &&
      line.kind != platform::LogKind::Exception)
    return;
  if (teardownErrors == 0) teardownFirstError = line.text;
  ++teardownErrors;
}

// ---------------------------------------------------------------------------
// Auto-visibility

void VEXA_ReplayProbe::MeasureAutoVisibility() {
  StartOwnRoutine("MeasureAutoVisibility", MeasureAutoVisibilityRoutine());
}

// Guards the side routines with the same flag as a run, so they cannot overlap. It relies on the
// routine not running before StartCoroutine: a refused one must not get as far as its own run
// flag, which would clear the flag of the active run.
void VEXA_ReplayProbe::StartOwnRoutine(std::string_view entryPoint, platform::Coroutine routine) {
  if (runActive_) {
    platform::Debug::LogWarning(
        CameraOpsLine("a run is already active; " + std::string(entryPoint) + " ignored."), this);
    return;
  }
  // Up before the first step runs; the routine's run flag clears it however it ends.
  runActive_ = true;
  // If the start fails, the routine's run flag was never set up to do the clearing, so it is done
  // here.
  if (!StartCoroutine(std::move(routine))) runActive_ = false;
}

platform::Coroutine VEXA_ReplayProbe::MeasureAutoVisibilityRoutine() {
  // Stands first so that the early co_return below clears the flag as well.
  const CameraOpsRunFlag runFlag{&runActive_};
  using Shot = VEXA_ReplayDirector::ReplayShot;
  // Sizes the two tallies, which are indexed by the shot's numeric value. A shot with a value of 9
  // or more is left out of them, so this has to grow with the enumeration.
  constexpr int kShotCount = 9;
  VEXA_ReplayDirector* replay = VEXA_ReplayDirector::Current();
  VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  VEXA_Camera* cam = manager != nullptr ? manager->activePlayerCamera.get() : nullptr;
  // Measures a replay that is already running and does not start one itself.
  if (replay == nullptr || !VEXA_ReplayDirector::IsActive() || cam == nullptr || !cam->actualCamera) {
    platform::Debug::Log(
        CameraOpsLine("METRIC camera.autoVisibility = not measured (no running replay or no camera)"), this);
    co_return;
  }
  std::array<int, kShotCount> frames{}, hidden{};
  int cuts = 0;
  // Read before Auto is selected, so a change from the earlier shot to Auto's first one counts as
  // a cut.
  Shot last = replay->ActiveShot();
  replay->SetPlaybackSpeed(1.0f);
  replay->SelectShot(Shot::Auto);
  replay->Seek(0.0f);
  replay->SetPaused(false);
  const double realStart = platform::Time::realtimeSinceStartupAsDouble();
  // Real time can run longer than the timeline when playback slows, so the limit is generous: a 20
  // s timeline may take 70 s.
  const double limit = 3.0 * static_cast<double>(replay->TimelineLength()) + 10.0;
  // The loop suspends each frame, and the director or camera may be destroyed in between; the
  // references show that where raw pointers would not.
  platform::Ref<VEXA_ReplayDirector> watched = replay;
  platform::Ref<VEXA_Camera> watchedCamera = cam;
  while (watched && VEXA_ReplayDirector::IsActive() && !watched->IsPaused() &&
         platform::Time::realtimeSinceStartupAsDouble() - realStart < limit) {
    // Waits for the end of the frame, so the poses compared are those the frame was rendered with.
    co_await platform::WaitForEndOfFrame{};
    VEXA_ReplayDirector* d = watched.get();
    VEXA_Camera* c = watchedCamera.get();
    if (d == nullptr || c == nullptr) break;
    const VEXA_CarController* focus = d->FocusVehicle();
    const Shot a = d->ActiveShot();
    // Cuts are counted before frames without a focus car are skipped, so the cut count covers
    // those frames too.
    if (a != last) {
      ++cuts;
      last = a;
    }
    const int shot = static_cast<int>(a);
    if (focus == nullptr || shot < 0 || shot >= kShotCount) continue;
    ++frames[static_cast<std::size_t>(shot)];
    // The rendering camera's own position is what decides visibility; the camera component's
    // transform is used only when there is none.
    const platform::Camera* render = c->actualCamera.get();
    const platform::Vector3 eye = render != nullptr ? render->transform().position() : c->transform().position();
    bool crosses = false;
    // A single ray from the car to the eye for each frame. The tallies compare shots with each
    // other and give no pass or fail.
    if (VEXA_ShotScoring::IsSightlineBlocked(focus->transform().position() +
                                                 platform::Vector3::up() * kCameraOpsLookHeight,
                                             eye, platform::Physics::kAllLayers, &focus->transform(), probeHits,
                                             crosses))
      ++hidden[static_cast<std::size_t>(shot)];
  }
  std::string perShot;
  int total = 0, totalHidden = 0;
  for (int shot = 0; shot < kShotCount; ++shot) {
    const auto i = static_cast<std::size_t>(shot);
    total += frames[i];
    totalHidden += hidden[i];
    // Shots that did not appear are left out of the line. One hidden for 3 of its 120 frames ends
    // in "=3/120".
    if (frames[i] > 0)
      perShot += std::string(" ") + VEXA_ReplayCameraDirector::ShotName(static_cast<Shot>(shot)) + "=" +
                 std::to_string(hidden[i]) + "/" + std::to_string(frames[i]);
  }
  // The director may have gone during the loop; the frames gathered so far are still reported,
  // with a length of 0.0.
  const VEXA_ReplayDirector* d = watched.get();
  platform::Debug::Log(
      CameraOpsLine("METRIC camera.autoVisibility = timeline " +
                    platform::Format(d != nullptr ? d->TimelineLength() : 0.0f, "F1") + " s, rendered frames " +
                    std::to_string(total) + ", cuts " + std::to_string(cuts) +
                    ", frames with the car hidden per shot (hidden/shown):" + perShot + " | total hidden " +
                    std::to_string(totalHidden) + "/" + std::to_string(total)),
      this);
}

// ---------------------------------------------------------------------------
// Camera showcase

void VEXA_ReplayProbe::PrepareCameraShowcase() {
  StartOwnRoutine("PrepareCameraShowcase", PrepareCameraShowcaseRoutine());
}

// Records the camera section's drive and starts its replay, then ends without stopping it, so the
// replay is left on screen. The outcome is only logged; no gate is checked here.
platform::Coroutine VEXA_ReplayProbe::PrepareCameraShowcaseRoutine() {
  const CameraOpsRunFlag runFlag{&runActive_};
  // These lists are members of the probe, so entries from an earlier run are dropped first.
  results.clear();
  waitTimeouts.clear();
  metrics.clear();
  VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  VEXA_CarController* vehicle = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
  // Stored in the member as well, because other probe methods, such as the TV hand-over gate, take
  // the player car from there.
  car = vehicle;
  if (vehicle == nullptr || !vehicle->Inputs() || !vehicle->Rigid()) {
    platform::Debug::Log(CameraOpsLine("SHOWCASE FAILED - no player vehicle"), this);
    co_return;
  }
  // Before the wait and the drive, so the other cars are out of play and a director is there by
  // the time recording matters.
  DisableAIForRun();
  EnsureDirector();
  co_await WaitGameSeconds(1.5f, false);
  // The camera section's scene: the parked second car, the wall and the run into it.
  co_await RecordCameraDrive();
  // Fetched only now, as a pointer taken before the two waits could be stale.
  VEXA_ReplayDirector* d = director.get();
  if (d == nullptr) co_return;  // the director went away during the drive
  const VEXA_ReplayStartResult started = d->StartReplay();
  const int impacts = d->ImpactCount();
  std::string line = "SHOWCASE ";
  // A refused start is reported with its result name and the director's message, and the figures
  // below are still added.
  line += started == VEXA_ReplayStartResult::Started
              ? std::string("READY")
              : "FAILED " + std::string(VEXA_ReplayStartResultName(started)) + " " + d->LastStartMessage();
  line += " impacts=" + std::to_string(impacts);
  // ImpactTime(0) is asked only when there is a first impact, so a drive that hit nothing shows
  // impacts=0 and no t0.
  if (impacts > 0) line += " t0=" + platform::Format(d->ImpactTime(0), "F2");
  line += " length=" + platform::Format(d->TimelineLength(), "F2");
  platform::Debug::Log(CameraOpsLine(line), this);
}

}  // namespace QuorvaneGames
