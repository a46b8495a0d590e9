/*
 * Builds a row of vehicle buttons inside the panel's slot and swaps the player car when one is
 * clicked. A click goes through the button's link component to Spawn, which copies the template,
 * hands the old car's motion to the copy, registers it as the player and then discards the old
 * car. Spawning doesn't depend on the bar: the selected index is kept even while no buttons exist,
 * and the bar picks up its highlight from it once built. Template indices, not button positions,
 * identify vehicles throughout.
 */
#include "vexa/featurelab/VEXA_FeatureLabVehicleSelector.h"

#include "vexa/core/assets/VEXA_DemoVehicles.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/featurelab/VEXA_FeatureLab.h"
#include "vexa/featurelab/VEXA_FeatureLabUI.h"
#include "vexa/featurelab/VEXA_FeatureLabUIFactory.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/layout_group.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/ui/VEXA_Customizer.h"

namespace QuorvaneGames {

namespace {

using SelectorKit = VEXA_FeatureLabUIFactory;

// The kit's accent orange at a quarter of its opacity.
constexpr platform::Color kSelectorHighlight{1.0f, 0.478f, 0.0f, 0.25f};
// Only a reservation, not a limit: more templates than this make the vectors grow.
constexpr std::size_t kSelectorButtonCapacity = 16;
constexpr float kSelectorSpawnLift = 0.5f;  // m above the old car or the spawn point

}  // namespace

void VEXA_FeatureLabVehicleButton::Clicked() {
  if (VEXA_FeatureLabVehicleSelector* selector = bar.get()) selector->Spawn(index);
}

platform::GameObject* VEXA_FeatureLabVehicleSelector::TemplateAt(int index) const {
  if (index < 0 || index >= static_cast<int>(templates.size())) return nullptr;
  platform::GameObject* root = templates[static_cast<std::size_t>(index)].get();
  // The controller must sit on the root itself, which is what lets Spawn use the copy's controller
  // without a null check.
  return root != nullptr && root->GetComponent<VEXA_CarController>() != nullptr ? root : nullptr;
}

std::string VEXA_FeatureLabVehicleSelector::DisplayName(int index) const {
  // The name list may be shorter than the template list, so it has its own bounds check before
  // falling back to the template's name.
  if (index >= 0 && index < static_cast<int>(displayNames.size()) &&
      !displayNames[static_cast<std::size_t>(index)].empty())
    return displayNames[static_cast<std::size_t>(index)];
  const platform::GameObject* root = TemplateAt(index);
  return root != nullptr ? VEXA_DemoVehicles::GetDisplayName(root->name()) : std::string();
}

void VEXA_FeatureLabVehicleSelector::Start() {
  StartCoroutine(InitializeBar());
  if (!templates.empty() && VEXA_SceneManager::Instance()->activePlayerVehicle.get() == nullptr) Spawn(0);
}

platform::Coroutine VEXA_FeatureLabVehicleSelector::InitializeBar() {
  int waited = 0;
  while (ui.get() == nullptr || ui->SelectorBarRoot() == nullptr) {
    if (ui.get() == nullptr) ui = platform::Ref<VEXA_FeatureLabUI>(platform::FindObjectOfType<VEXA_FeatureLabUI>());
    if (ui.get() != nullptr && ui->SelectorBarRoot() != nullptr) break;
    // Counts one per frame waited, so the 301st failed check ends the coroutine.
    if (++waited > kPanelWaitFrames) co_return;
    co_await platform::NextFrame{};
  }
  BuildBar();
}

void VEXA_FeatureLabVehicleSelector::BuildBar() {
  platform::RectTransform* slot = ui->SelectorBarRoot();
  platform::Image* bg = SelectorKit::Panel("Bg", slot->transform(), SelectorKit::PanelBg);
  SelectorKit::Fill(*bg->gameObject().GetComponent<platform::RectTransform>());
  auto* layout = bg->gameObject().AddComponent<platform::HorizontalLayoutGroup>();
  layout->spacing = 6.0f;
  layout->padding = platform::RectOffset{8.0f, 8.0f, 8.0f, 8.0f};
  layout->childControlWidth = layout->childControlHeight = true;
  layout->childForceExpandWidth = layout->childForceExpandHeight = true;

  buttons_->reserve(kSelectorButtonCapacity);
  buttonSourceIndices_->reserve(kSelectorButtonCapacity);
  for (int i = 0; i < static_cast<int>(templates.size()); ++i) {
    // A skipped template leaves a gap in the numbering: with templates 0 and 2 set and 1 unset,
    // the bar has two buttons whose links carry 0 and 2.
    if (TemplateAt(i) == nullptr) continue;
    platform::Button* button = SelectorKit::TextButton("Vehicle_" + std::to_string(i), bg->transform(),
                                                       DisplayName(i), SelectorKit::RowBg, SelectorKit::TextMain, 12);
    auto* link = button->gameObject().AddComponent<VEXA_FeatureLabVehicleButton>();
    link->bar = platform::Ref<VEXA_FeatureLabVehicleSelector>(this);
    link->index = i;
    button->onClick.Subscribe(link, &VEXA_FeatureLabVehicleButton::Clicked);
    // Both vectors grow together, so entry i of one always describes entry i of the other;
    // HighlightSelection relies on this.
    buttons_->emplace_back(button);
    buttonSourceIndices_->push_back(i);
  }
  // Shows a selection made before the buttons existed, such as the first car spawned from Start.
  HighlightSelection();
}

void VEXA_FeatureLabVehicleSelector::HighlightSelection() {
  // Compares source indices, not positions: with sources 0 and 2 and a selection of 2, the second
  // button lights up. A selection of -1 matches none.
  for (std::size_t i = 0; i < buttons_->size(); ++i)
    if (platform::Button* button = (*buttons_)[i].get())
      if (auto* image = button->GetComponent<platform::Image>())
        image->color = (*buttonSourceIndices_)[i] == *selectedIndex_ ? kSelectorHighlight : SelectorKit::RowBg;
}

void VEXA_FeatureLabVehicleSelector::Spawn(int index) {
  platform::GameObject* source = TemplateAt(index);
  if (source == nullptr) return;
  VEXA_SceneManager* manager = VEXA_SceneManager::Instance();
  VEXA_CarController* old = manager->activePlayerVehicle.get();

  // Used when there is neither an old car nor a spawn point; with the lift added, the copy starts
  // at height 1.5.
  platform::Vector3 position{0.0f, 1.0f, 0.0f};
  platform::Quaternion rotation;
  platform::Vector3 velocity, spin;
  if (old != nullptr) {
    position = old->transform().position();
    // Upright on the old heading: pitch and roll dropped.
    rotation = platform::Quaternion::Euler(0.0f, old->transform().eulerAngles().y, 0.0f);
    if (const platform::Rigidbody* body = old->Rigid().get()) {
      velocity = body->velocity();
      spin = body->angularVelocity();
    }
  } else if (const platform::Transform* point = spawnPoint.get()) {
    position = point->position();
    rotation = point->rotation();
  }

  platform::GameObject* copy =
      platform::Instantiate(*source, position + platform::Vector3::up() * kSelectorSpawnLift, rotation);
  copy->SetActive(true);
  VEXA_CarController* car = copy->GetComponent<VEXA_CarController>();
  if (platform::Rigidbody* body = car->Rigid().get()) {
    body->SetVelocity(velocity);
    body->SetAngularVelocity(spin);
  }
  // The copy takes over as player before the old car is destroyed.
  manager->RegisterPlayer(car, true, true);
  // What is tried in the lab is not written to the car's save slot.
  if (auto* customizer = copy->GetComponentInChildren<VEXA_Customizer>(true)) customizer->autoSave = false;
  if (old != nullptr) platform::Destroy(&old->gameObject());

  VEXA_FeatureLab* host = VEXA_FeatureLab::Instance();
  // Fills the lab's anchor only when it has none, so one already set is kept.
  if (host != nullptr && !host->spawnAnchor && spawnPoint) host->spawnAnchor = spawnPoint;
  *selectedIndex_ = index;
  HighlightSelection();
  if (VEXA_FeatureLabUI* panel = ui.get()) panel->ShowToast(DisplayName(index) + " spawned");
}

}  // namespace QuorvaneGames
