#pragma once
// VEXA_BodyShellToggle: hides the player vehicle's body shell so the
// mechanical parts under it (engine, exhaust, brakes, suspension and the
// mechanical visual rig) can be seen. The toggle key (X) switches it while
// this vehicle is the player's and no text field has keyboard focus; the
// dashboard's rig button calls ToggleShell. Hiding switches off every mesh
// and skinned mesh renderer at or below this object that is on and not kept
// (wheel models, mechanical rig visual roots, `keepVisible`); showing
// switches back on only what hiding switched off. Disabling shows the shell.

#include <cstdint>
#include <optional>
#include <vector>

#include "vexa/platform/input/devices.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Renderer;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CarController;

class VEXA_BodyShellToggle : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_BodyShellToggle, platform::Behaviour, "QuorvaneGames.VEXA_BodyShellToggle", 0)

 public:
  std::vector<platform::Ref<platform::Transform>> keepVisible;   // extra parts that stay visible
  std::optional<platform::Key> toggleKey = platform::Key::X;     // none: no key
  std::vector<platform::Ref<platform::Renderer>> hiddenRenderers;  // switched off by this component
  platform::Ref<VEXA_CarController> carController;               // found when the component wakes

  VEXA_BodyShellToggle() = default;
  VEXA_BodyShellToggle(const VEXA_BodyShellToggle&) = default;

  bool ShellHidden() const { return shellHidden_; }
  void ToggleShell() { SetShellHidden(!shellHidden_); }
  void SetShellHidden(bool hide);
  std::vector<platform::Ref<platform::Transform>> KeptRoots() const;
  static bool IsKept(const platform::Transform& part, const std::vector<platform::Ref<platform::Transform>>& keep);
  bool KeyPressed() const;
  bool IsPlayerVehicle() const;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDisable() override { SetShellHidden(false); }

 private:
  bool shellHidden_ = false;
  // The frame the component started in: a key that went down in that frame
  // went down before the component existed and is not a press for it.
  std::uint64_t startFrame_ = 0;
  bool started_ = false;
};

}  // namespace QuorvaneGames
