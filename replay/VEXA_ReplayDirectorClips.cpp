// The clip side of VEXA_ReplayDirector: capturing a window of the recorded
// history as a clip, saving it, and playing a loaded clip. Playing matches the
// clip's vehicles by base name to scene vehicles or spawns them from the clip
// vehicle templates, finds the props by hierarchy path, sets the live buffer,
// capture and playback aside for ones built from the clip and starts an
// ordinary replay; ending that replay puts the live parts back.
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "vexa/core/VEXA.h"
#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayClip.h"
#include "vexa/replay/VEXA_ReplayClipIO.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"
#include "vexa/replay/VEXA_ReplayWorldState.h"

namespace QuorvaneGames {

namespace {

// A limit of 0 joins the whole list; otherwise the first limit names are joined and the rest are
// dropped without a sign. With seven names and a limit of 5 the result holds five, so the caller
// adds its own ellipsis.
std::string Join(const std::vector<std::string>& names, std::size_t limit = 0) {
  std::string out;
  for (std::size_t i = 0; i < names.size() && (limit == 0 || i < limit); ++i) {
    if (i > 0) out += ", ";
    out += names[i];
  }
  return out;
}

}  // namespace

// During a replay the clip takes the playback's window; otherwise it ends at the newest frame and
// starts at the latest cut or later. Returns null with the reason in error when nothing is
// recorded, the window is under one second or no recorded vehicle falls in it. While a clip is
// playing, buffer_ and capture_ point at that clip's parts, so the new clip is taken from them and
// not from the live recording.
std::unique_ptr<VEXA_ReplayClip> VEXA_ReplayDirector::CaptureClip(const std::string& clipName, std::string& error) {
  error.clear();
  if (buffer_ == nullptr || capture_ == nullptr || buffer_->Count() == 0) {
    error = "Nothing has been recorded yet.";
    return nullptr;
  }
  std::int64_t start = 0, end = 0;
  if (state_ == ReplayState::Replaying && playback_ != nullptr) {
    start = playback_->WindowStart();
    end = playback_->WindowEnd();
  } else {
    end = buffer_->NewestFrame();
    const std::int64_t oldest = buffer_->OldestFrame();
    start = oldest;
    // Walks back from the newest frame, so the first cut met is the latest one. The oldest frame
    // needs no test because start already holds it. With frames 100 to 900 and cuts at 300 and
    // 650, start becomes 650.
    for (std::int64_t f = end; f > oldest; --f)
      if (buffer_->IsCut(f)) {
        start = f;
        break;
      }
    VEXA_SceneManager* manager = VEXA_SceneManager::Instance();
    const int playerSlot = manager != nullptr ? capture_->SlotOf(manager->activePlayerVehicle.get()) : -1;
    const std::int64_t first = playerSlot >= 0 ? capture_->SlotFirstFrame(playerSlot) : -1;
    // A player vehicle that joined after the cut moves the start forward to its first frame. The
    // cap at end keeps the length from turning negative; the window then measures 0 seconds and is
    // refused below.
    if (first > start) start = std::min(first, end);
  }
  // Counts the steps between frames, not the frames: at 0.02 s per step, frames 650 to 690 last
  // 0.8 s and are refused.
  const float seconds = buffer_->StepSeconds * static_cast<float>(end - start);
  if (seconds < 1.0f) {
    error = "Less than 1 second has been recorded since the last cut or player vehicle change (" +
            platform::Format(seconds, "F2") + " s).";
    return nullptr;
  }
  std::unique_ptr<VEXA_ReplayClip> clip = VEXA_ReplayClipIO::FromBuffer(buffer_, capture_, start, end, clipName);
  if (!clip) error = "No recorded vehicle is present in the replay window.";
  return clip;
}

// The exception guard covers the capture; Save reports failure through its result and error. path
// is emptied first, so a failed capture leaves no old path behind.
bool VEXA_ReplayDirector::SaveClip(const std::string& clipName, std::string& path, std::string& error) {
  path.clear();
  std::unique_ptr<VEXA_ReplayClip> clip;
  try {
    clip = CaptureClip(clipName, error);
  } catch (const std::exception& e) {
    error = std::string("The clip could not be captured: ") + e.what();
    return false;
  }
  if (!clip) return false;
  if (!VEXA_ReplayClipIO::Save(clip.get(), path, error)) return false;
  if (VEXA_RuntimeSettings::VerboseLog())
    platform::Debug::Log("VEXA_ReplayDirector: saved replay clip '" + clip->name + "' (" +
                             platform::Format(clip->Seconds(), "F1") + " s, " + std::to_string(clip->VehicleCount()) +
                             " vehicles) to " + path,
                         this);
  return true;
}

bool VEXA_ReplayDirector::SaveClip(const std::string& clipName) {
  std::string path, error;
  if (SaveClip(clipName, path, error)) return true;
  platform::Debug::LogWarning("VEXA_ReplayDirector: the replay clip was not saved. " + error, this);
  return false;
}

// Gives the number of clip frames to advance per live physics step. A live step of 0.02 s over a
// clip step of 0.01 s gives 2, and a clip step of 0.04 s gives 0.5. The negated comparisons also
// send a NaN step to the fallback of 1.
float VEXA_ReplayDirector::ClipFrameScale(float clipStep) {
  const float base = ResolveBaseFixedDeltaTime();
  if (!(clipStep > 0.0f) || !(base > 0.0f)) return 1.0f;
  const float ratio = base / clipStep;
  // Rounding noise is snapped to exactly 1, because the playback compares FrameScale with 1.0f and
  // takes its whole-frame path on an exact match.
  return std::fabs(ratio - 1.0f) < 0.0001f ? 1.0f : ratio;
}

// Keeps matched in clip order, since the index later serves as the slot number; a vehicle that is
// neither found nor spawned leaves null there and its name in skipped. The search goes through the
// scene's vehicle list, then the active player vehicle, then the templates. Returns false when no
// entry was filled.
bool VEXA_ReplayDirector::MatchClipVehicles(const VEXA_ReplayClip& clip, std::vector<VEXA_CarController*>& matched,
                                            std::vector<std::string>& skipped) {
  spawnedForClip_.clear();
  matched.assign(clip.vehicleNames.size(), nullptr);
  bool any = false;
  VEXA_SceneManager* manager = sceneManager_.get();
  const auto candidate = [&](VEXA_CarController* car, const std::string& wanted) {
    if (car == nullptr || !car->isActiveAndEnabled() || car->Rigid().get() == nullptr) return false;
    // A car already given to an earlier clip vehicle is refused, so two recorded cars with the
    // same base name get two different cars.
    for (VEXA_CarController* taken : matched)
      if (taken == car) return false;
    return VEXA_ReplayClipIO::BaseName(car->gameObject().name()) == wanted;
  };
  for (std::size_t i = 0; i < clip.vehicleNames.size(); ++i) {
    const std::string& recorded = clip.vehicleNames[i];
    const std::string wanted = VEXA_ReplayClipIO::BaseName(recorded);
    VEXA_CarController* found = nullptr;
    if (manager != nullptr)
      for (const auto& ref : manager->allVehicles)
        if (candidate(ref.get(), wanted)) {
          found = ref.get();
          break;
        }
    if (found == nullptr && manager != nullptr && candidate(manager->activePlayerVehicle.get(), wanted))
      found = manager->activePlayerVehicle.get();
    if (found == nullptr) {
      for (const auto& prefab : clipVehiclePrefabs) {
        const VEXA_CarController* source = prefab.get();
        if (source == nullptr || VEXA_ReplayClipIO::BaseName(source->gameObject().name()) != wanted) continue;
        // The records lie frame by frame with V vehicles in each frame. With V = 3, a first frame
        // of 10 and i = 2, the index is 10 * 3 + 2 = 32. That is the vehicle's own first recorded
        // pose, so a spawned car appears where it joined the clip.
        const std::int64_t V = clip.VehicleCount();
        const VEXA_ReplayVehicleFrame& at =
            clip.vehicleFrames[static_cast<std::size_t>(std::int64_t{clip.vehicleFirstFrame[i]} * V +
                                                        static_cast<std::int64_t>(i))];
        found = VEXA::SpawnVEXO(source, at.position, VEXA_ReplayClipIO::UnitRotation(at.rotation), false, false, true);
        if (found != nullptr) spawnedForClip_.push_back(found);
        // The first template of the right name ends the search even when the spawn returned null;
        // the vehicle then counts as skipped.
        break;
      }
    }
    if (found == nullptr) {
      platform::Debug::LogWarning("VEXA_ReplayDirector: the clip's vehicle '" + recorded +
                                      "' is skipped — no live vehicle of that name is in the scene and no clip vehicle "
                                      "template is named after it; add its template to the director's "
                                      "clipVehiclePrefabs to let the clip spawn it.",
                                  this);
      skipped.push_back(recorded);
      continue;
    }
    matched[i] = found;
    any = true;
  }
  return any;
}

// Keeps bodies parallel to propPaths, with null where no body fits. A body must be non-kinematic,
// outside any vehicle's hierarchy and not claimed by an earlier path, or two records would pose
// the same body. An empty path stays null and is not reported; an unmatched prop is reported but
// does not stop the clip.
void VEXA_ReplayDirector::ResolveClipProps(const VEXA_ReplayClip& clip, std::vector<platform::Rigidbody*>& bodies) {
  bodies.assign(clip.propPaths.size(), nullptr);
  std::vector<std::string> unresolved;
  for (std::size_t j = 0; j < clip.propPaths.size(); ++j) {
    const std::string& path = clip.propPaths[j];
    if (path.empty()) continue;
    platform::GameObject* object = platform::GameObject::Find("/" + path);
    platform::Rigidbody* body = object != nullptr ? object->GetComponent<platform::Rigidbody>() : nullptr;
    bool usable = body != nullptr && !body->isKinematic() && object->GetComponentInParent<VEXA_CarController>(true) == nullptr;
    for (std::size_t k = 0; k < j && usable; ++k) usable = bodies[k] != body;
    if (usable)
      bodies[j] = body;
    else
      unresolved.push_back(path);
  }
  if (unresolved.empty()) return;
  platform::Debug::LogWarning("VEXA_ReplayDirector: " + std::to_string(unresolved.size()) + " of the clip's " +
                                  std::to_string(clip.propPaths.size()) +
                                  " props are not in the scene as loose Rigidbodies and stay where they are: " +
                                  Join(unresolved, 5) + (unresolved.size() >= 6 ? ", …" : "") + ".",
                              this);
}

// The list is emptied as well, so a second call finds nothing to destroy.
void VEXA_ReplayDirector::DestroySpawnedForClip() {
  for (VEXA_CarController* car : spawnedForClip_) {
    if (car == nullptr) continue;
    car->gameObject().SetActive(false);
    platform::Destroy(&car->gameObject());
  }
  spawnedForClip_.clear();
}

// Makes its refusals first, while the scene is still untouched, then matches and builds, then
// swaps the live parts out and calls StartReplay. From the swap on, a failure has to go through
// EndClip.
VEXA_ReplayStartResult VEXA_ReplayDirector::PlayClip(const VEXA_ReplayClip& clip) {
  using R = VEXA_ReplayStartResult;
  lastStartMessage_.clear();
  if (isActive_ || state_ == ReplayState::Replaying) return Fail(R::AlreadyActive, "A replay is already running.");
  if (Current() != this) return Fail(R::Failed, NotCurrentMessage);
  if (VEXA_PhotoMode::IsActive) return Fail(R::PhotoModeActive, "Exit photo mode first.");
  std::string invalid;
  if (!VEXA_ReplayClipIO::Validate(&clip, invalid)) return Fail(R::Failed, "The clip cannot be played: " + invalid + ".");
  if (clip.Seconds() < 1.0f)
    return Fail(R::BufferTooShort, "The clip is shorter than 1 second (" + platform::Format(clip.Seconds(), "F2") + " s).");
  if (ownBuffer_ == nullptr || worldState_ == nullptr) return Fail(R::Failed, "The replay director is not ready.");

  if (sceneManager_.get() == nullptr) sceneManager_ = platform::Ref<VEXA_SceneManager>(VEXA_SceneManager::Instance());
  const platform::Scene* scene = platform::SceneManager::GetActiveScene();
  const std::string active = scene != nullptr ? scene->name() : std::string();
  if (!clip.sceneName.empty() && clip.sceneName != active)
    platform::Debug::LogWarning("VEXA_ReplayDirector: the clip '" + clip.name + "' was recorded in scene '" +
                                    clip.sceneName + "' and is playing in '" + active +
                                    "'. Its poses are world positions, so it may not line up with this scene.",
                                this);

  std::vector<std::string> skipped;
  // Tells the handler which cleanup applies. Before the swap the new buffer, capture and playback
  // are locals that unwinding has already released, so the spawned cars are what is left to
  // remove; after it they are members and EndClip has to undo them.
  bool swapped = false;
  try {
    std::vector<VEXA_CarController*> matched;
    if (!MatchClipVehicles(clip, matched, skipped)) {
      DestroySpawnedForClip();
      return Fail(R::Failed, "None of the clip's vehicles (" + Join(clip.vehicleNames) +
                                 ") is in the scene or among the director's clip vehicle templates "
                                 "(clipVehiclePrefabs).");
    }
    std::vector<platform::Rigidbody*> bodies;
    ResolveClipProps(clip, bodies);
    std::unique_ptr<VEXA_ReplayBuffer> buffer = VEXA_ReplayClipIO::ToBuffer(clip);
    auto capture = std::make_unique<VEXA_ReplayCapture>(this, buffer.get());
    // The buffer is already filled: the slots and props count as recorded
    // from the clip's first frames, not from the buffer's next one.
    capture->OverrideSlots(matched);
    capture->OverrideProps(bodies);
    // The playback parks a car before its slot's first frame, so a vehicle that joined the clip at
    // frame 120 stays parked until then.
    for (std::size_t i = 0; i < matched.size(); ++i)
      capture->SetSlotFirstFrame(static_cast<int>(i), clip.vehicleFirstFrame[i]);
    // PoseProps passes over a prop whose first frame is negative; 0 makes it count from the start
    // of the clip.
    for (std::size_t j = 0; j < bodies.size(); ++j) capture->SetPropFirstFrame(static_cast<int>(j), 0);
    auto playback = std::make_unique<VEXA_ReplayPlayback>(this, buffer.get(), capture.get());
    playback->ClipMode = true;
    playback->FrameScale = ClipFrameScale(clip.fixedDeltaTime);
    // The live playback is moved aside first, since assigning the new one over it would destroy
    // it.
    ownPlayback_ = std::move(playback_);
    playback_ = std::move(playback);
    clipBuffer_ = std::move(buffer);
    clipCapture_ = std::move(capture);
    buffer_ = clipBuffer_.get();
    capture_ = clipCapture_.get();
    swapped = true;
    // The world state gets the address of the member list, so EndClip has to withdraw it before
    // that list is emptied.
    worldState_->SetTransientVehicles(&spawnedForClip_);
  } catch (const std::exception& e) {
    platform::Debug::LogException(e, this);
    if (swapped) {
      EndClip();
    } else {
      DestroySpawnedForClip();
    }
    return Fail(R::Failed, std::string("The clip could not be prepared: ") + e.what());
  }

  const R result = StartReplay();
  if (result != R::Started) {
    // The message is copied before the teardown and written back after it, so the caller still
    // reads StartReplay's reason.
    const std::string message = lastStartMessage_;
    EndClip();
    lastStartMessage_ = message;
    return result;
  }
  // Skipped vehicles do not stop the replay. Their names go after whatever StartReplay left in the
  // message, so a note about a shortened window is kept.
  if (!skipped.empty()) {
    std::string message = lastStartMessage_.empty() ? std::string() : lastStartMessage_ + " ";
    message += "These clip vehicles were skipped because they are neither in the scene nor matched by a clip vehicle "
               "template: " +
               Join(skipped) + ".";
    lastStartMessage_ = message;
  }
  return R::Started;
}

// clipCapture_ doubles as the sign that a clip is loaded, so a call after an ordinary replay, or a
// second call, returns at once.
void VEXA_ReplayDirector::EndClip() {
  if (clipCapture_ == nullptr) return;
  // Destroys the clip's playback while the capture and buffer it points to still exist; those are
  // released below, the capture before the buffer it was built on.
  if (ownPlayback_) playback_ = std::move(ownPlayback_);
  buffer_ = ownBuffer_.get();
  capture_ = ownCapture_.get();
  clipCapture_->Dispose();
  clipCapture_.reset();
  clipBuffer_.reset();
  if (worldState_) worldState_->SetTransientVehicles(nullptr);
  DestroySpawnedForClip();
}

}  // namespace QuorvaneGames
