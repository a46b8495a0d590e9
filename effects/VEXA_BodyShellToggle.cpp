/*
 * Hides and shows a car's body panels at a key press, while wheels, mechanical rigs and listed
 * parts stay visible. Update checks the key and that this is the active player vehicle, then hands
 * the opposite state to SetShellHidden. Hiding gathers the roots to keep and disables the mesh
 * renderers outside them; showing enables the same renderers again. The list of hidden renderers
 * links the two steps, so a renderer that was already off before hiding stays off afterwards.
 */
#include "vexa/effects/VEXA_BodyShellToggle.h"

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/scene/VEXA_Singleton.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/effects/VEXA_MechanicalVisualRig.h"
#include "vexa/platform/input/input_control.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

using platform::Ref;
using platform::Transform;

void VEXA_BodyShellToggle::Awake() {
  carController = Ref<VEXA_CarController>(GetComponentInParent<VEXA_CarController>(true));
}

void VEXA_BodyShellToggle::Start() {
  startFrame_ = platform::Time::frameCount();
  started_ = true;
}

void VEXA_BodyShellToggle::Update() {
  if (KeyPressed() && IsPlayerVehicle()) SetShellHidden(!shellHidden_);
}

bool VEXA_BodyShellToggle::KeyPressed() const {
  if (VEXA_InputManager::IsTypingInInputField() || !toggleKey.has_value()) return false;
  // A press in the frame in which Start ran is ignored, so a key press already under way when the
  // component starts does not toggle the shell.
  if (!started_ || platform::Time::frameCount() == startFrame_) return false;
  const platform::Keyboard* keyboard = platform::Keyboard::current();
  return keyboard != nullptr && (*keyboard)[*toggleKey].wasPressedThisFrame();
}

bool VEXA_BodyShellToggle::IsPlayerVehicle() const {
  const VEXA_CarController* car = carController.get();
  const VEXA_SceneManager* manager = VEXA_Singleton<VEXA_SceneManager>::Existing();
  // Without a scene manager no car counts as the player's, and the key has no effect.
  return car != nullptr && manager != nullptr && manager->activePlayerVehicle.get() == car;
}

// Built anew at each hide, so a wheel model or rig swapped since the last time is respected. Empty
// references are left out.
std::vector<Ref<Transform>> VEXA_BodyShellToggle::KeptRoots() const {
  std::vector<Ref<Transform>> kept;
  std::vector<VEXA_WheelCollider*> wheels;
  GetComponentsInChildren(wheels, true);
  for (const VEXA_WheelCollider* wheel : wheels) {
    if (wheel->wheelModel) kept.push_back(wheel->wheelModel);
  }
  std::vector<VEXA_MechanicalVisualRig*> rigs;
  GetComponentsInChildren(rigs, true);
  for (const VEXA_MechanicalVisualRig* rig : rigs) {
    if (rig->visualRoot) kept.push_back(rig->visualRoot);
  }
  for (const Ref<Transform>& entry : keepVisible) {
    if (entry) kept.push_back(entry);
  }
  return kept;
}

bool VEXA_BodyShellToggle::IsKept(const Transform& part, const std::vector<Ref<Transform>>& keep) {
  // Climbs from the part itself to the top of the hierarchy, so a kept root covers everything
  // below it: a rim mesh deep under a wheel model is kept.
  for (const Transform* t = &part; t != nullptr; t = t->parent()) {
    for (const Ref<Transform>& root : keep) {
      if (root.get() == t) return true;
    }
  }
  return false;
}

void VEXA_BodyShellToggle::SetShellHidden(bool hide) {
  // Repeating the current state does nothing; a second hide would otherwise do the whole search
  // again.
  if (hide == shellHidden_) return;
  shellHidden_ = hide;
  if (hide) {
    const std::vector<Ref<Transform>> kept = KeptRoots();
    std::vector<platform::Renderer*> renderers;
    GetComponentsInChildren(renderers, true);
    for (platform::Renderer* renderer : renderers) {
      // Only solid meshes count as shell. Renderers of other kinds, such as particles, stay on.
      const bool shell = renderer->kind() == platform::RendererKind::Mesh ||
                         renderer->kind() == platform::RendererKind::SkinnedMesh;
      if (!shell || !renderer->enabled() || IsKept(renderer->transform(), kept)) continue;
      renderer->SetEnabled(false);
      hiddenRenderers.emplace_back(renderer);
    }
    return;
  }
  // Renderers destroyed while the shell was hidden are skipped.
  for (const Ref<platform::Renderer>& renderer : hiddenRenderers) {
    if (renderer) renderer->SetEnabled(true);
  }
  hiddenRenderers.clear();
}

}  // namespace QuorvaneGames
