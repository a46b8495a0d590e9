/*
 * Runs the demo's map: a modal screen that pauses the game, a tracked destination that is
 * announced on arrival, and instant travel of the player's vehicle with its jointed parts. OpenMap
 * stores the clock, cursor, selection and live input actions in the shared run state, and CloseMap
 * puts them back; every way out of the map goes through CloseMap. Update closes a map whose
 * vehicle or screen is no longer fit and otherwise watches for arrival. TryTravel changes nothing
 * in the world until an arrival slot has passed the safety check, then moves the bodies and
 * restores their interpolation after a physics step.
 */
#include "vexa/demo/city/LindmoorNavigation.h"

#include <algorithm>
#include <cmath>

#include "vexa/core/VEXA.h"
#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/drivers/mobile/VEXA_UI_MobileLayoutManager.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/input/input_action.h"
#include "vexa/platform/input/input_action_asset.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/event_system.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/ui/VEXA_UIManager.h"

namespace QuorvaneGames::Lindmoor {

using platform::Quaternion;
using platform::Rigidbody;
using platform::Vector2;
using platform::Vector3;

LindmoorNavigation::LindmoorNavigation() = default;
LindmoorNavigation::LindmoorNavigation(const LindmoorNavigation& other) = default;
LindmoorNavigation::~LindmoorNavigation() = default;

// Looked up afresh on each call, since the active vehicle can change; null without a scene manager
// or an active vehicle.
VEXA_CarController* LindmoorNavigation::Player() const {
  VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  return manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
}

// True while another screen or camera has a claim on the display or the clock. Opening the map,
// arrival and travel are all refused then, and an open map closes. Without a dashboard its two
// pages count as closed.
bool LindmoorNavigation::ScreenBusy() const {
  if (VEXA_PhotoMode::IsActive || VEXA_ReplayDirector::IsActive() || VEXA_CrashCamera::OwnsTimeNow ||
      VEXA_UI_MobileLayoutManager::IsAnyEditing)
    return true;
  VEXA_UIManager* dashboard = VEXA_UIManager::Instance();
  if (dashboard == nullptr) return false;
  if (platform::GameObject* page = dashboard->settings.get(); page != nullptr && page->activeInHierarchy()) return true;
  platform::GameObject* page = dashboard->customization.get();
  return page != nullptr && page->activeInHierarchy();
}

// Callers pass Player() unchecked, so the null test must come first. A vehicle whose body is
// missing or kinematic is refused too.
bool LindmoorNavigation::Usable(VEXA_CarController* vehicle) {
  if (vehicle == nullptr || !vehicle->isActiveAndEnabled() || !vehicle->gameObject().activeInHierarchy()) return false;
  platform::Ref<Rigidbody> body = vehicle->Rigid();
  return body && !body->isKinematic() && vehicle->IsControllableByPlayer();
}

// The sign is tested before the cast, because -1, the value for no destination, would become a
// huge index. Availability is not part of this test; callers that need it ask separately.
bool LindmoorNavigation::Valid(int index) const {
  return index >= 0 && index < static_cast<int>(destinations.size()) &&
         !destinations[static_cast<std::size_t>(index)].Empty();
}

void LindmoorNavigation::Start() {
  Run& run = *run_;
  run.toggle = std::make_unique<platform::InputAction>(kToggleActionName, platform::InputActionType::Button,
                                                       "<Keyboard>/f6");
  run.close = std::make_unique<platform::InputAction>(kCloseActionName, platform::InputActionType::Button,
                                                      "<Keyboard>/escape");
  run.toggle->performed.Subscribe(this, &LindmoorNavigation::OnTogglePerformed);
  run.close->performed.Subscribe(this, &LindmoorNavigation::OnClosePerformed);
  run.toggle->Enable();
  run.close->Enable();
  // Guards against a second registration. Both handlers hold `this`, so OnDestroy has to remove
  // them.
  if (!run.subscribed) {
    VEXA_Events::BeforeSceneTimeOverride.Subscribe(this, &LindmoorNavigation::OnTimeOverride);
    platform::Application::AddFocusHandler(this, [this](bool focused) {
      if (!focused) CloseMap();
    });
    run.subscribed = true;
  }
}

void LindmoorNavigation::OnEnable() {
  // May run before Start has created the actions, hence the null tests.
  if (run_->toggle) run_->toggle->Enable();
  if (run_->close) run_->close->Enable();
}

// Gives the clock, input and cursor back before the component goes quiet. Interpolation is
// restored at once rather than left to RestoreAfterStep; if that still runs later, it finds the
// list empty and does nothing.
void LindmoorNavigation::OnDisable() {
  CloseMap();
  RestoreMovedBodies();
  if (run_->toggle) run_->toggle->Disable();
  if (run_->close) run_->close->Disable();
}

void LindmoorNavigation::OnDestroy() {
  // Repeating the close after OnDisable is harmless, since a closed map returns at once.
  CloseMap();
  if (run_->subscribed) {
    VEXA_Events::BeforeSceneTimeOverride.Unsubscribe(this, &LindmoorNavigation::OnTimeOverride);
    platform::Application::RemoveFocusHandler(this);
    run_->subscribed = false;
  }
  run_->toggle.reset();
  run_->close.reset();
}

void LindmoorNavigation::OnTogglePerformed(const platform::InputAction::CallbackContext&) { ToggleMap(); }

void LindmoorNavigation::OnClosePerformed(const platform::InputAction::CallbackContext&) {
  if (isOpen_) CloseMap();
}

void LindmoorNavigation::ToggleMap() {
  if (isOpen_)
    CloseMap();
  else
    OpenMap();
}

// Makes every check before touching any state, so a refused call leaves nothing to undo. The old
// values have to be read before the lines further down overwrite them.
void LindmoorNavigation::OpenMap() {
  if (isOpen_ || ScreenBusy() || destinations.empty()) return;
  VEXA_CarController* player = Player();
  if (!Usable(player)) return;
  Run& run = *run_;
  // Remembered so that Update can close the map when another vehicle becomes the active one.
  run.modalPlayer = platform::Ref<VEXA_CarController>(player);
  run.savedScale = platform::Time::timeScale();
  run.savedCursor = platform::Cursor::visible();
  run.savedLock = platform::Cursor::lockState();
  platform::EventSystem* events = platform::EventSystem::current();
  run.savedSelection = platform::Ref<platform::GameObject>(events != nullptr ? events->currentSelectedGameObject() : nullptr);
  if (events != nullptr) events->SetSelectedGameObject(nullptr);

  // Pause the vehicle, camera and optional controls that are live now.
  run.paused.clear();
  // Only actions that are enabled now are recorded, so one that was already off for another reason
  // is not switched on by CloseMap. Actions in other maps keep working.
  if (VEXA_InputManager* input = VEXA_InputManager::Existing(); input != nullptr && input->inputActionsInstance) {
    for (const auto& map : input->inputActionsInstance->actionMaps()) {
      const std::string& name = map->name();
      if (name != VEXA_InputManager::DRIVING_MAP_NAME && name != VEXA_InputManager::CAMERA_MAP_NAME &&
          name != VEXA_InputManager::REPLAY_MAP_NAME)
        continue;
      for (const auto& action : map->actions())
        if (action->enabled()) run.paused.push_back(action.get());
    }
    for (platform::InputAction* action : run.paused) action->Disable();
  }

  platform::Time::SetTimeScale(0.0f);
  platform::Cursor::SetLockState(platform::CursorLockMode::None);
  platform::Cursor::SetVisible(true);
  isOpen_ = true;
}

void LindmoorNavigation::CloseMap() {
  if (!isOpen_) return;
  // Cleared before the restoring starts, so a call that comes back here from one of the setters
  // returns immediately. The saved time scale is applied only if the clock still stands at zero:
  // had something set it to 0.5 meanwhile, 0.5 would stay.
  isOpen_ = false;
  Run& run = *run_;
  // A clock that another owner changed meanwhile is theirs.
  if (std::fabs(platform::Time::timeScale()) < 1e-4f && !VEXA_PhotoMode::IsActive && !VEXA_ReplayDirector::IsActive())
    platform::Time::SetTimeScale(run.savedScale);
  // The paused actions belong to the input manager's asset; one that asset
  // dropped meanwhile is not reached through a stale pointer.
  VEXA_InputManager* input = VEXA_InputManager::Existing();
  if (input != nullptr && input->inputActionsInstance) {
    // Walks the actions the asset holds now and compares addresses only; the stored pointers are
    // never followed.
    for (const auto& map : input->inputActionsInstance->actionMaps())
      for (const auto& action : map->actions())
        if (std::find(run.paused.begin(), run.paused.end(), action.get()) != run.paused.end()) action->Enable();
  }
  run.paused.clear();
  platform::Cursor::SetLockState(run.savedLock);
  platform::Cursor::SetVisible(run.savedCursor);
  // The old selection returns only if its object still exists and is active.
  platform::GameObject* selection = run.savedSelection.get();
  if (platform::EventSystem* events = platform::EventSystem::current();
      events != nullptr && selection != nullptr && selection->activeInHierarchy())
    events->SetSelectedGameObject(selection);
  run.savedSelection = {};
  run.modalPlayer = {};
}

// Moves the highlight only. An unavailable destination may be selected, and an invalid index
// leaves the previous choice in place.
void LindmoorNavigation::SelectDestination(int index) {
  if (Valid(index)) selectedIndex_ = index;
}

// Unlike selecting, tracking needs an available destination; a refused call leaves both the map
// and the earlier target as they were.
void LindmoorNavigation::SetDestination(int index) {
  if (!Valid(index) || !destinations[static_cast<std::size_t>(index)].available) return;
  trackedIndex_ = index;
  CloseMap();
}

void LindmoorNavigation::Update() {
  VEXA_CarController* player = Player();
  if (isOpen_) {
    // Once closed here, the same frame goes on to the arrival test; while the map stays open, no
    // arrival is reported.
    if (ScreenBusy() || player != run_->modalPlayer.get() || !Usable(player)) CloseMap();
    if (isOpen_) return;
  }
  if (trackedIndex_ < 0 || !Valid(trackedIndex_) || ScreenBusy() || !Usable(player)) return;
  const Destination& target = destinations[static_cast<std::size_t>(trackedIndex_)];
  // Height and ground distance are tested apart, so passing far above or below the entrance does
  // not count. The ground distance is compared squared: offsets of 3 and 4 m give 25 against the
  // squared radius.
  const Vector3 offset = player->transform().position() - target.entrance;
  if (std::fabs(offset.y) < kArrivalHeight && offset.x * offset.x + offset.z * offset.z < kArrivalRadius * kArrivalRadius) {
    ShowMessage(target.title + " \u2014 " + target.tip);
    // Ends the tracking, so the message appears once and not on every frame inside the radius.
    trackedIndex_ = -1;
  }
}

// The bounds hold minimum x, minimum z, maximum x and maximum z. With -700, -450, 800 and 650, the
// point x = 50, z = 100 maps to (0.5, 0.5). Points outside are clamped to the edge, and an axis
// without extent gives 0 instead of dividing by zero.
Vector2 LindmoorNavigation::MapPoint(Vector3 position, platform::Vector4 bounds) {
  auto axis = [](float value, float lo, float hi) {
    const float span = hi - lo;
    if (span == 0.0f) return 0.0f;
    return std::clamp((value - lo) / span, 0.0f, 1.0f);
  };
  return {axis(position.x, bounds.x, bounds.z), axis(position.z, bounds.y, bounds.w)};
}

void LindmoorNavigation::ShowMessage(const std::string& text) { VEXA_Events::Event_OnVEXAUIInformer(text); }

// Records the poses of bodies that hang by a joint on another body under the same root. The main
// body is left out, as are bodies without a joint or joined to something outside the root.
void LindmoorNavigation::CaptureBodies(platform::Transform& root, const Rigidbody* mainBody) {
  std::vector<Rigidbody*> bodies;
  root.gameObject().GetComponentsInChildren(bodies);
  for (Rigidbody* body : bodies) {
    if (body == mainBody) continue;
    const platform::Joint* joint = body->gameObject().GetComponent<platform::Joint>();
    const Rigidbody* connected = joint != nullptr ? joint->connectedBody() : nullptr;
    if (connected == nullptr || !connected->transform().IsChildOf(root)) continue;
    run_->captured.push_back({platform::Ref<Rigidbody>(body), body->position(), body->rotation()});
  }
}

bool LindmoorNavigation::TryTravel(int index, std::string& reason) {
  // Set first, so it also stands when a destination has no arrivals. After that the reason comes
  // from the failed vehicle test or from the safety check, and success clears it.
  reason = kNotAvailable;
  if (!Valid(index) || !destinations[static_cast<std::size_t>(index)].available) return false;
  VEXA_CarController* player = Player();
  if (ScreenBusy() || !Usable(player)) {
    reason = kReturnToVehicle;
    return false;
  }
  const Destination& target = destinations[static_cast<std::size_t>(index)];
  const Quaternion rotation = Quaternion::Euler(0.0f, target.heading, 0.0f);
  const Vector3* arrival = nullptr;
  // The first clear slot wins, so the order of the arrivals is their priority.
  for (const Vector3& slot : target.arrivals) {
    if (run_->safety.IsClear(player, slot, rotation, reason)) {
      arrival = &slot;
      break;
    }
  }
  if (arrival == nullptr) return false;

  Run& run = *run_;
  // The poses must be read before the transport, while every part still stands in its old place
  // relative to the vehicle.
  run.captured.clear();
  CaptureBodies(player->transform(), player->Rigid().get());
  if (VEXA_TrailerController* trailer = player->ConnectedTrailer()) CaptureBodies(trailer->transform(), trailer->Rigid());

  const Vector3 from = player->transform().position();
  // The turn that takes the present rotation to the target one. The target has heading only, so a
  // vehicle that was tilted arrives upright.
  const Quaternion delta = rotation * Quaternion::Inverse(player->transform().rotation());
  const Vector3 to = *arrival;
  // Each body's interpolation as it was before the move: the transport
  // switches it off for a step on the bodies it moves itself.
  for (const BodyPose& pose : run.captured)
    if (Rigidbody* body = pose.body.get(); body != nullptr && run.movedBodies.find(body) == run.movedBodies.end())
      run.movedBodies.emplace(body, std::make_pair(pose.body, static_cast<int>(body->interpolation())));
  VEXA::Transport(platform::Ref<VEXA_CarController>(player), to, rotation, true);

  for (const BodyPose& pose : run.captured) {
    Rigidbody* body = pose.body.get();
    if (body == nullptr) continue;
    // Keeps the jump from being drawn as a glide between the old and the new pose.
    body->SetInterpolation(platform::RigidbodyInterpolation::None);
    // Carries the offset from the vehicle's root along, trailer parts included. With a turn from
    // heading 0 to 90, a body 2 m behind at (0, 0, -2) lands at (-2, 0, 0) from the arrival point.
    const Vector3 position = to + delta * (pose.position - from);
    const Quaternion turned = delta * pose.rotation;
    body->SetPosition(position);
    body->SetRotation(turned);
    // Sets the transform as well, so it agrees with the body at once; the zeroed speeds below keep
    // old motion from pulling on the joints.
    body->transform().SetPositionAndRotation(position, turned);
    body->SetVelocity(Vector3::zero());
    body->SetAngularVelocity(Vector3::zero());
  }
  run.captured.clear();
  if (!run.movedBodies.empty()) StartCoroutine(RestoreAfterStep());

  // Travel replaces tracking, so Update does not announce an arrival as well as the message below.
  trackedIndex_ = -1;
  ++travelCount_;
  CloseMap();
  ShowMessage(target.title + " \u2014 " + target.tip);
  reason.clear();
  return true;
}

// Waits for one physics step, so the bodies settle at their new poses before interpolation
// returns.
platform::Coroutine LindmoorNavigation::RestoreAfterStep() {
  co_await platform::WaitForFixedUpdate{};
  RestoreMovedBodies();
}

// Each entry holds the mode a body had before its first move. TryTravel does not overwrite an
// existing entry, so a second travel before the step cannot record the temporary None as the
// original. Bodies that are gone are skipped.
void LindmoorNavigation::RestoreMovedBodies() {
  for (auto& [raw, entry] : run_->movedBodies)
    if (Rigidbody* body = entry.first.get())
      body->SetInterpolation(static_cast<platform::RigidbodyInterpolation>(entry.second));
  run_->movedBodies.clear();
}

}  // namespace QuorvaneGames::Lindmoor
