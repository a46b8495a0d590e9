/*
 * Switches the driving hint with the replay state and runs a single timed status line. Replay and
 * collision events are subscribed to while the component is enabled, whereas start refusals are
 * polled from the director in Update. Refusals and crash prompts both go through ShowStatus, so
 * the newer message replaces the older and restarts the timer.
 */
#include "vexa/demo/VEXA_UI_ReplayDemoHint.h"

#include "vexa/core/VEXA.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/replay/VEXA_ReplayDirector.h"

namespace QuorvaneGames {

void VEXA_UI_ReplayDemoHint::OnEnable() {
  VEXA_Events::OnVEXAReplayStarted.Subscribe(this, &VEXA_UI_ReplayDemoHint::OnReplayStarted);
  VEXA_Events::OnVEXAReplayEnded.Subscribe(this, &VEXA_UI_ReplayDemoHint::OnReplayEnded);
  VEXA_Events::OnVEXACollision.Subscribe(this, &VEXA_UI_ReplayDemoHint::OnCollision);
  // Replays may have started or ended while nothing was subscribed, so the state is brought up to
  // date here.
  ClearStatus();
  Refresh();
}

// Mirrors OnEnable pair by pair; a subscription left behind would keep calling a disabled or
// destroyed component.
void VEXA_UI_ReplayDemoHint::OnDisable() {
  VEXA_Events::OnVEXAReplayStarted.Unsubscribe(this, &VEXA_UI_ReplayDemoHint::OnReplayStarted);
  VEXA_Events::OnVEXAReplayEnded.Unsubscribe(this, &VEXA_UI_ReplayDemoHint::OnReplayEnded);
  VEXA_Events::OnVEXACollision.Unsubscribe(this, &VEXA_UI_ReplayDemoHint::OnCollision);
}

void VEXA_UI_ReplayDemoHint::Refresh() {
  const bool replaying = VEXA::IsReplayActive();
  // Equality means the hint is in the wrong state, for example active during a replay; otherwise
  // SetActive is skipped.
  if (platform::GameObject* root = hintRoot.get())
    if (root->activeSelf() == replaying) root->SetActive(!replaying);
  if (replaying) ClearStatus();
}

void VEXA_UI_ReplayDemoHint::OnReplayStarted() { Refresh(); }

void VEXA_UI_ReplayDemoHint::OnReplayEnded() {
  // Forgetting the last refusal lets the same text be shown again after this replay.
  shownMessage.clear();
  Refresh();
}

void VEXA_UI_ReplayDemoHint::Update() {
  if (director.get() == nullptr) director = platform::Ref<VEXA_ReplayDirector>(VEXA_ReplayDirector::Current());
  if (const VEXA_ReplayDirector* d = director.get()) {
    const std::string& message = d->LastStartMessage();
    // Without the comparison with shownMessage, a message the director keeps would renew the
    // deadline every frame and never time out.
    if (d->State() != VEXA_ReplayDirector::ReplayState::Replaying && !message.empty() && message != shownMessage) {
      shownMessage = message;
      ShowStatus(message);
    }
  }
  if (statusText.get() != nullptr && statusUntil >= 0.0f && platform::Time::unscaledTime() > statusUntil) ClearStatus();
}

void VEXA_UI_ReplayDemoHint::OnCollision(VEXA_CarController* vehicle, const platform::Collision& collision) {
  CrashImpact(vehicle, collision.impulse().magnitude());
}

void VEXA_UI_ReplayDemoHint::CrashImpact(const VEXA_CarController* vehicle, float impulse) {
  // Written as a negated comparison so that a NaN threshold also turns the prompt off.
  if (statusText.get() == nullptr || !(crashPromptImpulse > 0.0f) || VEXA::IsReplayActive()) return;
  const VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  if (vehicle == nullptr || manager == nullptr || manager->activePlayerVehicle.get() != vehicle) return;
  if (!(impulse >= crashPromptImpulse)) return;
  const VEXA_ReplayDirector* d = VEXA_ReplayDirector::Current();
  // The remaining count matters only with a positive maxResumes: at 3 with none left there is no
  // prompt, at 0 the count is ignored.
  if (d == nullptr || !d->allowResume || (d->maxResumes > 0 && d->ResumesRemaining() <= 0)) return;
  ShowStatus(crashPrompt);
}

void VEXA_UI_ReplayDemoHint::ShowStatus(const std::string& text) {
  platform::Text* status = statusText.get();
  if (status == nullptr) return;
  status->text = text;
  // Shown at 10 s with statusSeconds at 4, the text clears on the first Update after 14 s,
  // regardless of time scale.
  statusUntil = platform::Time::unscaledTime() + statusSeconds;
}

void VEXA_UI_ReplayDemoHint::ClearStatus() {
  if (platform::Text* status = statusText.get()) status->text.clear();
  statusUntil = -1.0f;
}

}  // namespace QuorvaneGames
