#pragma once
// VEXA_FeatureLabVehicleSelector: the feature lab's vehicle bar. It shows one
// button per authored vehicle template in the slot the panel leaves at the
// bottom of the screen and, on a click, swaps the player vehicle for a new
// copy of that template without losing the car's place or motion: the copy
// appears 0.5 m above the old car, facing its heading upright, with its
// linear and angular velocity, and becomes the controllable player car with
// its engine running; the old car goes at the end of the frame. When the
// scene starts without a player vehicle it spawns the first template.
//
// The bar waits up to 300 frames for a panel with a slot; without one it
// builds nothing and says nothing, and Spawn still works from code.

#include <string>
#include <vector>

#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/platform/scene/type_info.h"
#include "vexa/platform/storage/template_ref.h"

namespace platform {
class Button;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_FeatureLabUI;
class VEXA_FeatureLabVehicleSelector;

// Routes one bar button's click to the bar with its template index.
class VEXA_FeatureLabVehicleButton : public platform::Component {
  PLATFORM_TYPE(VEXA_FeatureLabVehicleButton, platform::Component, "QuorvaneGames.VEXA_FeatureLabVehicleButton", 0)

 public:
  VEXA_FeatureLabVehicleButton() = default;
  VEXA_FeatureLabVehicleButton(const VEXA_FeatureLabVehicleButton&) = default;

  platform::Ref<VEXA_FeatureLabVehicleSelector> bar;
  int index = -1;
  void Clicked();
};

class VEXA_FeatureLabVehicleSelector : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_FeatureLabVehicleSelector, platform::Behaviour, "QuorvaneGames.VEXA_FeatureLabVehicleSelector",
                0)

 public:
  VEXA_FeatureLabVehicleSelector() = default;
  VEXA_FeatureLabVehicleSelector(const VEXA_FeatureLabVehicleSelector& other)
      : platform::Behaviour(other),
        templates(other.templates),
        displayNames(other.displayNames),
        spawnPoint(other.spawnPoint),
        ui(other.ui) {}

  static constexpr int kPanelWaitFrames = 300;

  std::vector<platform::TemplateRef> templates;  // vehicle templates in bar order; unset ones are skipped
  std::vector<std::string> displayNames;         // button names by index; empty or missing: the template's
  platform::Ref<platform::Transform> spawnPoint;  // where the first car spawns without a player vehicle
  platform::Ref<VEXA_FeatureLabUI> ui;            // the panel whose slot holds the bar; found when unset

  // The template index last spawned; -1 before the first spawn.
  int SelectedIndex() const { return *selectedIndex_; }
  void SetSelectedIndex(int index) { *selectedIndex_ = index; }

  // Replaces the player vehicle by a copy of template `index`; nothing for
  // an index out of range or an unset template.
  void Spawn(int index);
  // The button text of a template.
  std::string DisplayName(int index) const;

  const std::vector<platform::Ref<platform::Button>>& Buttons() const { return *buttons_; }

 protected:
  void Start() override;

 private:
  platform::Coroutine InitializeBar();
  void BuildBar();
  void HighlightSelection();
  // The template's root carrying a vehicle root, or nullptr.
  platform::GameObject* TemplateAt(int index) const;

  platform::Transient<int> selectedIndex_{std::in_place, -1};
  platform::Transient<std::vector<platform::Ref<platform::Button>>> buttons_;
  platform::Transient<std::vector<int>> buttonSourceIndices_;
};

}  // namespace QuorvaneGames
