#pragma once
// VEXA_UI_ReplayDemoHint: the replay demo's hint about the replay keys. The
// hint shows while the player drives and hides while a replay plays; one
// status line carries two kinds of message for a few seconds of real time:
// why the replay director refused to start a replay (each refusal shown
// once, until a replay has ended or another refusal comes), and after a hard
// hit on the player vehicle a prompt on how to rewind and drive on from
// before the crash, offered only while resuming is still allowed.

#include <string>

#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Collision;
class GameObject;
class Text;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_ReplayDirector;

class VEXA_UI_ReplayDemoHint : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_ReplayDemoHint, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_ReplayDemoHint", 0)

 public:
  VEXA_UI_ReplayDemoHint() = default;
  VEXA_UI_ReplayDemoHint(const VEXA_UI_ReplayDemoHint&) = default;

  platform::Ref<platform::GameObject> hintRoot;  // the hint shown while driving
  platform::Ref<platform::Text> statusText;      // optional status line
  float statusSeconds = 4.0f;                    // s unscaled, >= 0, how long a status message stays
  float crashPromptImpulse = 8000.0f;            // N·s, >= 0, smallest hit that prompts; 0 turns the prompt off
  std::string crashPrompt = "Crashed? Press P, rewind, then Enter to drive on from before it.";
  platform::Ref<VEXA_ReplayDirector> director;   // the scene's current director, looked up when missing
  std::string shownMessage;                      // the last start refusal shown
  float statusUntil = -1.0f;                     // s unscaled, when the status line clears; -1 = nothing to clear

  // The hint root follows whether a replay runs; while one runs the status
  // line is cleared.
  void Refresh();
  // A hit of `impulse` N·s on `vehicle`: shows the crash prompt when it is
  // the player vehicle's, hard enough, no replay runs and the director still
  // lets the player resume.
  void CrashImpact(const VEXA_CarController* vehicle, float impulse);

  void Update() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnReplayStarted();
  void OnReplayEnded();
  void OnCollision(VEXA_CarController* vehicle, const platform::Collision& collision);
  void ShowStatus(const std::string& text);
  void ClearStatus();
};

}  // namespace QuorvaneGames
